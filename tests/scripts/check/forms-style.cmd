# Quotes around plain text and a length of time without its unit are style warnings.
args: check forms.wendril
cwd: fix
