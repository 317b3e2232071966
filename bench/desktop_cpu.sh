#!/usr/bin/env bash
# The desktop CPU benchmark: ToviLite.exe --bench N under Wine on a virtual 1280 x 800
# screen (Xvfb) in a fresh Wine prefix, measured over a fixed time. A benchmark, not a
# test: the figures depend on the machine and its load.
#
#   bash bench/desktop_cpu.sh [N [SECONDS [EXE [RUNS]]]]
#
# N pets (default 6), SECONDS of measurement after 10 s of settling (default 60), EXE
# the program (default build/windows/ToviLite.exe, after a `windows` build), RUNS runs
# one after the other on the same screen (default 1), reported as their medians.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env

pets="${1:-6}"
seconds="${2:-60}"
exe="$(realpath "${3:-build/windows/ToviLite.exe}")"
runs="${4:-1}"

export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
XVFB_PID=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

tovi_start_xvfb 1280x800x24
tovi_prepare_prefix
python3 bench/desktop_cpu.py --exe "$exe" --pets "$pets" --seconds "$seconds" --runs "$runs" --xserver "$XVFB_PID"
