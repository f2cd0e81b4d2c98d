args: convert readme.txt
cwd: project
