"""The desktop's cost: starts ToviLite.exe --bench N under Wine on the current X display
and reports, over a fixed time, the CPU used by the program, by wineserver, by the X
server and by a compositing manager if one is named, each as a percentage of one core,
and the program's peak memory.

Run through bench/desktop_cpu.sh, which makes the Wine prefix and the Xvfb display.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User plus system time of a process so far, in seconds."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def processes_of_prefix(prefix):
    """(pid, name) of every process running with our WINEPREFIX: other people's Wine
    programs on the same machine are not ours to count."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                env = f.read().split(b"\0")
            if ("WINEPREFIX=" + prefix).encode() not in env:
                continue
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                argv = [a.decode(errors="replace") for a in f.read().split(b"\0") if a]
        except OSError:
            continue
        if not argv:
            continue
        name = os.path.basename(argv[0].replace("\\", "/"))
        found.append((pid, name))
    return found


def measure(args, prefix, program_name):
    """One run: starts the program, waits, measures. The CPU shares of the program,
    wineserver, the X server and the other Wine tasks in percent of one core, the
    program's peak memory in KiB, and the seconds measured; None when it ended early."""
    data = tempfile.mkdtemp(prefix="tovi-bench-")
    windows_data = subprocess.run(["winepath", "-w", data], capture_output=True,
                                  text=True).stdout.strip()
    program = subprocess.Popen(["wine", args.exe, "--bench", str(args.pets), windows_data],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(args.settle)
        if program.poll() is not None:
            print("%s ended early (status %d)" % (program_name, program.returncode),
                  file=sys.stderr)
            return None
        watched = [(pid, name) for pid, name in processes_of_prefix(prefix)
                   if pid not in (args.xserver, args.compositor)]
        watched.append((args.xserver, "X server"))
        if args.compositor:
            watched.append((args.compositor, "compositor"))
        start = {}
        for pid, name in watched:
            try:
                start[pid] = cpu_seconds(pid)
            except OSError:
                pass
        began = time.monotonic()
        time.sleep(args.seconds)
        elapsed = time.monotonic() - began
        used = {}
        peak = 0
        for pid, name in watched:
            if pid not in start:
                continue
            try:
                used[(pid, name)] = cpu_seconds(pid) - start[pid]
                if name.lower() == program_name:
                    peak = max(peak, peak_memory_kib(pid))
            except OSError:
                pass
    finally:
        program.terminate()
        subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL)
        shutil.rmtree(data, ignore_errors=True)

    def percent(pred):
        return 100.0 * sum(s for (pid, name), s in used.items() if pred(name)) / elapsed

    def is_program(n):
        return n.lower() == program_name

    def is_server(n):
        return n.startswith("wineserver")

    def is_x(n):
        return n == "X server"

    def is_compositor(n):
        return n == "compositor"

    return {
        "program": percent(is_program),
        "server": percent(is_server),
        "x": percent(is_x),
        "compositor": percent(is_compositor),
        "other": percent(lambda n: not (is_program(n) or is_server(n) or is_x(n) or is_compositor(n))),
        "peak": peak,
        "elapsed": elapsed,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--pets", type=int, default=6)
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=10.0,
                        help="seconds to wait after start before measuring")
    parser.add_argument("--runs", type=int, default=1,
                        help="runs one after the other; the figures are their medians")
    parser.add_argument("--xserver", type=int, required=True, help="pid of the X server")
    parser.add_argument("--compositor", type=int, default=0,
                        help="pid of a compositing manager, counted in the total")
    args = parser.parse_args()

    prefix = os.environ["WINEPREFIX"]
    # Wine names the process after the file, so a copy under another name is found too.
    program_name = os.path.basename(args.exe).lower()

    def total(run):
        return run["program"] + run["server"] + run["x"] + run["compositor"]

    runs = []
    for _ in range(max(1, args.runs)):
        run = measure(args, prefix, program_name)
        if run is None:
            return 1
        runs.append(run)
        if args.runs > 1:
            print("  run %d: total %.2f %%" % (len(runs), total(run)))

    def median(key):
        return statistics.median(r[key] for r in runs)

    program_cpu, server_cpu, x_cpu = median("program"), median("server"), median("x")
    label = "median of %d runs, " % len(runs) if len(runs) > 1 else ""
    print("pets %d, %s%.0f s measured after %.0f s" % (args.pets, label, median("elapsed"), args.settle))
    print("  %-17s %6.2f %% of one core" % (os.path.basename(args.exe), program_cpu))
    print("  wineserver        %6.2f %%" % server_cpu)
    print("  X server          %6.2f %%" % x_cpu)
    if args.compositor:
        print("  compositor        %6.2f %%" % median("compositor"))
    print("  total             %6.2f %%" % statistics.median(total(r) for r in runs))
    print("  other Wine tasks  %6.2f %% (services, explorer; not in the total)" % median("other"))
    print("  peak memory of %s %.1f MiB" % (os.path.basename(args.exe), max(r["peak"] for r in runs) / 1024.0))
    return 0


if __name__ == "__main__":
    sys.exit(main())
