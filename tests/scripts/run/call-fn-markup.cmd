# call in the XML form.
args: call.wd.xml
cwd: call-fn
