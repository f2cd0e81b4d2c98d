# Outside any project and with no path there is nothing to check.
args: check
cwd: empty
