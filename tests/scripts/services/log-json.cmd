# JSON console lines: the entry's keys first, fields after them unless their key is taken; the time masked.
args: main.wendril
cwd: json-log
mask: "time":"[^"]*"
