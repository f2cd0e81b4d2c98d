# One hyphen and a letter is a path, not an option.
args: check -x
cwd: empty
