# Anything after --version is ignored.
args: --version extra words
