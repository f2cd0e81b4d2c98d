# A relation finds a model in the project's model files without an import, so two model files
# may refer to each other.
args: run main.wendril
cwd: fixtures/model-files
