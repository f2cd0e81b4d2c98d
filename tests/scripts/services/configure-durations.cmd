# A configure script's duration and regex literals are values of their types, so its arithmetic is theirs.
args: main.wendril
cwd: configure-durations
