# A configured rate from a currency to itself other than 1 stops the addition that reads it.
args: run main.wendril
cwd: money-bad-rates
