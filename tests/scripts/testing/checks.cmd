# The checks' failure messages, each test failing on purpose, and the helpers.
args: test --all
cwd: checks
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
