# A folder and its sub-folder: each file is checked and counted once.
args: check . lib
cwd: project
