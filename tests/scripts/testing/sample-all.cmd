# A project run with --all: discovery (node_modules and dot folders left out), passes, a failing
# expectation with its message and place, skips, captures, limits, script runs and the summary.
args: test --all
cwd: sample
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
mask: limits\.test\.wendril:[2-5]:\d+
