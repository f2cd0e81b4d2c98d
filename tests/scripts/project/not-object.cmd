# wendril.json in not-object: the project file stops the command with exit 2.
args: run
cwd: not-object
