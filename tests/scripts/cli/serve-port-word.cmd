args: serve --port eighty
