# Middleware lists in both forms: built-ins with their arguments, a project group and fitting
# functions pass; a misspelt built-in, an unknown name, a function that can't take the next
# step and (in the code form) a quoted name in brackets are reported.
args: check .
cwd: middleware
