# A route a test visits runs on a host of its own, but its default connection is the test file's
# private database and its rows are undone with the test's.
args: test --all
cwd: fixtures/test-routes
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
