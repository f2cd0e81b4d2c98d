#!/usr/bin/env python3
"""Writes the OpenAPI document (JSON and YAML) of every example app under tests/web with
`wendril openapi` and validates them all with the OpenAPI validator that scripts/setup-node
installs. Folders without route files, and the broken apps that error cases use (whose routes
don't load), are left out.

    openapi_check.py WENDRIL NODE CHECKER
"""
import os
import subprocess
import sys
import tempfile

ENV = {"PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "NO_COLOR": "1"}


def main():
    wendril, node, checker = sys.argv[1:4]
    here = os.path.dirname(os.path.abspath(__file__))
    # Removed with what it holds when the check ends, passed or not.
    with tempfile.TemporaryDirectory(prefix="wendril-openapi-") as out:
        sys.exit(check(wendril, node, checker, here, out))


def check(wendril, node, checker, here, out):
    documents = []
    for name in sorted(os.listdir(here)):
        site = os.path.join(here, name)
        if not os.path.isdir(site) or name.startswith("__"):
            continue
        routes = subprocess.run([wendril, "routes", site], env=ENV, capture_output=True,
                                timeout=60)
        if routes.returncode != 0:
            continue
        for extension in ("json", "yaml"):
            path = os.path.join(out, f"{name}.{extension}")
            run = subprocess.run([wendril, "openapi", site, "--out", path], env=ENV,
                                 capture_output=True, text=True, timeout=60)
            if run.returncode != 0:
                return f"wendril openapi {name} failed ({run.returncode}):\n{run.stderr}"
            documents.append(path)
    if not documents:
        return "no example app has route files"
    return subprocess.run([node, checker] + documents, timeout=120).returncode


if __name__ == "__main__":
    main()
