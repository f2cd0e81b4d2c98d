# With WENDRIL_ERROR_PATHS=full an error names the script by its full path.
args: error-paths.wendril
cwd: paths-folder
env: WENDRIL_ERROR_PATHS=full
