# Two extension files of one project may not add the same method.
args: main.wendril
cwd: extension-twice
