# COLUMNS sets the width; a word longer than a line stands alone.
args: help a-very-long-command-name-that-nobody-has-written-yet
env: FORCE_COLOR=1
env: COLUMNS=50
