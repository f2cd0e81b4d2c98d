# Command calls with the same mistakes in both forms: an unknown command with the nearest
# name, a misspelt named argument, a parameter given twice, both members of a one-of group,
# a bare word near a flag, and a piped value that makes one argument too many.
args: check .
cwd: commands
