# --env staging lays wendril.staging.json over wendril.json and .env.staging over .env.
args: --env staging main.wendril
cwd: shop
