args: routes -v
cwd: ../../web/api
