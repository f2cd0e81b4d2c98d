# The same mistakes in both forms: unknown packages with the nearest name (the list of the
# installed packages grows, so it is masked), and an unknown statement with the nearest
# element, worded by form.
args: check .
cwd: packages
mask: (?<=Packages: )[^\n]*
