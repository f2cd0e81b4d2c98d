# serve --docker runs the project's Compose service: every argument its own, the project
# mounted read-only, development as the environment; the named volume below the mount gets its
# folder in the project (the one inside it and the bind mount don't).
args: serve --docker
env: PATH=.:/usr/bin:/bin
cwd: docker-site
mask: wendril-serve-[0-9a-f]{32}
exists: storage
