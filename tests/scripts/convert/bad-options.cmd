args: convert main.wd.xml --syntax json
cwd: project
