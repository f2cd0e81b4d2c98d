# The same spelling unfixed: a warning with its fix in the JSON report.
args: check params.wd.xml --output json
cwd: fix
