# The same warnings fail the run with --warnings-as-errors.
args: check --warnings-as-errors
cwd: project
