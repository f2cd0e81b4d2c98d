# A route's data is a record of a declared type: a plain map is refused where it is given.
args: routes
cwd: route-data-map
