# A configure script may not read $config while it is being loaded.
args: main.wendril
cwd: configure-reads
