# A site without route files has no API to describe.
args: openapi
cwd: empty
