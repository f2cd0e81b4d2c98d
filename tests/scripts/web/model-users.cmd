# Sign-in users kept in the project's User model (http.auth.users), in a plain script.
args: users.wendril
cwd: model-users-project
