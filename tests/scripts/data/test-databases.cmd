# Each test file gets a private in-memory database built from the project's migrations; each test
# runs in a transaction rolled back at its end, so no test sees another's rows. A connection other
# than main reaches the configured database, still undone after each test.
args: test --all
cwd: fixtures/test-db
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
