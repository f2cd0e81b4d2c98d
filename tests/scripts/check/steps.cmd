# A migration holds only its steps, in both forms: other code among them is reported where it
# stands, and the migration itself, standing in a script, is not.
args: check .
cwd: steps
