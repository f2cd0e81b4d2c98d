# Ctrl+C stops the run: exit code 130 and nothing more printed.
args: ctrl-c/wait.wendril
tty: 80x24
interrupt: waiting
