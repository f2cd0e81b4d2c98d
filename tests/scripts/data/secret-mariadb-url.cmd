# The password of the connection URL never appears in what the script or its errors show.
args: fixtures/secret-url.wendril
env: DATABASE_URL=mariadb://ann:Sentinel-Pw-7731@127.0.0.1:1/app
