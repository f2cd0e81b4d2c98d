# --out into a folder that doesn't exist is refused before anything runs.
args: openapi --out missing/api.json
cwd: empty
