# Two hyphens and no option of the command.
args: test --bogus
cwd: sample
