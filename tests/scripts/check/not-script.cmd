# A file that is neither a script nor a page.
args: check notes.txt
cwd: project
