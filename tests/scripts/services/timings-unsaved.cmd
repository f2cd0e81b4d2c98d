# A timings file that can't be written is reported; the summary still prints and the exit code stays the command's.
args: --timings blocker/t.json main.wendril
cwd: timed-blocked
mask: (?:^  [┌│├└][^\n]*\n)*^  [┌│├└][^\n]*$
mask: \(.* in all\)
