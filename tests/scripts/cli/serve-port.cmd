args: serve --port 70000
