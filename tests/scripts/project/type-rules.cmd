# Rule maps under "types" are checked by the type rules; each problem warns.
args: serve
cwd: type-rules
