args: check --format json
