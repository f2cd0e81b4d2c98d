# The problems as one JSON document, with ranges and fixes as edits.
args: check --output json skip/old.wendril lib
cwd: project
