args: openapi --yaml
