# A negative time limit is refused.
args: test --timeout -1
cwd: sample
