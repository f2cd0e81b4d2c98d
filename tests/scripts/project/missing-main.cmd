# wendril.json in missing-main: the project file stops the command with exit 2.
args: run
cwd: missing-main
