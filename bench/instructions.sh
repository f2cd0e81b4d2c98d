#!/usr/bin/env bash
# instructions.sh - instructions per fib call and per loop iteration, and those of a start on an
# empty script and on one with a method call, counted by callgrind.
#
# Usage:  bench/instructions.sh [path/to/wendril]     (default: the release build)
#
# Each figure is the difference of two runs of different sizes divided by the difference in
# work, so start-up and loading cancel out. Every compile mode is counted: the default (hot
# bodies as trees), WENDRIL_NO_TREES=1 (regions), WENDRIL_NO_REGIONS=1 (scopes) and
# WENDRIL_INTERPRET=1 (the tree-walking evaluator alone). The start-up figures are whole runs: the
# loader, the core package's registration, loading and running the script.
# Needs: valgrind.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WENDRIL=${1:-$HERE/../build/release/src/Wendril/wendril}
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind not found" >&2; exit 2; }
WORK=$(mktemp -d -t wendril-instructions.XXXXXX)
trap 'rm -rf "$WORK"' EXIT

count() {  # count <script> -> instructions of one run
  valgrind --tool=callgrind --callgrind-out-file="$WORK/out" "$WENDRIL" "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

fib_script() {  # fib_script <n> <file>
  printf 'fn fib(n) {\n  if $n < 2 { return $n }\n  return fib($n - 1) + fib($n - 2)\n}\necho "{fib(%s)}"\n' "$1" >"$2"
}
loop_script() {  # loop_script <turns> <file>
  printf '$s = 0\nfor i in 0..%s {\n  $s += ($i * $i) %% 7\n}\necho "{$s}"\n' "$1" >"$2"
}
# Calls made by fib(n): 2 * fib(n + 1) - 1.
fib_calls() {
  local a=0 b=1 i t
  for ((i = 0; i <= $1; i++)); do t=$((a + b)); a=$b; b=$t; done
  echo $((2 * a - 1))
}

fib_script 15 "$WORK/fib15.wendril"
fib_script 20 "$WORK/fib20.wendril"
loop_script 100000 "$WORK/loop1.wendril"
loop_script 300000 "$WORK/loop3.wendril"
calls=$(( $(fib_calls 20) - $(fib_calls 15) ))

for mode in default regions scopes interpret; do
  unset WENDRIL_INTERPRET WENDRIL_NO_REGIONS WENDRIL_NO_TREES
  case $mode in
    regions) export WENDRIL_NO_TREES=1 ;;
    scopes) export WENDRIL_NO_REGIONS=1 ;;
    interpret) export WENDRIL_INTERPRET=1 ;;
  esac
  f15=$(count "$WORK/fib15.wendril"); f20=$(count "$WORK/fib20.wendril")
  l1=$(count "$WORK/loop1.wendril"); l3=$(count "$WORK/loop3.wendril")
  printf '%-10s %6d instructions per fib call, %5d per loop iteration\n' "$mode" \
    $(( (f20 - f15) / calls )) $(( (l3 - l1) / 200000 ))
done

: >"$WORK/empty.wendril"
printf '$xs = [3, 1, 2]\necho "{$xs->sort()->join(\\", \\")}"\n' >"$WORK/call.wendril"
unset WENDRIL_INTERPRET WENDRIL_NO_REGIONS WENDRIL_NO_TREES
printf '%-10s %9d instructions on an empty script, %9d with a method call\n' "start-up" \
  "$(count "$WORK/empty.wendril")" "$(count "$WORK/call.wendril")"
