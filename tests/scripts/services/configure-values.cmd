# Functions and objects a configure script returns stay usable after it ran; its logger and $config still refuse to load.
args: main.wendril
cwd: configure-values
