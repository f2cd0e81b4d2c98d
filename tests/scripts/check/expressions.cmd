# The same expression mistakes in both forms: division by a literal zero, an unknown
# variable with the nearest name, a dotted number, a pipe into a bare name and a fn given
# more values than it takes, a misspelt method, a method and an extension method given too
# many values, a date moved by a plain number and text given to '*' (a warning with its
# hint); a name on the left of ?? gives way and is not reported.
args: check .
cwd: expressions
