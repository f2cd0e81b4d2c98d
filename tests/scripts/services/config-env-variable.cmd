# WENDRIL_ENV chooses the environment when --env is not given; a variable set before the start wins over .env.
args: main.wendril
cwd: shop
env: WENDRIL_ENV=staging
env: SHOP_TOKEN=from-process
