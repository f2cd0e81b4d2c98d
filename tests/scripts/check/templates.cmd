# What a page passes to the files it draws: a component's required prop not passed (at the
# tag) or passed as null (at the attribute), an onLoad that is not a function of one
# parameter, and an include that leaves out its template's required prop.
args: check .
cwd: templates
