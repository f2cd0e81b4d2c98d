# The top-level help, as the help printer lays it out without colour.
args: --help
