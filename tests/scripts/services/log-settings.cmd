# Levels and providers from the logging settings: a coloured console on stdout, a second one for errors; control characters escaped.
args: main.wendril
cwd: logged
