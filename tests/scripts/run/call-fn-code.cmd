# call in the code form (the converter writes calls as direct calls, so
# these scripts sit in a folder of their own).
args: call.wendril
cwd: call-fn
