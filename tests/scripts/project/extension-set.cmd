# The project names native-type files (Shape composes Point, declared in the file listed
# second, which runs first) and an extension folder: every script of the project sees their
# types and methods without importing them, and a script's own extension replaces one.
args: main.wendril
cwd: extension-set
