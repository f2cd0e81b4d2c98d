# The route catalogue from a plain script in the project: the routes with their label keys and
# data, path lookups (found, another method, OPTIONS, nothing), asset addresses through the
# project's assets settings, and sitemaps, with each command's refusals.
args: check.wendril
cwd: ../../web/catalogue
