# An unknown key is a warning, an unknown time zone an error: serve prints both and stops.
args: serve
cwd: unknown-key
