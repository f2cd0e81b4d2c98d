# Type declarations with the same mistakes in both forms: a built-in name, a name declared
# twice, a misspelt field type with the nearest name, "?" written on the type, a rule on a
# record, a record option on a refinement, an unknown base, a mask without its layout and a
# component without its render.
args: check .
cwd: types
