# Rule maps under "types" are checked by the type rules; each problem warns.
args: serve --port 0
cwd: type-rules
