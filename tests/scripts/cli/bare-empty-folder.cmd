# wendril alone in a folder without an entry script prints the help.
args:
cwd: empty
