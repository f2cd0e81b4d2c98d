# NO_COLOR turns colour off even at a terminal, and plain output never wraps.
args: help a-very-long-command-name-that-nobody-has-written-yet
tty: 80x24
env: NO_COLOR=1
