args: check --output
