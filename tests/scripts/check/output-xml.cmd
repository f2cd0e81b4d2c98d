# Only text and json are outputs.
args: check --output xml
cwd: empty
