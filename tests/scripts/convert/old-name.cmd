args: convert old/hello.wd
cwd: project
