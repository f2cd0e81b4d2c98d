#!/usr/bin/env python3
"""wendril check on a generated project of 1,000 scripts, cold (--all) and warm (nothing
changed), beside luacheck on a Lua project of the same size and shape, in one run.

Each script has the same parts in both languages: a header comment, three functions (a
recursive one, one with a default value and a loop, one building a map), and top-level code
that calls them. Prints lines, seconds and lines per second of each run, the ratio of the cold
check's speed to luacheck's (above 1 is faster), warm / cold, and how many files the warm run
analysed (files checked minus the unchanged ones it reused).

    bench/check-peers/run.py WENDRIL [FILES]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROUNDS = 3

WENDRIL_FILE = """// Module {n}: helpers for batch {n}.
fn fib_{n}(k) {{
  if $k < 2 {{ return $k }}
  return fib_{n}($k - 1) + fib_{n}($k - 2)
}}

fn total_{n}(limit, step = 1) {{
  $sum = 0
  for i in 1..=$limit {{
    if $i % 2 == 0 {{
      $sum += $i * $step
    }} else {{
      $sum -= $step
    }}
  }}
  return $sum
}}

fn prices_{n}(scale) {{
  $prices = {{apple: 0.5, bread: 2.25, milk: 1.2}}
  $prices.tea = 3 * $scale
  $names = []
  for name, price in $prices {{
    $names += ["{{$name}} costs {{$price}}"]
  }}
  return $names
}}

$a = fib_{n}(10)
$b = total_{n}(20, 2)
$c = prices_{n}(2)
echo "{{$a}} {{$b}}"
for line in $c {{
  echo $line
}}
"""

LUA_FILE = """-- Module {n}: helpers for batch {n}.
local function fib_{n}(k)
  if k < 2 then return k end
  return fib_{n}(k - 1) + fib_{n}(k - 2)
end

local function total_{n}(limit, step)
  step = step or 1
  local sum = 0
  for i = 1, limit do
    if i % 2 == 0 then
      sum = sum + i * step
    else
      sum = sum - step
    end
  end
  return sum
end

local function prices_{n}(scale)
  local prices = {{apple = 0.5, bread = 2.25, milk = 1.2}}
  prices.tea = 3 * scale
  local names = {{}}
  for name, price in pairs(prices) do
    names[#names + 1] = name .. " costs " .. price
  end
  return names
end

local a = fib_{n}(10)
local b = total_{n}(20, 2)
local c = prices_{n}(2)
print(a .. " " .. b)
for _, line in ipairs(c) do
  print(line)
end
"""


def generate(root, template, ending, files):
    lines = 0
    for n in range(files):
        folder = os.path.join(root, f"part{n % 20:02d}")
        os.makedirs(folder, exist_ok=True)
        text = template.format(n=n)
        lines += text.count("\n")
        with open(os.path.join(folder, f"module{n:04d}{ending}"), "w", encoding="utf-8") as f:
            f.write(text)
    return lines


def best(argv, cwd):
    times = []
    out = ""
    for _ in range(ROUNDS):
        start = time.perf_counter()
        p = subprocess.run(argv, cwd=cwd, capture_output=True, text=True)
        times.append(time.perf_counter() - start)
        out = p.stdout
    return min(times), out


def main():
    wendril = os.path.abspath(sys.argv[1])
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    luacheck = shutil.which("luacheck")
    work = tempfile.mkdtemp()
    try:
        project = os.path.join(work, "wendril")
        os.makedirs(project)
        with open(os.path.join(project, "wendril.json"), "w", encoding="utf-8") as f:
            f.write('{"name": "bench"}\n')
        wendril_lines = generate(project, WENDRIL_FILE, ".wendril", files)
        lua = os.path.join(work, "lua")
        lua_lines = generate(lua, LUA_FILE, ".lua", files)

        cold, out = best([wendril, "check", "--all"], project)
        if "0 errors" not in out:
            sys.exit("The generated project does not check cleanly:\n" + out[-2000:])
        # One plain run writes the cache the warm runs read.
        subprocess.run([wendril, "check"], cwd=project, capture_output=True)
        warm, out = best([wendril, "check"], project)
        m = re.search(r"(\d+) files? checked \((\d+) unchanged\)", out)
        analysed = int(m.group(1)) - int(m.group(2)) if m else files

        print(f"{'run':<22} {'lines':>8} {'seconds':>9} {'lines/s':>10}")
        print(f"{'wendril check, cold':<22} {wendril_lines:>8} {cold:>9.3f} "
              f"{wendril_lines / cold:>10.0f}")
        print(f"{'wendril check, warm':<22} {wendril_lines:>8} {warm:>9.3f} "
              f"{wendril_lines / warm:>10.0f}")
        if luacheck:
            peer, _ = best([luacheck, "--no-cache", "--quiet", "."], lua)
            print(f"{'luacheck':<22} {lua_lines:>8} {peer:>9.3f} {lua_lines / peer:>10.0f}")
            ratio = (wendril_lines / cold) / (lua_lines / peer)
            print(f"cold speed / luacheck speed per line: {ratio:.2f} (target at least 1.0)")
        else:
            print("luacheck is not installed (scripts/setup --bench installs lua-check)")
        print(f"warm / cold: {warm / cold:.3f} (target under 0.1)")
        print(f"files analysed by the warm run: {analysed} of {files}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
