# The config element in the XML form: a bracketed file list, defaults as an expression, the defaults error at its attribute.
args: xml.wd.xml
cwd: layers
