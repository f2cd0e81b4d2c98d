args: check --output xml
