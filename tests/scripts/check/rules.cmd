# The project's rules file adds its own lint rule, reported like any other.
args: check
cwd: rules
