#!/usr/bin/env python3
"""Runs `wendril test --junit` over junit-project, then checks the report twice over: xmllint
against our JUnit schema (tools/schema-check/junit.xsd), and a real JUnit report reader from npm
(tools/schema-check/junit-check.mjs), whose reading must equal junit-project.expected.json.

    junit_check.py WENDRIL NODE TOOLS_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
wendril, node, tools = sys.argv[1], sys.argv[2], sys.argv[3]

with tempfile.TemporaryDirectory() as work:
    project = os.path.join(work, "junit-project")
    shutil.copytree(os.path.join(here, "junit-project"), project)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
    run = subprocess.run([wendril, "test", "--all", "--junit", "out/report.xml"], cwd=project,
                         env=env, capture_output=True)
    if run.returncode != 1:
        sys.exit(f"wendril test ended with {run.returncode}, expected 1:\n{run.stderr.decode()}")
    report = os.path.join(project, "out", "report.xml")
    lint = subprocess.run(["xmllint", "--noout", "--schema", os.path.join(tools, "junit.xsd"),
                           report], capture_output=True)
    if lint.returncode != 0:
        sys.exit("the report breaks the JUnit schema:\n" + lint.stderr.decode())
    read = subprocess.run([node, os.path.join(tools, "junit-check.mjs"), report],
                          capture_output=True)
    if read.returncode != 0:
        sys.exit("the JUnit reader failed:\n" + read.stderr.decode())
    with open(os.path.join(here, "junit-project.expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    actual = json.loads(read.stdout.decode("utf-8"))
    if actual != expected:
        sys.exit("the JUnit reader read:\n" + json.dumps(actual, indent=1, ensure_ascii=False))
print("the JUnit report is valid and reads as expected")
