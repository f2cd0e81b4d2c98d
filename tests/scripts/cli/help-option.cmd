# help followed by an option prints the top-level help.
args: help --x
