# An error of wendril.json is printed once and fails the run, though the script is clean.
args: check
cwd: broken
