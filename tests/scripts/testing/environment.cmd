# test.env names the environment of the run when WENDRIL_ENV is not set.
args: test
cwd: environment
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
