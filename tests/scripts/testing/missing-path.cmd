# One hyphen makes a path, named as typed when it doesn't exist.
args: test -x
cwd: sample
