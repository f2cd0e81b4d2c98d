# --out writes the document to a file (YAML for a .yml name) and says how many paths it holds.
args: openapi --out api.yml
cwd: ../../web/openapi
exists: api.yml
