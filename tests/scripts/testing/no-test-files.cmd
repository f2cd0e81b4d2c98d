# A folder without test files.
args: test
cwd: empty
