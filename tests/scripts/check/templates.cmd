# What a page passes to the files it draws and the live state it binds: a component's
# required prop not passed (at the tag) or passed as null (at the attribute), an onLoad that
# is not a function of one parameter, an include that leaves out its template's required
# prop; a bind of a misspelt or locked state field, a field written without its $, trim given
# a value and an unknown option (a bind of any value visible there is what the page draws).
args: check .
cwd: templates
