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
# With DESKTOP_COMPOSITED=1 in the environment a compositing manager (xcompmgr) runs on
# the screen as well, and its CPU is counted with the others. DESKTOP_UNSHAPED=1 turns
# off Wine's shaping of layered windows (an experiment: see docs/performance.md).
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
COMPOSITOR_PID=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$COMPOSITOR_PID" ]; then kill "$COMPOSITOR_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

tovi_start_xvfb 1280x800x24
tovi_prepare_prefix
if [ "${DESKTOP_UNSHAPED:-0}" = 1 ]; then
  # Wine's X11 driver gives every layered window an X shape made from its alpha, so that
  # clicks pass through its clear pixels as they do on Windows. Turned off, to show what
  # that costs; the clear parts of the windows then catch the clicks.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v ShapeLayeredWindows /d N /f >/dev/null 2>&1 ||
    { echo "could not turn off Wine's shapes in the prefix" >&2; exit 1; }
  wineserver -w
fi
compositor=()
if [ "${DESKTOP_COMPOSITED:-0}" = 1 ]; then
  # A compositing manager, as every Windows desktop has one; its CPU joins the total.
  xcompmgr >/dev/null 2>&1 &
  COMPOSITOR_PID=$!
  sleep 1
  kill -0 "$COMPOSITOR_PID" 2>/dev/null || { echo "xcompmgr did not start" >&2; exit 1; }
  compositor=(--compositor "$COMPOSITOR_PID")
fi
python3 bench/desktop_cpu.py --exe "$exe" --pets "$pets" --seconds "$seconds" --runs "$runs" \
  --xserver "$XVFB_PID" "${compositor[@]}"
