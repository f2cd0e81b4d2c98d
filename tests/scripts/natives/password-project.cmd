# Password defaults from the project file: the hashing algorithm and a rule.
args: run main.wendril
cwd: password-project
