#!/usr/bin/env python3
"""YAML reading speed beside Python's yaml with its C loader (libyaml underneath both).

Usage: run.py DRIVER [REPS]. DRIVER is the built wendril_yaml. Writes a 5 MB document of
nested maps, lists, plain and quoted scalars and a few anchors to a temporary file, reads it
REPS times with each reader (best time kept) and prints MB/s and the ratio.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import yaml


def document(target_bytes):
    parts = ["defaults: &defaults\n  retries: 3\n  timeout: 2.5\n  enabled: true\n", "items:\n"]
    size = sum(map(len, parts))
    i = 0
    while size < target_bytes:
        item = (
            f"  - id: {i}\n"
            f"    name: \"item number {i}\"\n"
            f"    price: {i * 1.25:.2f}\n"
            f"    tags: [alpha, beta, 'gamma {i % 7}']\n"
            f"    note: plain text that goes on for a while {i}\n"
            f"    options:\n"
            f"      <<: *defaults\n"
            f"      level: {i % 5}\n"
        )
        parts.append(item)
        size += len(item)
        i += 1
    return "".join(parts)


def main():
    driver = sys.argv[1]
    reps = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    text = document(5 * 1024 * 1024)
    with tempfile.NamedTemporaryFile("w", suffix=".yaml", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        ours = json.loads(subprocess.check_output([driver, path, str(reps)]))
        data = open(path, "rb").read()
        yaml.load(data, Loader=yaml.CSafeLoader)
        best = float("inf")
        for _ in range(reps):
            start = time.perf_counter()
            yaml.load(data, Loader=yaml.CSafeLoader)
            best = min(best, time.perf_counter() - start)
    finally:
        os.unlink(path)
    mb = ours["bytes"] / 1e6
    print(f"document: {mb:.2f} MB")
    print(f"wendril:            {mb / ours['best']:8.1f} MB/s ({ours['best'] * 1000:.0f} ms)")
    print(f"python CSafeLoader: {mb / best:8.1f} MB/s ({best * 1000:.0f} ms)")
    print(f"ratio (wendril speed / python speed): {best / ours['best']:.2f}")


if __name__ == "__main__":
    main()
