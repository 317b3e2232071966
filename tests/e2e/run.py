#!/usr/bin/env python3
"""The Wine tests: the shell tests (shell_test.exe) and the end-to-end tests, which start
the real ToviLite.exe with data directories of their own and look at what a user would
see: windows, their places, pixels on the screen, files written.

Runs inside an environment made by scripts/test-wine: DISPLAY is a virtual screen of
1280 x 800 without a window manager (so the work area is the whole screen), WINEPREFIX a
fresh prefix. Ends with the line "N passed, N failed, N skipped" and a non-zero status
when anything failed.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
import xml.etree.ElementTree as ET
from pathlib import Path

TITLE = "绒绒湾 · 轻量版"
SCREEN_W, SCREEN_H = 1280, 800
REPO = Path(__file__).resolve().parents[2]


class Skip(Exception):
    pass


# ---- Helpers -----------------------------------------------------------------------


def winpath(path):
    return subprocess.run(["winepath", "-w", str(path)], capture_output=True, text=True,
                          check=True).stdout.strip()


def wait_for(what, condition, timeout=15.0, every=0.05):
    """Polls `condition` until it returns something truthy; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(every)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)


def pet_windows():
    """The pet windows on the screen: {id: (left, top, width, height)}."""
    found = xdotool("search", "--onlyvisible", "--name", TITLE).stdout.split()
    out = {}
    for wid in found:
        shell = xdotool("getwindowgeometry", "--shell", wid).stdout
        values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        if {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
            out[wid] = tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    return out


def all_windows():
    return set(xdotool("search", "--onlyvisible", "--name", "").stdout.split())


def screenshot(path=None):
    """The screen as a function (x, y) -> (r, g, b); also saved as PNG when asked."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                         check=True).stdout
    if path:
        subprocess.run(["convert", "ppm:-", str(path)], input=raw, check=True)
    # P6 header: magic, width, height, maxval, then RGB bytes.
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not raw[pos:pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    width = int(fields[1])
    assert fields[3] == b"255", "8-bit samples expected"
    data = raw[pos + 1:]

    def pixel(x, y):
        i = (y * width + x) * 3
        return tuple(data[i:i + 3])

    return pixel


def white_pixels(pixel, left, top, width, height):
    return sum(1 for y in range(top, top + height) for x in range(left, left + width)
               if pixel(x, y) == (255, 255, 255))


def lit_pixels(pixel, left, top, width, height):
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
               if pixel(x, y) != (0, 0, 0))


def needs(path, why):
    """Skips a test while a stand-in of the core is still in the tree."""
    if (REPO / path).exists():
        raise Skip(why)


NEEDS_RENDERER = ("src/render/placeholder_pose.cpp",
                  "pets are drawn fully transparent until the renderer lands, and the "
                  "pointer passes through transparent pixels")
NEEDS_SNAPSHOT = ("src/render/placeholder_raster.cpp",
                  "the preview pictures need the rasteriser and snapshots")


class Program:
    """One run of ToviLite.exe under Wine."""

    running = []

    def __init__(self, exe, *args):
        self.started = time.monotonic()
        self.process = subprocess.Popen(["wine", str(exe), *map(str, args)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        Program.running.append(self)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s")

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()

    @classmethod
    def stop_all(cls):
        for p in cls.running:
            p.stop()
        cls.running.clear()
        # Let Wine notice that the processes are gone before the next test starts.
        wait_for("all pet windows to close", lambda: not pet_windows(), timeout=10)


def centre(geometry):
    left, top, width, height = geometry
    return left + width // 2, top + height // 2


def on_pet(geometry):
    """A screen point on a drawn pixel of the pet, as near the window's centre as can be:
    pointer messages reach a layered window only where it is not transparent, and the
    screen behind the pets is black."""
    pixel = screenshot()
    cx, cy = centre(geometry)
    for radius in range(0, 80, 2):
        for dy in range(-radius, radius + 1, 2):
            for dx in (-radius, radius) if abs(dy) != radius else range(-radius, radius + 1, 2):
                if pixel(cx + dx, cy + dy) != (0, 0, 0):
                    return cx + dx, cy + dy
    raise AssertionError(f"nothing drawn near the centre of {geometry}")


def drag_pet(wid, geometry, dx, dy, steps):
    """Drags the pet from a drawn pixel by (dx, dy) in `steps` moves and waits until its
    window has followed the whole drag, not just its first steps. Returns the geometry."""
    x, y = on_pet(geometry)
    xdotool("mousemove", x, y, "mousedown", "1")
    for step in range(1, steps + 1):
        xdotool("mousemove", x + dx * step // steps, y + dy * step // steps)
        time.sleep(0.02)
    xdotool("mouseup", "1")
    moved = (geometry[0] + dx, geometry[1] + dy, geometry[2], geometry[3])
    wait_for("the window to follow the drag", lambda: pet_windows().get(wid) == moved)
    return moved


def read_team(directory):
    with open(Path(directory) / "team.json", encoding="utf-8") as f:
        return json.load(f)


def team_pets(team):
    """The occupied slots of team.json: an array of six, null for an empty slot."""
    assert isinstance(team, list) and len(team) == 6, team
    return [p for p in team if p is not None]


# Where gather() lines pets of Size 176 up on a 1280 x 800 work area: the main pet
# rightmost, 22 pixels from the right edge and none from the bottom, each next one 14
# pixels to its left. The window of a pet of Size 176 is 300 x 304 (the image is 264,
# room for the bubble: 176 + 128), centred on the pet's square.
def gathered(n):
    out, x = [], SCREEN_W - 22
    for _ in range(n):
        left, top = x - 176, SCREEN_H - 176
        out.append((left - (300 - 176) // 2, top - (304 - 176) // 2, 300, 304))
        x -= 176 + 14
    return out


# ---- The tests -----------------------------------------------------------------------


class Suite:
    def __init__(self, windows_build, linux_build, shots):
        self.exe = windows_build / "ToviLite.exe"
        self.shell_test = windows_build / "shell_test.exe"
        self.native_preview = linux_build / "tests" / "e2e" / "native_preview"
        self.shots = shots
        self.scratch = Path(tempfile.mkdtemp(prefix="tovi-e2e-"))

    def data_dir(self, name):
        d = self.scratch / name
        d.mkdir()
        return d

    def bench(self, n, name):
        d = self.data_dir(name)
        return Program(self.exe, "--bench", n, winpath(d)), d

    # -- windows and placement

    def test_bench_three_windows_lined_up(self):
        program, _ = self.bench(3, "bench3")
        windows = wait_for("three pet windows", lambda: len(pet_windows()) == 3 and pet_windows())
        assert sorted(windows.values()) == sorted(gathered(3)), windows
        assert program.alive()

    def test_bench_counts(self):
        for n, expected in (("0", 1), ("x", 1), ("9", 6)):
            program, _ = self.bench(n, f"bench-{n}")
            windows = wait_for(f"{expected} pet windows",
                               lambda: len(pet_windows()) == expected and pet_windows())
            # Every pet's first frame comes in the same tick: once the main pet is on the
            # screen, any other window would be too.
            main = max(windows.values())
            wait_for("the main pet to be drawn",
                     lambda: lit_pixels(screenshot(), main[0] + 100, main[1] + 100, 100, 100))
            assert len(pet_windows()) == expected, (n, pet_windows())
            program.stop()
            wait_for("the windows to close", lambda: not pet_windows())
            if n == "0":
                assert list(windows.values()) == gathered(1)

    # -- the program file

    def test_exe_needs_only_system_dlls(self):
        dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(self.exe)],
                              capture_output=True, text=True, check=True).stdout
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.splitlines()
                if "DLL Name:" in line}
        system = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "advapi32.dll",
                  "msvcrt.dll", "ws2_32.dll", "winhttp.dll", "ole32.dll", "bcrypt.dll"}
        assert dlls and dlls <= system, dlls - system
        assert "Subsystem\t\t00000002" in dump or "(Windows GUI)" in dump

    # -- smoke mode and the single-instance lock

    def test_smoke_ends_by_itself_and_writes_no_roster(self):
        d = self.data_dir("smoke")
        program = Program(self.exe, "--smoke", 3, winpath(d))
        windows = wait_for("three pet windows", lambda: len(pet_windows()) == 3 and pet_windows())
        # The greeting is showing in the main pet's bubble: white above the rightmost pet.
        left, top, width, _ = max(windows.values())
        wait_for("the greeting",
                 lambda: white_pixels(screenshot(), left + 60, top + 20, width - 120, 25) > 200,
                 timeout=1.2)
        screenshot(self.shots / "smoke-greeting.png")
        status = program.wait(timeout=10)
        elapsed = time.monotonic() - program.started
        assert status == 0, status
        assert 1.5 <= elapsed < 15, elapsed
        assert not (d / "team.json").exists()
        assert not any(d.iterdir()), list(d.iterdir())

    def normal_data_dir(self):
        appdata = subprocess.run(["wine", "cmd", "/c", "echo %AppData%"], capture_output=True,
                                 text=True).stdout.strip()
        unix = subprocess.run(["winepath", "-u", appdata], capture_output=True,
                              text=True).stdout.strip()
        return Path(unix) / "TovimereLite"

    def test_second_instance_ends_at_once(self):
        first = Program(self.exe)
        windows = wait_for("the main pet's window", lambda: len(pet_windows()) == 1 and pet_windows())
        second = Program(self.exe)
        assert second.wait(timeout=10) == 0
        assert first.alive()
        assert pet_windows().keys() == windows.keys()
        # Bench and smoke runs are not blocked by a normal instance.
        d = self.data_dir("beside-normal")
        smoke = Program(self.exe, "--smoke", 2, winpath(d))
        wait_for("the smoke run's windows", lambda: len(pet_windows()) == 3)
        assert smoke.wait(timeout=10) == 0
        assert first.alive()
        first.stop()

    # -- pointer input

    def bench_one(self, name):
        program, d = self.bench(1, name)
        windows = wait_for("the pet window", lambda: len(pet_windows()) == 1 and pet_windows())
        wid, geometry = next(iter(windows.items()))
        # Let the first frames reach the screen.
        wait_for("the pet to be drawn",
                 lambda: lit_pixels(screenshot(), geometry[0] + 100, geometry[1] + 100, 100, 100))
        return program, wid, geometry

    def test_click_shows_the_bubble(self):
        needs(*NEEDS_RENDERER)
        program, wid, geometry = self.bench_one("click")
        left, top, width, _ = geometry
        bubble = (left + 40, top + 20, width - 80, 25)
        before = white_pixels(screenshot(), *bubble)
        x, y = on_pet(geometry)
        xdotool("mousemove", x, y, "click", "1")
        wait_for("the bubble", lambda: white_pixels(screenshot(), *bubble) > before + 200)
        screenshot(self.shots / "click-bubble.png")
        assert program.alive()

    def test_drag_moves_the_window(self):
        needs(*NEEDS_RENDERER)
        program, wid, geometry = self.bench_one("drag")
        drag_pet(wid, geometry, -300, -200, steps=10)
        assert program.alive()

    def test_wheel_grows_the_pet(self):
        needs(*NEEDS_RENDERER)
        program, wid, geometry = self.bench_one("wheel")
        x, y = on_pet(geometry)
        xdotool("mousemove", x, y, "click", "4")
        # Size 176 + 12 = 188: the window grows to 188 + 128 pixels high.
        wait_for("a taller window", lambda: pet_windows().get(wid, (0, 0, 0, 0))[3] == 316)
        xdotool("click", "5")
        wait_for("the window back at 304", lambda: pet_windows().get(wid, (0, 0, 0, 0))[3] == 304)

    # -- the context menu

    def open_menu(self, geometry):
        x, y = on_pet(geometry)
        before = all_windows()
        xdotool("mousemove", x, y, "click", "3")
        return wait_for("the popup menu", lambda: all_windows() - before - set(pet_windows()))

    def test_menu_removes_a_pet(self):
        needs(*NEEDS_RENDERER)
        program, _ = self.bench(2, "menu-remove")
        windows = wait_for("two pet windows", lambda: len(pet_windows()) == 2 and pet_windows())
        # The pet in slot 1 stands left of the main pet.
        wid, geometry = min(windows.items(), key=lambda kv: kv[1][0])
        wait_for("the pet to be drawn",
                 lambda: lit_pixels(screenshot(), geometry[0] + 100, geometry[1] + 100, 100, 100))
        self.open_menu(geometry)
        screenshot(self.shots / "menu-open.png")
        # Items: "添加爬宠 · 2 / 6", "多宠物配置", "移除这只爬宠", ...
        xdotool("key", "--delay", "60", "Down", "Down", "Down", "Return")
        wait_for("the removed pet's window to go", lambda: wid not in pet_windows())
        assert len(pet_windows()) == 1
        assert program.alive()

    def test_menu_quit_saves_the_last_positions(self):
        needs(*NEEDS_RENDERER)
        d = self.normal_data_dir()
        shutil.rmtree(d, ignore_errors=True)
        # The main pet does not patrol, so only the drag moves it, however slow the start.
        d.mkdir(parents=True)
        pet = {"ID": "toast", "X": 1040, "Y": 624, "Size": 176, "Walk": False, "Voice": True, "Top": True}
        (d / "team.json").write_text(json.dumps([pet]), encoding="utf-8")
        program = Program(self.exe)
        windows = wait_for("the main pet's window", lambda: len(pet_windows()) == 1 and pet_windows())
        wid, geometry = next(iter(windows.items()))
        wait_for("the pet to be drawn",
                 lambda: lit_pixels(screenshot(), geometry[0] + 100, geometry[1] + 100, 100, 100))
        moved = drag_pet(wid, geometry, -200, -150, steps=5)
        self.open_menu(moved)
        # "退出绒绒湾" is the last item: Up from nothing selected wraps to it.
        xdotool("key", "--delay", "60", "Up", "Return")
        assert program.wait(timeout=10) == 0
        pets = team_pets(read_team(d))
        assert len(pets) == 1, pets
        size, x_saved, y_saved = pets[0]["Size"], pets[0]["X"], pets[0]["Y"]
        # The window is centred on the pet's square.
        assert moved[0] + (moved[2] - size) // 2 == x_saved, (moved, x_saved)
        assert moved[1] + (moved[3] - size) // 2 == y_saved, (moved, y_saved)

    # -- preview

    def test_preview_matches_the_native_build(self):
        needs(*NEEDS_SNAPSHOT)
        wine_out, native_out = self.data_dir("preview-wine"), self.data_dir("preview-native")
        program = Program(self.exe, "--preview", winpath(wine_out))
        assert program.wait(timeout=120) == 0
        subprocess.run([str(self.native_preview), "--preview", str(native_out)], check=True,
                       timeout=120)
        names = [f"{i}{j}.png" for i in range(3) for j in range(9)]
        assert sorted(p.name for p in wine_out.iterdir()) == sorted(names)
        assert sorted(p.name for p in native_out.iterdir()) == sorted(names)
        for name in names:
            assert (wine_out / name).read_bytes() == (native_out / name).read_bytes(), name


# ---- The runner ----------------------------------------------------------------------


def run_shell_tests(exe, scratch):
    """Runs shell_test.exe and returns (passed, failed, failure names)."""
    report = scratch / "shell_test.xml"
    proc = subprocess.run(["wine", str(exe), f"--gtest_output=xml:{winpath(report)}"],
                          capture_output=True, text=True, timeout=300)
    if not report.exists():
        sys.stdout.write(proc.stdout + proc.stderr)
        return 0, 1, ["shell_test.exe (no report, status %d)" % proc.returncode]
    passed, failures = 0, []
    for case in ET.parse(report).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        if case.find("failure") is not None:
            failures.append(name)
        elif case.get("result", "completed") == "completed" and case.get("status") != "notrun":
            passed += 1
    if failures or proc.returncode != 0:
        sys.stdout.write(proc.stdout)
    if proc.returncode != 0 and not failures:
        failures.append("shell_test.exe (status %d)" % proc.returncode)
    return passed, len(failures), failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", type=Path, default=REPO / "build" / "windows")
    parser.add_argument("--linux", type=Path, default=REPO / "build" / "linux")
    parser.add_argument("--shots", type=Path, default=None,
                        help="where to keep the screenshots (default: a temporary folder)")
    parser.add_argument("-k", dest="only", default="", help="run only tests with this in the name")
    args = parser.parse_args()

    scratch = Path(tempfile.mkdtemp(prefix="tovi-wine-"))
    shots = args.shots or scratch / "shots"
    shots.mkdir(parents=True, exist_ok=True)
    suite = Suite(args.windows, args.linux, shots)
    passed = failed = skipped = 0
    failures = []

    if not args.only or args.only == "shell":
        print("-- shell tests (shell_test.exe)", flush=True)
        p, f, names = run_shell_tests(suite.shell_test, scratch)
        passed, failed = passed + p, failed + f
        failures += names
        print(f"   {p} passed, {f} failed", flush=True)

    print("-- end-to-end tests (ToviLite.exe)", flush=True)
    for name in sorted(n for n in dir(Suite) if n.startswith("test_")):
        if args.only and args.only not in name:
            continue
        began = time.monotonic()
        try:
            getattr(suite, name)()
            outcome = "ok"
            passed += 1
        except Skip as why:
            outcome = f"skipped: {why}"
            skipped += 1
        except Exception:
            outcome = "FAILED\n" + traceback.format_exc()
            failed += 1
            failures.append(name)
            screenshot(shots / f"{name}.png")
        finally:
            try:
                Program.stop_all()
            except AssertionError as e:
                print(f"   cleanup after {name}: {e}")
        print(f"   {name} ({time.monotonic() - began:.1f} s): {outcome}", flush=True)

    shutil.rmtree(suite.scratch, ignore_errors=True)
    if failures:
        print("failed: " + ", ".join(failures))
        print(f"screenshots in {shots}")
    else:
        shutil.rmtree(scratch, ignore_errors=True)  # kept only to look into failures
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
