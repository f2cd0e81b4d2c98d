# A provider setting that is wrong stops the first logging call with its message.
args: main.wendril
cwd: bad-logging
