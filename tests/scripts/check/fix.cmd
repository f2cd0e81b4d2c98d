# --fix rewrites both old spellings in one go, then checks the fixed text.
args: check --fix old.wendril
cwd: fix
