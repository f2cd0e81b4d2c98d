# Two scripts whose names differ only by case are two scripts.
args: main.wendril
cwd: case-folder
