# A script outside any project sees the .env beside it through @env() before $config is read.
args: main.wendril
cwd: lone
