# At an 80-column terminal a long message wraps at word boundaries (70 columns after the label).
args: help a-very-long-command-name-that-nobody-has-written-yet
tty: 80x24
