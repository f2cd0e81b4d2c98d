#!/usr/bin/env python3
"""Headless visits give the HTML a browser's first load gets: `wendril serve` on a copy of
tests/web/visits answers each page over a socket (following a redirect as a browser does), and
compare.wendril visits the same pages in process; the bodies must be equal.

Both run with one application secret, so live blocks carry the same signed state.

Usage: visit_compare.py WENDRIL SITE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from local_server import get, serve, stop

ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1",
       "WENDRIL_LIVE_RELOAD": "0",
       "WENDRIL_SECRET": "the same secret for the script and the server"}


def follow(port, path, hops=0):
    """The page a browser ends on: redirects within the site followed, five at most."""
    status, headers, body = get(port, path)
    if 300 <= status < 400 and hops < 5:
        return follow(port, headers["location"], hops + 1)
    return body


def main():
    wendril, site = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="wendril-visit-")
    root = os.path.join(work, "site")
    shutil.copytree(site, root)
    visits = subprocess.run([wendril, "run", "compare.wendril"], cwd=root, env=ENV,
                            capture_output=True, timeout=60)
    if visits.returncode != 0:
        sys.exit("compare.wendril failed:\n" + visits.stdout.decode() + visits.stderr.decode())
    headless = json.loads(visits.stdout)
    server, port = serve(wendril, root, ENV)
    problems = []
    try:
        for path, html in headless.items():
            served = follow(port, path)
            if served != html:
                problems.append(f"{path}: the visit's HTML differs from the served page\n"
                                f"visit:  {html!r}\nserved: {served!r}")
    finally:
        stop(server)
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
