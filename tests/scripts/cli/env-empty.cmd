args: --env= t.wd.xml
