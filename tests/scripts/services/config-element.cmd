# The config element: listed files, defaults, a prefix for variables, a separate value, then failures.
args: main.wendril
cwd: layers
env: APP_SERVER__PORT=9090
env: APP_TOKEN=007
env: APP___=ignored
