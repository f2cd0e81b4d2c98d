args: convert done.wd.xml --force --out renamed.wendril
cwd: project
exists: renamed.wendril
