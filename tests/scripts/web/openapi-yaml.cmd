# The OpenAPI document of an app with an API file and a web file: only the API routes, typed
# path, query and body parameters, doc comments, paginated lists, auth and throttle answers,
# any-method and catch-all routes, statuses found in the controllers, written as YAML.
args: openapi --output yaml
cwd: ../../web/openapi
