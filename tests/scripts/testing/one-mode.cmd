# Two selection modes at once are refused.
args: test --all --failed
cwd: sample
