# The same mistakes in both forms: a package's variable without its import, a misspelt field
# in a method, LaTeX a document can't read in a component's block, and the entry function
# called from top-level code, which would run it twice.
args: check .
cwd: names
