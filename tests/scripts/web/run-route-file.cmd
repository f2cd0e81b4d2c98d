# A route file run as a plain script: its declarations need a request context.
args: run api.wendril
cwd: ../../web/api
