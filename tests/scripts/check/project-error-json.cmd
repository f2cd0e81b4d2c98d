# The project file error as a problem with an empty code and every range member 1.
args: check --output json
cwd: broken
