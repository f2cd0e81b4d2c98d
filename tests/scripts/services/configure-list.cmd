# configure(environment) must give a map: a list stops the script.
args: main.wendril
cwd: configure-list
