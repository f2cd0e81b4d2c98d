args: convert lib --out x.wendril
cwd: project
