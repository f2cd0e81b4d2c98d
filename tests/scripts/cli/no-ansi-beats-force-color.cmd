# --no-ansi beats FORCE_COLOR.
args: --no-ansi -x
env: FORCE_COLOR=1
