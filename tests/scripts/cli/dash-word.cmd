args: -x
