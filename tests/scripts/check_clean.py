#!/usr/bin/env python3
"""Checks examples/ and every script case that runs cleanly with `wendril check`; any error
fails. A case runs cleanly when it has no .exit and no .stderr file and is not listed in
check-skip.txt (cases that show runtime failures on purpose).

    check_clean.py WENDRIL
"""
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def skipped():
    names = set()
    with open(os.path.join(here, "check-skip.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.add(line)
    return names


def cases():
    skip = skipped()
    for group in sorted(os.listdir(here)):
        folder = os.path.join(here, group)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            for ending in (".wendril", ".wd.xml"):
                if not name.endswith(ending):
                    continue
                base = os.path.join(folder, name[: -len(ending)])
                if os.path.exists(base + ".exit") or os.path.exists(base + ".stderr"):
                    continue
                rel = os.path.relpath(os.path.join(folder, name), here)
                if rel not in skip:
                    yield os.path.relpath(os.path.join(folder, name), root)


def main():
    wendril = os.path.abspath(sys.argv[1])
    paths = ["examples"] + list(cases())
    env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}
    # --all: a run of the suite never leaves or reuses a cache in the source tree's projects.
    p = subprocess.run([wendril, "check", "--all"] + paths, cwd=root, env=env,
                       capture_output=True, text=True)
    sys.stdout.write(p.stdout)
    sys.stderr.write(p.stderr)
    return p.returncode


if __name__ == "__main__":
    sys.exit(main())
