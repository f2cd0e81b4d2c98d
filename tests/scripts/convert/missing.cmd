args: convert nowhere.wd.xml
cwd: project
