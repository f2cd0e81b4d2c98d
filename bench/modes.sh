#!/usr/bin/env bash
# modes.sh - the peer workloads in every compile mode beside CPython, interleaved in one run.
#
# Usage:  bench/modes.sh [path/to/wendril] [workload ...]     (default: the release build, all)
#         RUNS=5 PEERS=../shared/bench-peers bench/modes.sh
#
# For each workload one hyperfine run times CPython and wendril in the default mode (trees),
# WENDRIL_NO_TREES=1 (regions), WENDRIL_NO_REGIONS=1 (scopes) and WENDRIL_INTERPRET=1, so a
# slow spell of the machine hits every column alike. Prints median seconds and the ratio to
# CPython. Needs: hyperfine, python3.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
WENDRIL=${1:-$HERE/../build/release/src/Wendril/wendril}
shift $(($# > 0 ? 1 : 0))
PEERS=${PEERS:-$HERE/../../shared/bench-peers}
RUNS=${RUNS:-3}
WORKLOADS=${*:-fib loop strings lists maps json objects}
command -v hyperfine >/dev/null || { echo "modes.sh: hyperfine not found" >&2; exit 2; }
if [ -z "${PYTHON:-}" ]; then
  if command -v pyenv >/dev/null 2>&1 && pyenv which python3 >/dev/null 2>&1; then
    PYTHON=$(pyenv which python3)
  else
    PYTHON=$(command -v python3)
  fi
fi
WORK=$(mktemp -d -t wendril-modes.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
MODES=("default|" "regions|WENDRIL_NO_TREES=1" "scopes|WENDRIL_NO_REGIONS=1"
  "interpreted|WENDRIL_INTERPRET=1")

printf '%-9s %14s' workload cpython
for m in "${MODES[@]}"; do printf ' %18s' "${m%%|*}"; done
echo
for w in $WORKLOADS; do
  script=$HERE/scripts/$w.wendril
  # The newer workloads run Wendril's program as the peers' folder holds it.
  [ -f "$script" ] || script=$PEERS/$w/$w.wendril
  [ -f "$script" ] && [ -f "$PEERS/$w/$w.py" ] || { echo "modes.sh: no $w" >&2; continue; }
  args=(-N --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/$w.json"
    -n cpython "$PYTHON $PEERS/$w/$w.py")
  for m in "${MODES[@]}"; do
    env=${m#*|}
    args+=(-n "${m%%|*}" "env ${env:-WENDRIL_MODES_BENCH=1} $WENDRIL $script")
  done
  hyperfine "${args[@]}" >/dev/null
  "$PYTHON" - "$WORK/$w.json" "$w" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
cells = ["%8.3f" % base] + ["%8.3f (%5.2f)" % (r["median"], r["median"] / base) for r in results[1:]]
print("%-9s %14s %s" % (sys.argv[2], cells[0], " ".join("%18s" % c for c in cells[1:])))
PY
done
