# a dumb terminal gets no colour, and plain output never wraps.
args: help a-very-long-command-name-that-nobody-has-written-yet
tty: 80x24
env: TERM=dumb
