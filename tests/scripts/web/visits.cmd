# Headless page visits from a script in a project: file pages with their words, classes and
# request (query values joined, no cookies), routes with redirects (five at most), 404 answers,
# a cookie jar kept across answers, headers and a bearer token; each refusal's message.
args: check.wendril
cwd: ../../web/visits
