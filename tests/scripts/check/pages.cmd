# A page tag's on-* handler runs its value as statements with $event in scope: no report
# inside the handlers, one for $event read outside them.
args: check .
cwd: pages
