# @users() and @register() work in a plain script of a project; commands that need a request
# say so.
args: users.wendril
cwd: users-project
