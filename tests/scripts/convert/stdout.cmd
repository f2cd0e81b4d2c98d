# --stdout prints the XML form and writes nothing.
args: convert lib/note.wendril --syntax xml --stdout
cwd: project
