args: routes
cwd: empty
