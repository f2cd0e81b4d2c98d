#!/usr/bin/env python3
"""wendril test on a file of 1,000 trivial tests (the CPU seconds the run takes, user and system,
against the 1 s budget), and the start-up cost of wendril test on an empty project beside
wendril --version (median wall time of each).

    bench/test-runner/run.py WENDRIL [TESTS]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROUNDS = 5


def cpu_of(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.perf_counter()
    run = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return run.returncode, cpu, wall, run.stderr.decode()


def main():
    wendril = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    work = tempfile.mkdtemp(prefix="wendril-bench-test-")
    try:
        many = os.path.join(work, "many")
        os.makedirs(os.path.join(many, "tests"))
        with open(os.path.join(many, "wendril.json"), "w") as f:
            f.write("{}\n")
        with open(os.path.join(many, "tests", "many.test.wendril"), "w") as f:
            for n in range(count):
                f.write(f"test(name: 'adds {n}') {{\n  expect({n} + 1, equals: {n + 1})\n}}\n")
        cpus, walls = [], []
        for _ in range(ROUNDS):
            code, cpu, wall, errors = cpu_of([wendril, "test", "--all"], many)
            if code != 0:
                sys.exit(f"wendril test failed ({code}): {errors}")
            cpus.append(cpu)
            walls.append(wall)
        cpu = statistics.median(cpus)
        print(f"{count} trivial tests in one file: {cpu:.3f} s CPU (median of {ROUNDS}), "
              f"{statistics.median(walls):.3f} s wall; budget 1 s CPU: "
              f"{'met' if cpu < 1 else 'MISSED'}")

        empty = os.path.join(work, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "wendril.json"), "w") as f:
            f.write("{}\n")
        starts, versions = [], []
        for _ in range(ROUNDS * 4):
            _, _, wall, _ = cpu_of([wendril, "test"], empty)
            starts.append(wall)
            _, _, wall, _ = cpu_of([wendril, "--version"], empty)
            versions.append(wall)
        start, version = statistics.median(starts), statistics.median(versions)
        print(f"start-up: wendril test on an empty project {start * 1000:.1f} ms, "
              f"wendril --version {version * 1000:.1f} ms ({start / version:.2f}x)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
