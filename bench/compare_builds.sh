#!/usr/bin/env bash
# Two builds of render_bench side by side, for changes too small for medians to show on
# a machine shared with other work. The builds take turns on one core (and the same on
# a second core at once), and each benchmark's figure is the fastest repetition of each
# build over all turns: other work only ever makes a run slower. A benchmark, not a
# test.
#
#   bash bench/compare_builds.sh BASE NEW [TURNS [FILTER]]
#
# BASE and NEW are render_bench programs (for example the build/linux/bench/render_bench
# of two work trees); TURNS turns each (default 12); FILTER chooses the benchmarks
# (default: frame of the idle astronaut and paint on its draw lists, sides 528 and 840).
# Prints both figures and BASE / NEW per benchmark, then their geometric mean.
set -euo pipefail

base="$(realpath "$1")"
new="$(realpath "$2")"
turns="${3:-12}"
filter="${4:-frameBench/./(528|840)/0$|paintModel/}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Two cores other than the first, which the system's own work favours.
cores=$(nproc)
first=$((cores > 2 ? 1 : 0))
second=$((cores > 2 ? 2 : 0))

turn() {  # turn CORE: every turn of both builds on CORE
  local core=$1 i
  for i in $(seq "$turns"); do
    for build in base new; do
      local program=$base
      [ "$build" = new ] && program=$new
      taskset -c "$core" "$program" --benchmark_filter="$filter" --benchmark_repetitions=40 \
        --benchmark_min_time=0.0001 --benchmark_format=csv 2>/dev/null | sed "s/^/$build,/"
    done
  done
}
turn "$first" >"$out/a" &
turn "$second" >"$out/b"
wait

cat "$out/a" "$out/b" | python3 -c '
import collections, csv, math, sys
fastest = collections.defaultdict(lambda: math.inf)
for row in csv.reader(sys.stdin):
    if len(row) < 6 or row[1] == "name" or row[1].endswith(("_mean", "_median", "_stddev", "_cv")):
        continue
    key = (row[0], row[1])
    fastest[key] = min(fastest[key], float(row[4]))  # cpu_time
names = sorted({name for _, name in fastest})
ratios = []
for name in names:
    b, n = fastest[("base", name)], fastest[("new", name)]
    ratios.append(b / n)
    print(f"{name:28s} base {b:9.1f}  new {n:9.1f}  base / new {b / n:6.3f}")
if ratios:
    print(f"geometric mean of base / new: {math.exp(sum(map(math.log, ratios)) / len(ratios)):.3f}")
'
