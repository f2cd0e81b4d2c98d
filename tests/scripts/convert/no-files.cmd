args: convert
cwd: empty
