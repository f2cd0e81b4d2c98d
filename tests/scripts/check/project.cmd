# No path: the current project. Its lint.exclude leaves skip/ out; warnings alone pass.
args: check
cwd: project
