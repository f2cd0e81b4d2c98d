# Loading a relation for more owners than a statement may hold parameters reads the owners'
# keys in parts. Runs on SQLite only: on the shared test servers its 30,000 rows made a long
# window for other runs dropping the same tables.
args: run main.wendril
cwd: many-owners
env: DATABASE_URL=sqlite::memory:
