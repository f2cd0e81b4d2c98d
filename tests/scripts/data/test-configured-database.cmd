# With test.database set to "config" the tests reach the configured database (SQLite, PostgreSQL
# or MariaDB, from DATABASE_URL), and each test's changes are still undone when it ends, those of a
# route the test visits among them.
args: test --all
cwd: fixtures/test-config
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
