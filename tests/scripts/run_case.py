#!/usr/bin/env python3
"""Runs one end-to-end case through the real wendril binary.

A case is a file in a group folder of tests/scripts/:
  NAME.wendril, NAME.wd.xml  a script, run as `wendril NAME.wendril` in its folder
  NAME.cmd                   a command line and its setting, one per line:
      args: --help           the words after `wendril` (shell quoting); required
      env: NAME=VALUE        set a variable (repeatable)
      cwd: empty             run in a new empty folder
      cwd: FOLDER            run in a fresh copy of FOLDER beside the case
                             (its path shows as {cwd} in the expected output)
      stdin: TEXT            text given on standard input (\\n for line feeds)
      tty: 80x24             run under a pseudo-terminal of that size; the
                             terminal's output is compared with NAME.stdout
      interrupt: TEXT        with tty: press Ctrl+C (SIGINT to the run's
                             process group) once the output shows TEXT
      mask: REGEX            text that differs on every run (times): each
                             match in stdout and stderr becomes one "*"
      exists: PATH           a file the run must leave in its folder
      memory: MIB            the most data memory the run may take (the
                             cases that set it are left out of sanitizer
                             builds, which reserve far more up front)
Beside it: NAME.stdout and NAME.stderr (absent means empty) and NAME.exit
(absent means 0). Every run starts from a small fixed environment, so the
host's colours, width and settings never leak into a case.

    run_case.py WENDRIL CASE [NAME=VALUE ...]
The settings after the case are added to that environment: the suite runs
once per compile mode (WENDRIL_INTERPRET=1, WENDRIL_NO_REGIONS=1,
WENDRIL_NO_TREES=1, WENDRIL_NO_LOOPS=1, none) against the same expected files, so every mode
must give the same output, errors and exit code.
"""
import difflib
import os
import pty
import re
import resource
import select
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

