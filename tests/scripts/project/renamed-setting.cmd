# wendril.json in renamed-setting: the project file stops the command with exit 2.
args: run
cwd: renamed-setting
