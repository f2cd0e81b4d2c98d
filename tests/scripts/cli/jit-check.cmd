# Misused global options are reported as argument errors.
args: --jit check
