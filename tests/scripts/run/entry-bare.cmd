# wendril alone runs the folder's main.wendril.
args:
cwd: entry-folder
