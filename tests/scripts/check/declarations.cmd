# Declarations and typed values in both forms: an error type named in lower case (with the
# capitalised fix), a status outside 100 to 599, an enum word misspelt ('read' for red), text
# given to int|bool, an error made with a misspelt field and without its required one, and
# caught types misspelt or written in other capitals.
args: check .
cwd: declarations
