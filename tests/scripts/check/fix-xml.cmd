# In the XML form a retired spelling is a warning, and --fix rewrites it too.
args: check --fix params.wd.xml
cwd: fix
