# A script that acts as a user sends its in-process requests as them, and null acts as a guest.
args: acting.wendril
cwd: acting-project
