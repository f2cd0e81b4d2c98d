# An environment already set wins over test.env.
args: test
cwd: environment
env: WENDRIL_ENV=staging
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
