# One route: the footer says "route"; a Route element lists each of its methods.
args: routes
cwd: one-route
