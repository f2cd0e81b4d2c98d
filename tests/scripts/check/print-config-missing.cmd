# A path that does not exist.
args: check --print-config nowhere
cwd: empty
