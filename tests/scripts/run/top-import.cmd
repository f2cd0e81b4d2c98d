# A script importing one whose own level runs a loop, both compiled.
args: main.wendril
cwd: top-import-folder
