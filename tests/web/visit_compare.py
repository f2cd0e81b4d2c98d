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
import signal
import socket
import subprocess
import sys
import tempfile
import time

ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1",
       "WENDRIL_LIVE_RELOAD": "0", "WENDRIL_SECRET": "the same secret for the script and the server"}
WAIT = 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(port, path, hops=0):
    with socket.create_connection(("127.0.0.1", port), timeout=WAIT) as sock:
        sock.sendall(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
        data = b""
        while chunk := sock.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}
    if 300 <= status < 400 and hops < 5:
        return get(port, headers["location"], hops + 1)
    return body.decode("utf-8")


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
    port = free_port()
    server = subprocess.Popen([wendril, "serve", root, "--port", str(port), "--host",
                               "127.0.0.1"], cwd=root, env=ENV, stdout=subprocess.DEVNULL,
                              stderr=subprocess.STDOUT, start_new_session=True)
    problems = []
    try:
        deadline = time.time() + WAIT
        while True:
            try:
                get(port, "/")
                break
            except OSError:
                if time.time() > deadline or server.poll() is not None:
                    sys.exit("the server did not start")
                time.sleep(0.1)
        for path, html in headless.items():
            served = get(port, path)
            if served != html:
                problems.append(f"{path}: the visit's HTML differs from the served page\n"
                                f"visit:  {html!r}\nserved: {served!r}")
    finally:
        os.killpg(server.pid, signal.SIGTERM)
        server.wait(10)
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
