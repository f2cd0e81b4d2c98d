# A NUL byte in a project's .env stops the script before its first statement, and the value is not shown.
args: main.wendril
cwd: bad-env
