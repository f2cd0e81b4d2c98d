# --filter followed by another option has no text.
args: test --filter --all
cwd: sample
