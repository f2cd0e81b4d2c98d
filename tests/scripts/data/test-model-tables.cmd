# Without migration files the test database holds the tables of the project's models.
args: test --all
cwd: fixtures/test-models
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
