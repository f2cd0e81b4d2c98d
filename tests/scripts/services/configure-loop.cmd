# A configure script runs under a step limit of its own; what it prints goes to the error stream.
args: main.wendril
cwd: configure-loop
