# The route listing: methods, patterns with their parameters, names and targets, and the footer.
args: routes
cwd: ../../web/routes-code
