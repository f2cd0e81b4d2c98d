args: serve --host example
