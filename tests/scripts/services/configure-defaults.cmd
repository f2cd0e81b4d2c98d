# Constant defaults count a step each, however a record takes them: the step limit stops a
# configure script at the same turn and node.
args: main.wendril
cwd: configure-defaults
