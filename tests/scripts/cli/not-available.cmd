# A command whose subsystem is not in this build says so and exits 70.
args: update
