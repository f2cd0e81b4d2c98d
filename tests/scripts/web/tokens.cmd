# API, reset and verification tokens of a project's users, in a plain script.
args: tokens.wendril
cwd: tokens-project
