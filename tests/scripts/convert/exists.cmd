# A target that is there already is not replaced without --force.
args: convert done.wd.xml
cwd: project
