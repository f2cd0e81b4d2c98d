#!/usr/bin/env python3
"""Runs one serving case: the real `wendril serve` on a free loopback port, and
requests sent to it over sockets.

A case is NAME.http in tests/web/. Its first lines say what to serve:
  site: FOLDER            a folder beside the case, copied fresh for the run
                          (repeatable: the case runs against each, so one case
                          covers both script forms)
  args: --env production  more words after `wendril serve FOLDER --port PORT`
  env: NAME=VALUE         a variable for the server (repeatable; {work} is the
                          folder that holds the site copy)
  files: GLOB             once the requests are done, some file below {work}
                          matches the glob (repeatable)
  banner: TEXT            a line the server's output must hold ({root} is the
                          site folder, {port} the port)
  log: TEXT               a line the server's output must hold once the
                          requests are done
Then steps, each opened by a line starting with ">>>":
  >>> GET /path           a request: header lines follow, then a blank line and
                          the body (\\r\\n line ends are sent); the connection is
                          closed after the answer
  >>> raw                 the lines that follow, joined with \\r\\n, are sent as
                          they are (\\0 stands for a NUL byte)
  >>> curl ARGS {url}     curl is run with those words ({url} is the server's
                          address); its standard output is the answer's body
Each step is followed by expectations, one per line:
  status: 404             header: Name: value        no-header: Name
  body: exact text        contains: some text        lacks: some text
  save: NAME              (stores the body; {NAME} in later steps is replaced)
  save-cookie: NAME       (stores the value the answer's Set-Cookie gives cookie NAME)
  set-cookie: N=*; Path=/ a Set-Cookie header as written, its value (empty or not) as *
Beside the site copy lies secret.txt, a file outside the site for links to point at.
The server is always stopped at the end: SIGTERM, then SIGKILL after 5 s.
"""
import glob
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# Cases compare whole bodies, so pages are served without development reload's script tag; a
# case turns reload on with env: WENDRIL_LIVE_RELOAD=1.
ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1",
       "COLUMNS": "80", "WENDRIL_SECRET": "test-secret-for-signed-links",
       "WENDRIL_LIVE_RELOAD": "0"}
TIMEOUT = 10


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def parse(path):
    head = {"site": [], "args": [], "env": {}, "banner": [], "log": [], "files": []}
    steps = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines) and not lines[i].startswith(">>>"):
        line = lines[i].strip()
        i += 1
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key == "site":
            head["site"].append(value)
        elif key == "args":
            head["args"] += shlex.split(value)
        elif key == "env":
            name, _, v = value.partition("=")
            head["env"][name] = v
        elif key in ("banner", "log", "files"):
            head[key].append(value)
        else:
            sys.exit(f"{path}: unknown setting '{key}'")
    while i < len(lines):
        step = {"open": lines[i][3:].strip(), "lines": [], "expect": []}
        i += 1
        block = []
        while i < len(lines) and not lines[i].startswith(">>>"):
            block.append(lines[i])
            i += 1
        # Expectations are the trailing lines of known keys; the rest is the request.
        keys = ("status:", "header:", "no-header:", "body:", "contains:", "lacks:", "save:",
                "save-cookie:", "set-cookie:")
        # A comment that opens the next step belongs to neither.
        while block and (not block[-1].strip() or block[-1].startswith(keys + ("#",))):
            line = block.pop()
            if line.strip() and not line.startswith("#"):
                step["expect"].insert(0, line)
        step["lines"] = block
        steps.append(step)
    return head, steps


def read_answer(sock):
    data = b""
    sock.settimeout(TIMEOUT)
    while True:
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            break
        if not chunk:
            break
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1]) if lines and len(lines[0].split()) > 1 else 0
    headers = []
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.append((name.strip(), value.strip()))
    return status, headers, body.decode("utf-8", "replace")


def send(port, step, saved):
    def fill(text):
        for name, value in saved.items():
            text = text.replace("{" + name + "}", value)
        # {big}: a header value past the server's 32 KiB header limit.
        return text.replace("{port}", str(port)).replace("{big}", "x" * 40000)

    opening = fill(step["open"])
    if opening.startswith("curl"):
        words = [w.replace("{url}", f"http://127.0.0.1:{port}") for w in shlex.split(opening)]
        out = subprocess.run(words + ["-s", "--max-time", str(TIMEOUT)], capture_output=True,
                             env=ENV, timeout=TIMEOUT + 5)
        return 0, [], out.stdout.decode("utf-8", "replace")
    if opening == "raw":
        payload = "\r\n".join(fill(l) for l in step["lines"]).replace("\\0", "\0")
        # The blank line that ends the head is the expectations' separator in the case.
        if not payload.endswith("\r\n\r\n"):
            payload += "\r\n\r\n"
        payload = payload.encode("utf-8")
    else:
        method, target = opening.split(None, 1)
        lines = step["lines"]
        split = lines.index("") if "" in lines else len(lines)
        headers = [fill(l) for l in lines[:split]]
        body = "\r\n".join(fill(l) for l in lines[split + 1:]).encode("utf-8")
        names = [h.split(":")[0].lower() for h in headers]
        head = [f"{method} {target} HTTP/1.1", f"Host: 127.0.0.1:{port}"] + headers
        if body and "content-length" not in names and "transfer-encoding" not in names:
            head.append(f"Content-Length: {len(body)}")
        head.append("Connection: close")
        payload = ("\r\n".join(head) + "\r\n\r\n").encode("utf-8") + body
    with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT) as sock:
        sock.sendall(payload)
        try:
            sock.shutdown(socket.SHUT_WR) if opening == "raw" else None
        except OSError:
            pass
        return read_answer(sock)


