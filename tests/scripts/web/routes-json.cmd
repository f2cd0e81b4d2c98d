# routes --output json lists the route info of every route (without data).
args: routes --output json
cwd: ../../web/catalogue
