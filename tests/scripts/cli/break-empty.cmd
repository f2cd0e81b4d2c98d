args: --break= t.wd.xml
