# <config user="true" /> reads the per-user config folder of the app its project names (app.name).
args: run main.wd.xml
cwd: user-config
env: HOME=home