def check(step, answer, saved, problems):
    status, headers, body = answer
    label = step["open"]
    for line in step["expect"]:
        key, _, value = line.partition(":")
        value = value.strip()
        for name, text in saved.items():
            value = value.replace("{" + name + "}", text)
        if key == "status" and str(status) != value:
            problems.append(f"{label}: status {status}, expected {value}\n{body[:400]}")
        elif key == "header":
            name, _, want = value.partition(":")
            got = [v for n, v in headers if n.lower() == name.strip().lower()]
            if want.strip() not in got:
                problems.append(f"{label}: header {name.strip()} is {got}, expected {want.strip()!r}")
        elif key == "no-header":
            if any(n.lower() == value.lower() for n, _ in headers):
                problems.append(f"{label}: has header {value}")
        elif key == "body" and body != value.encode().decode("unicode_escape"):
            problems.append(f"{label}: body {body!r}, expected {value!r}")
        elif key == "contains" and value not in body:
            problems.append(f"{label}: body lacks {value!r}: {body[:600]!r}")
        elif key == "lacks" and value in body:
            problems.append(f"{label}: body holds {value!r}")
        elif key == "save":
            saved[value] = body
        elif key == "set-cookie":
            masked = []
            for n, v in headers:
                if n.lower() == "set-cookie":
                    name, _, rest = v.partition("=")
                    masked.append(name + "=*" + (";" + rest.partition(";")[2] if ";" in rest else ""))
            if value not in masked:
                problems.append(f"{label}: Set-Cookie headers {masked}, expected {value!r}")
        elif key == "save-cookie":
            sent = [v.split(";")[0].partition("=")[2] for n, v in headers
                    if n.lower() == "set-cookie" and v.startswith(value + "=")]
            if not sent:
                problems.append(f"{label}: no Set-Cookie for {value}")
            else:
                saved[value] = sent[0]


def run(wendril, case, site, head, steps):
    problems = []
    work = tempfile.mkdtemp(prefix="wendril-serve-")
    root = os.path.join(work, "site")
    shutil.copytree(os.path.join(os.path.dirname(case), site), root, symlinks=True)
    # A file outside the site folder, for links that point out of it.
    with open(os.path.join(work, "secret.txt"), "w") as f:
        f.write("outside the site\n")
    port = free_port()
    env = dict(ENV, **{k: v.replace("{work}", work) for k, v in head["env"].items()})
    argv = [wendril, "serve", root, "--port", str(port), "--host", "127.0.0.1"] + head["args"]
    server = subprocess.Popen(argv, cwd=root, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, start_new_session=True)
    output = []
    ready = threading.Event()

    def pump():
        for raw in server.stdout:
            output.append(raw.decode("utf-8", "replace").rstrip("\n"))
            if "Serving [" in output[-1]:
                ready.set()
        ready.set()

    threading.Thread(target=pump, daemon=True).start()
    try:
        if not ready.wait(TIMEOUT) or server.poll() is not None:
            problems.append("the server did not start:\n" + "\n".join(output))
            return problems
        saved = {}
        for step in steps:
            check(step, send(port, step, saved), saved, problems)
        time.sleep(0.1)
    finally:
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()
        for pattern in head["files"]:
            if not glob.glob(os.path.join(work, pattern), recursive=True):
                problems.append(f"no file below the work folder matches {pattern!r}")
        shutil.rmtree(work, ignore_errors=True)
    text = "\n".join(output)
    for want in head["banner"] + head["log"]:
        want = want.replace("{root}", root).replace("{port}", str(port))
        if want not in text:
            problems.append(f"the server's output lacks {want!r}:\n{text}")
    return problems


def main():
    wendril, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    head, steps = parse(case)
    problems = []
    for site in head["site"]:
        problems += [f"[{site}] {p}" for p in run(wendril, case, site, head, steps)]
    if problems:
        print("\n\n".join(problems))
        sys.exit(1)


if __name__ == "__main__":
    main()
