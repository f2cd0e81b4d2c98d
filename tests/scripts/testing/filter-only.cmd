# Only the tests whose full name holds the text; files without one print nothing.
args: test --filter DOUBLES
cwd: sample
mask: \((\d+ ms|\d+\.\d\d s)\)
mask: \d+\.\d\ds
