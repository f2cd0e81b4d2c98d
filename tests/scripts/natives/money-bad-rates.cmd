# A configured rate from a currency to itself other than 1 stops the run as the project's settings load, before the first statement.
args: run main.wendril
cwd: money-bad-rates
