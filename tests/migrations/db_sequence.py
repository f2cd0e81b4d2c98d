#!/usr/bin/env python3
"""wendril db end to end on one database: migrate, status, rollback and migrate again leave
the same tables (as the database's own catalogue describes them), with the lines and exit codes
the command gives.

    db_sequence.py WENDRIL KIND [URL]
KIND is sqlite, postgres or mariadb; a server's URL may be "$NAME" for a variable of the suite's
environment: unset, the case is skipped (exit 77), or fails when WENDRIL_TEST_SERVERS_REQUIRED=1.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIRST, SECOND, THIRD = (
    "2026_01_01_000000_create_mig_users",
    "2026_01_02_000000_create_mig_posts",
    "2026_01_03_000000_reshape",
)


class Case:
    def __init__(self, wendril, folder, url):
        self.wendril, self.folder, self.url = wendril, folder, url
        self.failures = []

    def run(self, *args, env=None):
        environment = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "DATABASE_URL": self.url,
                       "NO_COLOR": "1"}
        environment.update(env or {})
        done = subprocess.run([self.wendril, *args], cwd=self.folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        out = done.stdout.decode("utf-8")
        err = done.stderr.decode("utf-8")
        # Times differ on every run.
        out = re.sub(r" \.+ .*(DONE|FAIL)$", r" \1", out, flags=re.M)
        return done.returncode, out, err

    def expect(self, what, condition, detail=""):
        if not condition:
            self.failures.append(f"{what}\n{detail}")

    def lines(self, what, args, code, wanted, env=None):
        got_code, out, err = self.run(*args, env=env)
        text = out + err
        self.expect(f"{what}: exit {got_code}, wanted {code}", got_code == code, text)
        for line in wanted:
            self.expect(f"{what}: missing {line!r}", line in text, text)
        return text


def status_rows(text):
    rows = {}
    for line in text.splitlines():
        match = re.match(r"\s+(\S+) \.+ (.*)$", line)
        if match:
            rows[match.group(1)] = match.group(2).strip()
    return rows


def main():
    wendril, kind = os.path.abspath(sys.argv[1]), sys.argv[2]
    url = sys.argv[3] if len(sys.argv) > 3 else ""
    if url.startswith("$"):
        url = os.environ.get(url[1:], "")
        if not url:
            if os.environ.get("WENDRIL_TEST_SERVERS_REQUIRED") == "1":
                print(f"{sys.argv[3]} is not set, and the servers are required")
                return 1
            print(f"skipped: {sys.argv[3]} is not set (scripts/test-servers start sets it)")
            return 77
    work = tempfile.mkdtemp(prefix="wendril-db-")
    try:
        folder = os.path.join(work, "project")
        shutil.copytree(os.path.join(HERE, "project"), folder)
        if kind == "sqlite":
            url = "sqlite:" + os.path.join(work, "app.sqlite")
        case = Case(wendril, folder, url)
        # A server may hold the tables of a run that stopped half way.
        code, out, err = case.run("reset.wendril")
        case.expect("reset", code == 0, out + err)

        text = case.lines("status before", ["db", "status"], 0, ["Pending"])
        case.expect("three pending rows", list(status_rows(text).values()) == ["Pending"] * 3, text)
        case.lines("pretend", ["db", "migrate", "--pretend"], 0,
                   [f"-- {FIRST}", f"-- {THIRD}", "-- Run { } on line 5: Wendril, run at this point;"])
        text = case.lines("status after pretend", ["db", "status"], 0, [])
        case.expect("pretending records nothing",
                    list(status_rows(text).values()) == ["Pending"] * 3, text)
        case.lines("migrate", ["db", "migrate"], 0,
                   ["INFO  Running migrations.", f"{FIRST} DONE", f"{SECOND} DONE", f"{THIRD} DONE"])
        _, first, _ = case.run("catalogue.wendril", kind)
        case.expect("the catalogue lists both tables", "mig_posts: [{" in first, first)
        case.lines("again", ["db", "migrate"], 0, ["Nothing to migrate: every migration has run."])
        text = case.lines("status", ["db", "status"], 0, [])
        case.expect("all ran in batch 1",
                    list(status_rows(text).values()) == ["Ran (batch 1)"] * 3, text)

        case.lines("rollback one", ["db", "rollback", "--steps", "1"], 0,
                   ["Rolling back migrations.", f"{THIRD} DONE"])
        text = case.lines("status after one", ["db", "status"], 0, [])
        case.expect("the third is pending again",
                    list(status_rows(text).values()) == ["Ran (batch 1)"] * 2 + ["Pending"], text)
        case.lines("migrate the third", ["db", "migrate"], 0, [f"{THIRD} DONE"])
        _, second, _ = case.run("catalogue.wendril", kind)
        case.expect("applied, undone and applied again gives the same tables", first == second,
                    f"first:\n{first}\nsecond:\n{second}")
        text = case.lines("status json", ["db", "status", "--output", "JSON"], 0,
                          ['"batch": 2', '"model_changes": []'])
        case.expect("ran_at is written to the tenth of a microsecond",
                    re.search(r'"ran_at": "\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{7}"', text),
                    text)

        case.lines("rollback all", ["db", "rollback", "--all"], 0,
                   [f"{THIRD} DONE", f"{SECOND} DONE", f"{FIRST} DONE"])
        case.lines("nothing left", ["db", "rollback"], 0,
                   ["Nothing to roll back: no migration has run."])
        _, gone, _ = case.run("catalogue.wendril", kind)
        case.expect("rollback drops the tables", "mig_users: [] []" in gone, gone)

        if kind == "sqlite":
            case.lines("bad steps", ["db", "rollback", "--steps", "0"], 2,
                       ["--steps needs a number of migrations, e.g. --steps 2"])
            case.lines("misspelt", ["db", "migrat"], 2,
                       ["wendril db has no 'migrat' command. Did you mean db migrate?"])
            case.lines("bad output", ["db", "status", "--output", "xml"], 2,
                       ["--output should be text or json, not 'xml'."])
            case.lines("production", ["db", "migrate"], 1,
                       ["Stopped: the environment is production. Run wendril db migrate --force "
                        "to do it anyway."], env={"WENDRIL_ENV": "Production"})
            case.lines("fresh in production", ["db", "fresh"], 1,
                       ["db fresh drops every table"], env={"WENDRIL_ENV": "production"})
            case.lines("migrate and seed", ["db", "migrate", "--seed"], 0,
                       ["seeded 2 users", "users DONE"])
            case.lines("fresh pretend", ["db", "fresh", "--pretend"], 0,
                       ["Would drop 3 tables: mig_posts, mig_users, wendril_migrations.",
                        f"-- {FIRST}"])
            case.lines("fresh", ["db", "fresh"], 0, ["Dropped 3 tables.", f"{THIRD} DONE"])
            case.lines("one seeder", ["db", "seed", "Users"], 0, ["users DONE"])
            # Raw SQL is sent as written: "@p1" inside its text is no parameter.
            literal = os.path.join(folder, "database", "migrations", "2026_02_02_000000_literal.wendril")
            with open(literal, "w", encoding="utf-8") as f:
                f.write("import Wendril.Data\nMigration {\n  Sql(up: \"INSERT INTO mig_users (email) "
                        "VALUES ('x@p1.example')\", down: \"DELETE FROM mig_users WHERE email = "
                        "'x@p1.example'\")\n}\n")
            case.lines("raw SQL as written", ["db", "migrate"], 0, ["_literal DONE"])
            with open(os.path.join(folder, "count.wendril"), "w", encoding="utf-8") as f:
                f.write("import Wendril.Data\necho @db('mig_users')->where(email: 'x@p1.example')"
                        "->count()\n")
            code, out, err = case.run("count.wendril")
            case.expect("the literal reached the table", out.strip() == "1", out + err)
            case.lines("and is undone", ["db", "rollback"], 0, ["_literal DONE"])
            os.remove(literal)
            case.lines("run on its own", [f"database/migrations/{FIRST}.wendril"], 3,
                       ["A migration runs with wendril db migrate (or db rollback), not on its own."])
            # Files that can't be read stop the command before any migration runs.
            bad = os.path.join(folder, "database", "migrations", "2026_02_01_000000_bad.wendril")
            broken = {
                "import Wendril.Data\nMigration {\n  Field(name: 'x', type: int)\n}\n":
                    "'Field' only works inside CreateTable.",
                "import Wendril.Data\nMigration {\n  AddField(table: 'mig_users', name: 'x', "
                "type: String)\n}\n": "'String' isn't a column type. Use string, int, number, "
                "bool, date, email, handle, uuid, password, json, enum.",
                "import Wendril.Data\nMigration {\n  Down { }\n  Down { }\n}\n":
                    "A migration has one Down block.",
                "import Wendril.Data\necho 1\n": "2026_02_01_000000_bad.wendril is in the "
                "migrations folder, so it holds Migration { } after import Wendril.Data",
                "import Wendril.Data\nMigration {\n  AddField(table: 'mig_user', name: 'x', "
                "type: int, optional)\n}\n": "Can't add the column x: the migrations before this "
                "one don't make a table called mig_user. Did you mean mig_users?",
            }
            for text, message in broken.items():
                with open(bad, "w", encoding="utf-8") as f:
                    f.write(text)
                case.lines(f"bad file {message[:30]}", ["db", "migrate"], 1, [message])
            os.remove(bad)
            case.lines("missing seeder", ["db", "seed", "posts"], 1,
                       ["There is no seeder called posts in database/seeders."])
        if kind == "sqlite":
            case.lines("diff without models", ["db", "diff"], 1,
                       ["There are no models in models to write a migration for. Make one with "
                        "wendril make model Post."])
            models = os.path.join(work, "models-project")
            shutil.copytree(os.path.join(HERE, "models-project"), models)
            blog = Case(wendril, models, "sqlite:" + os.path.join(work, "blog.sqlite"))
            blog.lines("status shows what the models want", ["db", "status"], 0,
                       ["The models want 4 changes the migrations don't make yet.",
                        "create table post_tag"])
            blog.lines("diff pretend", ["db", "diff", "--pretend"], 0,
                       ["// Written by wendril db diff from the models.",
                        "  CreateTable(name: 'authors') {",
                        "    Field(name: 'views', type: int, default: 0)",
                        "    Field(name: 'author_id', type: int, references: 'authors')",
                        "    Key(columns: [post_id, tag_id])"])
            blog.lines("diff", ["db", "diff", "Make Blog"], 0,
                       ["_make_blog.wendril, with 4 steps."])
            blog.lines("migrate what diff wrote", ["db", "migrate"], 0, ["_make_blog DONE"])
            blog.lines("nothing more", ["db", "diff"], 0,
                       ["Nothing to write: the migrations already make the tables the models "
                        "want."])
            case.failures += blog.failures
        for failure in case.failures:
            print("FAIL", failure)
        return 1 if case.failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
