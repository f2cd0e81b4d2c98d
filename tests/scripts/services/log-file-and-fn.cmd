# A file provider relative to the script's folder (its folder made) and a function provider named by text.
args: main.wendril
cwd: file-logging
exists: logs/app.log
