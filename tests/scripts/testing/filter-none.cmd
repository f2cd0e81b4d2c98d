# A filter that matches nothing in a named file.
args: test tests/math.test.wd.xml --filter nothing
cwd: sample
mask: \d+\.\d\ds