FIXED_ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def parse_cmd(path):
    spec = {"args": None, "env": {}, "cwd": None, "stdin": None, "tty": None,
            "interrupt": None, "mask": [], "exists": [], "memory": None}
    for line in read(path).decode("utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key == "args":
            spec["args"] = shlex.split(value)
        elif key == "env":
            name, _, v = value.partition("=")
            spec["env"][name] = v
        elif key in ("cwd", "tty", "interrupt"):
            spec[key] = value
        elif key == "memory":
            spec["memory"] = int(value) << 20
        elif key in ("mask", "exists"):
            spec[key].append(value)
        elif key == "stdin":
            spec["stdin"] = value.encode("utf-8").decode("unicode_escape").encode("utf-8")
        else:
            sys.exit(f"{path}: unknown setting '{key}'")
    if spec["args"] is None:
        sys.exit(f"{path}: needs an 'args:' line")
    if spec["interrupt"] and not spec["tty"]:
        sys.exit(f"{path}: 'interrupt:' needs a 'tty:' line")
    return spec


def run_tty(argv, cwd, env, size, stdin, interrupt=None):
    cols, rows = (int(x) for x in size.split("x"))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execve(argv[0], argv, env)
    import fcntl
    import termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    if stdin:
        os.write(fd, stdin)
    out = b""
    while True:
        ready, _, _ = select.select([fd], [], [], 30)
        if not ready:
            os.kill(pid, 9)
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
        if interrupt and interrupt.encode() in out:
            # What the terminal does on Ctrl+C: the pseudo-terminal made the
            # child a session (and process group) of its own.
            os.killpg(pid, signal.SIGINT)
            interrupt = None
    _, status = os.waitpid(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return code, out.replace(b"\r\n", b"\n"), b""


def main():
    binary, case = sys.argv[1], sys.argv[2]
    extra = dict(setting.split("=", 1) for setting in sys.argv[3:])
    # EXPECT=postgres compares with NAME.postgres.stdout (and .stderr, .exit) where the case
    # has one: what differs between databases by design, such as each dialect's SQL.
    variant = extra.pop("EXPECT", None)
    # NAME=$OTHER takes OTHER from the environment the suite runs in (a test server's URL);
    # without it the case is skipped (exit 77), or fails when the servers are required.
    for name, value in list(extra.items()):
        if value.startswith("$"):
            found = os.environ.get(value[1:])
            if not found:
                if os.environ.get("WENDRIL_TEST_SERVERS_REQUIRED") == "1":
                    print(f"{value[1:]} is not set, and the test servers are required")
                    return 1
                print(f"skipped: {value[1:]} is not set (scripts/test-servers start sets it)")
                return 77
            extra[name] = found
    folder = os.path.dirname(os.path.abspath(case))
    stem = os.path.basename(case)
    for ext in (".cmd", ".wd.xml", ".wendril"):
        if stem.endswith(ext):
            stem = stem[: -len(ext)]
            break
    base = os.path.join(folder, stem)
    expected = base
    if variant and any(os.path.exists(f"{base}.{variant}{ext}")
                       for ext in (".stdout", ".stderr", ".exit")):
        expected = f"{base}.{variant}"

    if case.endswith(".cmd"):
        spec = parse_cmd(case)
    else:
        spec = {"args": [os.path.basename(case)], "env": {}, "cwd": None,
                "stdin": None, "tty": None, "interrupt": None, "mask": [], "exists": [],
                "memory": None}

    work = tempfile.mkdtemp(prefix="wendril-case-")
    try:
        env = dict(FIXED_ENV, HOME=os.path.join(work, "home"))
        # A sanitizer build's settings reach the program it checks.
        env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
        os.makedirs(env["HOME"])
        env.update(extra)
        env.update(spec["env"])
        if spec["cwd"] == "empty":
            cwd = os.path.join(work, "cwd")
            os.makedirs(cwd)
        elif spec["cwd"]:
            cwd = os.path.join(work, "cwd")
            shutil.copytree(os.path.join(folder, spec["cwd"]), cwd)
        else:
            cwd = folder
        argv = [os.path.abspath(binary)] + spec["args"]
        if spec["tty"]:
            code, out, err = run_tty(argv, cwd, env, spec["tty"], spec["stdin"],
                                     spec["interrupt"])
        else:
            limit = None
            if spec["memory"]:
                def limit():
                    hard = resource.getrlimit(resource.RLIMIT_DATA)[1]
                    resource.setrlimit(resource.RLIMIT_DATA, (spec["memory"], hard))
            p = subprocess.run(argv, cwd=cwd, env=env, input=spec["stdin"] or b"",
                               capture_output=True, timeout=120, preexec_fn=limit)
            code, out, err = p.returncode, p.stdout, p.stderr
        missing = [p for p in spec["exists"] if not os.path.exists(os.path.join(cwd, p))]
        for pattern in spec["mask"]:
            out = re.sub(pattern.encode(), b"*", out, flags=re.M)
            err = re.sub(pattern.encode(), b"*", err, flags=re.M)
        if spec["cwd"]:
            # The fresh folder's path differs on every run.
            for path in {os.path.realpath(cwd), cwd}:
                out = out.replace(path.encode(), b"{cwd}")
                err = err.replace(path.encode(), b"{cwd}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    failed = False
    for path in missing:
        failed = True
        print(f"{stem}: the run left no {path}")
    for label, got, want in (
        ("stdout", out, read(expected + ".stdout", b"")),
        ("stderr", err, read(expected + ".stderr", b"")),
    ):
        if got != want:
            failed = True
            diff = difflib.unified_diff(
                want.decode("utf-8", "replace").splitlines(keepends=True),
                got.decode("utf-8", "replace").splitlines(keepends=True),
                f"expected {label}", f"actual {label}")
            sys.stdout.write(f"{stem}: {label} differs\n" + "".join(diff) + "\n")
    want_code = int(read(expected + ".exit", b"0").decode().strip() or 0)
    if code != want_code:
        failed = True
        print(f"{stem}: exit code {code}, expected {want_code}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    sys.exit(main())
