# With warnings only, --warnings-as-errors changes the exit code, not the document.
args: check --output=json --warnings-as-errors
cwd: project
