# A model form binding may not list the form's own fields (_token, _key, _return).
args: routes
cwd: model-update-reserved
