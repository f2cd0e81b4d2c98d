# A library reads $env for a script that never names it.
args: importer.wendril
cwd: env-folder
env: WENDRIL_GREETING=hello
