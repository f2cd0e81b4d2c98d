# Both forms: a code-form syntax error, an XML-form one and an XML-form warning.
args: check .
cwd: forms
