# A path parameter typed as a model is described by the model's key (an integer id, a text
# code) and answers 404 when no record has it.
args: openapi --output yaml
cwd: ../../web/models
