# --output as the last argument has no value.
args: check --output
cwd: empty
