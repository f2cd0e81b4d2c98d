# $args holds the words after the script.
args: args-list.wendril a "b c"
cwd: args-folder
