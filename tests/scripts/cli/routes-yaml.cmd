args: routes --output yaml
