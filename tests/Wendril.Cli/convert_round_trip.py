#!/usr/bin/env python3
"""Converts one script to its other form and back through the real binary.

    convert_round_trip.py WENDRIL TREE_DUMP SCRIPT

In a copy of the script's folder (imports and fixtures beside it stay
reachable): `wendril convert --stdout` writes the other form, a second
conversion writes it back, and the tree of the round trip must equal the
script's own (tree_dump prints both without layout). Then the original and
the converted script run, and give the same output and exit code (standard error is
not compared: messages give positions in their own file, and each form's
messages are worded in that form).
"""
import os
import shutil
import subprocess
import sys
import tempfile

FIXED_ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8"}


def converted_name(name):
    if name.lower().endswith(".wendril"):
        return name[: -len(".wendril")] + ".wd.xml"
    if name.lower().endswith(".wd.xml"):
        return name[: -len(".wd.xml")] + ".wendril"
    return name + ".wendril"


def run(argv, cwd, env):
    p = subprocess.run(argv, cwd=cwd, env=env, capture_output=True, timeout=120,
                       stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


def main():
    binary, dump, script = (os.path.abspath(a) for a in sys.argv[1:4])
    folder, name = os.path.split(script)
    other = converted_name(name)
    work = tempfile.mkdtemp(prefix="wendril-convert-")
    failed = []
    try:
        env = dict(FIXED_ENV, HOME=os.path.join(work, "home"))
        os.makedirs(env["HOME"])
        copy = os.path.join(work, "case")
        shutil.copytree(folder, copy, symlinks=True)
        if os.path.exists(os.path.join(copy, other)):
            os.remove(os.path.join(copy, other))

        code, there, err = run([binary, "convert", name, "--stdout"], copy, env)
        if code == 1 and b"Fix it before converting." in err:
            # A script that is itself a syntax error is refused, which is right.
            print(f"{name}: refused as it doesn't parse:\n{err.decode('utf-8', 'replace')}")
            return finish(failed, name)
        if code != 0:
            sys.exit(f"{name}: convert exited {code}\n{err.decode('utf-8', 'replace')}")
        # A conversion that warns says what it could not carry over; only an
        # exact one must come back the same and run the same. The note on an
        # import kept in the old form is no warning: only this file is converted.
        warnings = [line for line in err.decode("utf-8", "replace").splitlines()
                    if line.strip() and "version yet, so the import is kept" not in line]
        if warnings or script_key(script) in inexact():
            print(f"{name}: not exact, so not compared:\n" + "\n".join(warnings))
            return finish(failed, name)
        with open(os.path.join(copy, other), "wb") as f:
            f.write(there)
        code, back, err = run([binary, "convert", other, "--stdout"], copy, env)
        if code != 0:
            sys.exit(f"{other}: converting back exited {code}\n{err.decode('utf-8', 'replace')}")
        back_folder = os.path.join(work, "back")
        os.makedirs(back_folder)
        with open(os.path.join(back_folder, name), "wb") as f:
            f.write(back)

        want = subprocess.run([dump, script], capture_output=True).stdout
        got = subprocess.run([dump, os.path.join(back_folder, name)], capture_output=True).stdout
        if want != got:
            import difflib
            diff = difflib.unified_diff(
                want.decode("utf-8", "replace").splitlines(keepends=True),
                got.decode("utf-8", "replace").splitlines(keepends=True),
                "tree of " + name, "tree after the round trip")
            failed.append("the tree changed on the way there and back:\n" + "".join(diff)
                          + "\nconverted:\n" + there.decode("utf-8", "replace"))

        original = run([binary, name], copy, env)
        converted = run([binary, other], copy, env)
        same = lambda b: b.replace(other.encode(), name.encode())
        for label, a, b in (("exit code", str(original[0]).encode(), str(converted[0]).encode()),
                            ("stdout", original[1], same(converted[1]))):
            if a != b:
                failed.append(f"the converted script's {label} differs:\n--- {name}\n"
                              + a.decode("utf-8", "replace") + f"\n--- {other}\n"
                              + b.decode("utf-8", "replace") + "\nconverted:\n"
                              + there.decode("utf-8", "replace"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    finish(failed, name)


def finish(failed, name):
    for failure in failed:
        print(f"{name}: {failure}")
    sys.exit(1 if failed else 0)


def script_key(script):
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.relpath(script, root)


def inexact():
    """The scripts whose conversion loses something the writers can't see, by path."""
    listed = {}
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "convert-inexact.txt")
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            key, _, reason = line.partition(":")
            listed[key.strip()] = reason.strip()
    return listed


if __name__ == "__main__":
    main()
