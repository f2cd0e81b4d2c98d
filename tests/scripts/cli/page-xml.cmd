args: page.xml
cwd: files
