# At a terminal the ERROR label is coloured; later lines stay indented under the text.
args: -x
tty: 80x24
