# A file named on the command line is checked even when lint.exclude matches it.
args: check skip/old.wendril
cwd: project
