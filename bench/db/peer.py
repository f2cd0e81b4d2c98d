"""The same three statements in Python: sqlite3 for SQLite, psycopg2 for PostgreSQL.
    peer.py sqlite PATH PHASE | peer.py postgres DSN PHASE   (PHASE: insert, select, read)"""
import sys


def connect(kind, where):
    if kind == "sqlite":
        import sqlite3
        return sqlite3.connect(where), "?"
    import psycopg2
    return psycopg2.connect(where), "%s"


def main():
    kind, where, phase = sys.argv[1:4]
    db, p = connect(kind, where)
    cur = db.cursor()
    if phase == "insert":
        cur.execute("DROP TABLE IF EXISTS bench_rows")
        cur.execute("CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, name TEXT, score INTEGER)")
        db.commit()
        for i in range(10000):
            cur.execute(f"INSERT INTO bench_rows (id, name, score) VALUES ({p}, {p}, {p})",
                        (i, "row " + str(i), i % 100))
        db.commit()
    elif phase == "select":
        total = 0
        for i in range(10000):
            cur.execute(f"SELECT score FROM bench_rows WHERE id = {p}", (i,))
            total += cur.fetchone()[0]
        db.commit()
    else:
        n = 0
        for _ in range(10):
            cur.execute("SELECT * FROM bench_rows")
            names = [d[0] for d in cur.description]
            n += len([dict(zip(names, row)) for row in cur.fetchall()])
        db.commit()
    db.close()


main()
