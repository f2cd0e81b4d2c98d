# The folder's main.wendril runs, imports two scripts, and its main gets the arguments.
args: main.wendril one two
cwd: entry-folder
