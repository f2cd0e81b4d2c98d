# Without a Compose file serve --docker says how to add one.
args: serve --docker
cwd: empty
