# The effective settings of the project, with the layer that set each.
args: check --print-config
cwd: project
