# wendril.json in bad-json: the project file stops the command with exit 2.
args: run
cwd: bad-json
