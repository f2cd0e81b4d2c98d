# --timings with a file: the command's output first, then the summary on stderr, and the file saved.
args: --timings out/run.trace.json main.wendril
cwd: timed
mask: (?:^  [┌│├└][^\n]*\n)*^  [┌│├└][^\n]*$
mask: \(.* in all\)
exists: out/run.trace.json
