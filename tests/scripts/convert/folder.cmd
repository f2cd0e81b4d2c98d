# A folder with --syntax wendril converts only its XML scripts, and the project's
# XML include pattern gains a twin.
args: convert lib --syntax wendril
cwd: project
exists: lib/tools.wendril
