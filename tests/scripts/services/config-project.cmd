# A project's layers: wendril.json, the configure script and .env, no environment chosen.
args: main.wendril
cwd: shop
