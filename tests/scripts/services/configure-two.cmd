# configure must take exactly one parameter.
args: main.wendril
cwd: configure-two
