# A read of what may be null warns with where the null comes from, in both forms: a
# parameter declared User? and the result of a function that returns User?; the read
# inside `if $u != null` and the null-safe $u?.name give no warning.
args: check .
cwd: null-flow
