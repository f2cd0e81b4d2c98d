# Two scripts that import each other.
args: a.wendril
cwd: cycle-folder
