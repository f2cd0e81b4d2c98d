# FORCE_COLOR colours a pipe too; its width is 80 without COLUMNS.
args: -x
env: FORCE_COLOR=1
