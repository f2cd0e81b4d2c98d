args: notes.txt
cwd: files
