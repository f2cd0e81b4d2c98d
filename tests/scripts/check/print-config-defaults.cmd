# Without a wendril.json: the defaults of the folder.
args: check --print-config --output json
cwd: empty
