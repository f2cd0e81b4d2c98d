# One XML script: the code form beside it, the project file follows its new name.
args: convert main.wd.xml
cwd: project
exists: main.wendril
