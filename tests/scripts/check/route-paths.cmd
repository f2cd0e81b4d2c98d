# Route paths and prefixes are written bare in the code form; other text attributes are not.
args: check --all .
cwd: route-paths
