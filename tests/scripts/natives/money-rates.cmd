# Rates configured for the project under money.exchange_rates, and a run rate set over them.
args: run main.wendril
cwd: money-rates
