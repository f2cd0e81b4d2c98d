args: make:
