# A project file that is not valid JSON ends the command with 2.
args: check
cwd: badjson
