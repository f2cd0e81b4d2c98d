# A script that doesn't parse is reported and counted; the other files are still converted.
args: convert bad.wd.xml lib/tools.wd.xml
cwd: project
exists: lib/tools.wendril
