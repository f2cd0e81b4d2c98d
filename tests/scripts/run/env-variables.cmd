# $env finds a variable ignoring case; @env() reads the exact name, or its default.
args: environment.wendril
cwd: env-folder
env: WENDRIL_GREETING=hello
