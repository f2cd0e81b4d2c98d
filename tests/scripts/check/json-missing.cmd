# An exit-2 ending is the one-member error document.
args: check missing.wendril --output json
cwd: project
