#!/usr/bin/env python3
"""Page rendering speed beside Jinja2: one page renders a table of ROWS records (default
1,000) with a loop, a condition, an address and escaped values in every cell; Jinja2 renders
the same table, autoescaping on, from the same records.

Usage: run.py DRIVER [ROWS] [REPS]. DRIVER is the built wendril_pages. Each side renders once
untimed, then REPS times (default 20); the best time of each is kept and the ratio printed.
"""
import json
import os
import subprocess
import sys
import time

import jinja2

HERE = os.path.dirname(os.path.abspath(__file__))


def records(count):
    return [{"id": i, "name": f"Person <{i}>", "email": f"person{i}@example.com",
             "score": i * 1.5, "state": "odd" if i % 3 else "even", "active": i % 2 == 0}
            for i in range(count)]


def main():
    driver = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    reps = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    ours = json.loads(subprocess.check_output(
        [driver, os.path.join(HERE, "site"), "table.html", str(rows), str(reps)]))
    env = jinja2.Environment(loader=jinja2.FileSystemLoader(HERE), autoescape=True)
    template = env.get_template("table.jinja")
    data = records(rows)
    html = template.render(rows=data)
    best = float("inf")
    for _ in range(reps):
        start = time.perf_counter()
        html = template.render(rows=data)
        best = min(best, time.perf_counter() - start)
    print(f"rows: {rows}")
    print(f"wendril: {ours['best'] * 1000:8.2f} ms ({ours['length']} characters)")
    print(f"jinja2:  {best * 1000:8.2f} ms ({len(html)} characters)")
    print(f"speed beside jinja2: {best / ours['best']:.2f}x (target 2x)")


if __name__ == "__main__":
    main()
