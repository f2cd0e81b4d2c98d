# --fix writes them in single quotes and with the unit.
args: check --fix forms.wendril
cwd: fix
