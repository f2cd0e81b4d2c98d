# Two hyphens make an option, and this one is unknown.
args: check --nope
cwd: empty
