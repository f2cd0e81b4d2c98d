# COLUMNS below 40 counts as 40.
args: help wide-enough-name
env: FORCE_COLOR=yes
env: COLUMNS=30
