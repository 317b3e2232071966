#!/usr/bin/env python3
"""The Wine tests: the shell tests (shell_test.exe) and the end-to-end tests, which start
the real ToviLite.exe with data directories of their own and look at what a user would
see: windows, their places, pixels on the screen, files written.

Runs inside an environment made by scripts/test-wine: DISPLAY is a virtual screen of
1280 x 800 without a window manager (so the work area is the whole screen), WINEPREFIX a
fresh prefix. The tests that look at translucent pixels run a compositing manager
(xcompmgr) for their duration, as a user's desktop has one; without it the X server
shows a layered window's premultiplied colour unblended. Ends with the line
"N passed, N failed, N skipped" and a non-zero status when anything failed.
"""

import argparse
import contextlib
import ctypes
import ctypes.util
import hashlib
import io
import json
import os
import shlex
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import traceback
import urllib.request
import xml.etree.ElementTree as ET
import zipfile
from pathlib import Path

import testbed

TITLE = "绒绒湾 · 轻量版"
# The desktop of the README's picture, and the part of the screen the picture shows.
WALLPAPER = "9fc9ea-f6e0ea"
PICTURE_CROP = "960x400+320+400"
SCREEN_W, SCREEN_H = 1280, 800
REPO = Path(__file__).resolve().parents[2]


class Skip(Exception):
    pass


# ---- Helpers -----------------------------------------------------------------------


def wine_path(flag, path):
    """winepath's answer for `path`. winepath starts a wine process of its own, and once it
    failed in a test run, right after the programs of the test before had been stopped;
    so after a failure it is asked twice more before the test fails on it."""
    for _ in range(3):
        run = subprocess.run(["winepath", flag, str(path)], capture_output=True, text=True)
        if run.returncode == 0 and run.stdout.strip():
            return run.stdout.strip()
        time.sleep(0.5)
    raise AssertionError(f"winepath {flag} {path} failed: {run.stderr.strip()}")


def winpath(path):
    return wine_path("-w", path)


def wait_for(what, condition, timeout=60.0, every=0.05):
    """Polls `condition` until it returns something truthy; fails after `timeout`. The
    default is long: on a busy machine Wine can take tens of seconds to show a window,
    and a wait that ends in time costs nothing more."""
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
    boxes = {wid: window_geometry(wid) for wid in found}
    return {wid: box for wid, box in boxes.items() if box}


def window_geometry(wid):
    shell = xdotool("getwindowgeometry", "--shell", wid).stdout
    values = dict(line.split("=", 1) for line in shell.split() if "=" in line)
    if {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    return None


def boxes_of(windows):
    """(window, (left, top, width, height)) of those windows whose place is known."""
    for wid in windows:
        box = window_geometry(wid)
        if box:
            yield wid, box


def highlighted(menu):
    """Whether any window of an open menu shows a selected item (the blue highlight)."""
    shot = screenshot()
    for _, (left, top, width, height) in boxes_of(menu):
        for y in range(max(top, 0), min(top + height, SCREEN_H), 2):
            for x in range(max(left, 0), min(left + width, SCREEN_W), 8):
                r, g, b = shot(x, y)
                if b > 220 and r < 90 and 120 < g < 180:
                    return True
    return False


def drawn_menus(windows):
    """Those of the windows that show a menu: a new window can be listed a moment before
    it is drawn, and a busy machine makes that moment longer. A drawn menu shows its
    light background in the margin left of the items' check marks."""
    if not windows:
        return set()
    shot = screenshot()
    drawn = set()
    for wid, (left, top, width, height) in boxes_of(windows):
        x = min(max(left + 3, 0), SCREEN_W - 1)
        light = sum(sum(shot(x, min(max(top + height * k // 5, 0), SCREEN_H - 1))) > 600
                    for k in range(1, 5))
        if light >= 3:
            drawn.add(wid)
    return drawn


def menu_keys(menu, first, *rest, delay=60):
    """Sends keys to a menu that has just opened. Under Wine a menu can be on the screen
    a moment before its loop takes keys, and a key sent then is lost, not queued: the
    first key is sent again until an item shows as selected, then the rest follow.
    Without a window manager nothing may hold the X keyboard focus once a pet's window
    has been made anew (a change of species does that): the menu is then given the
    focus before the key is sent again."""
    for attempt in range(4):
        if attempt:
            xdotool("windowfocus", sorted(menu)[0])
        xdotool("key", first)
        try:
            wait_for("a selected menu item", lambda: highlighted(menu), timeout=3)
            break
        except AssertionError:
            continue
    else:
        raise AssertionError("the menu took no keys")
    if rest:
        xdotool("key", "--delay", delay, *rest)


PLAIN_TITLE = "plain window"


def plain_windows():
    return xdotool("search", "--onlyvisible", "--name", PLAIN_TITLE).stdout.split()


def all_windows():
    return set(xdotool("search", "--onlyvisible", "--name", "").stdout.split())


def shows_pixels(wid):
    """Whether the window can be seen: Wine now and then maps an input-only window over
    the whole screen for a moment (while it confines the pointer), which shows nothing."""
    info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
    return "Class: InputOutput" in info


def popups(before):
    """The windows that can show a menu and were not on the screen in `before`."""
    return {wid for wid in all_windows() - before - set(pet_windows()) if shows_pixels(wid)}


def rgb_of(hex_colour):
    """(r, g, b) of an RRGGBB colour."""
    return tuple(int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))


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


def changed_pixels(before, after, left, top, width, height):
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
               if before(x, y) != after(x, y))


def warm_pixels(pixel, left, top, width, height):
    """Pixels of toast's orange coat: far more red than blue."""
    return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
               if pixel(x, y)[0] - pixel(x, y)[2] > 120)


def tinted_pixels(pixel, left, top, width, height, backdrop):
    """Pixels that mix the pet with a magenta backdrop: strongly magenta, yet not the
    backdrop itself. Neither the pets' own colours nor unblended translucent pixels
    (premultiplied, so darker than the pet) come near magenta."""
    def mixed(c):
        return c != backdrop and c[0] - c[1] > 80 and c[2] - c[1] > 80
    return sum(1 for y in range(top, top + height) for x in range(left, left + width)
               if mixed(pixel(x, y)))


def stacking():
    """The top-level X windows from front to back (no window manager reparents them)."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                          check=True).stdout
    return [int(line.split()[0], 16) for line in tree.splitlines()
            if line.strip().startswith("0x")]


def in_front(upper, lower):
    order = stacking()
    return order.index(int(upper)) < order.index(int(lower))


def read_lines(path):
    try:
        return Path(path).read_text().split()
    except FileNotFoundError:
        return []


def compositor_running():
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display, "cannot open the display"
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, b"_NET_WM_CM_S0", 0)) != 0
    finally:
        x11.XCloseDisplay(display)


@contextlib.contextmanager
def compositing():
    """xcompmgr on the virtual screen for the duration of the block, for windows
    opened inside it."""
    manager = subprocess.Popen(["xcompmgr"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for("the compositing manager", lambda: manager.poll() is None and compositor_running())
        yield
    finally:
        Program.stop_all()  # the windows go before the compositing does
        manager.terminate()
        manager.wait(timeout=10)


def square_of(geometry, size):
    """The pet's square of side `size` in the middle of its window."""
    left, top, width, height = geometry
    return left + (width - size) // 2, top + (height - size) // 2, size, size


def bubble_of(geometry):
    """Where the bubble above a pet shows white: the band 20 to 45 pixels into its window."""
    left, top, width, _ = geometry
    return left + 40, top + 20, width - 80, 25


def hold_pet(wid, geometry, dx, dy, steps, backdrop=None):
    """Presses on a drawn pixel of the pet and carries it by (dx, dy) in `steps` moves
    without letting go; returns the window's place. The caller releases; on a failure
    the button is released here, so that no later test starts with it down.

    Each move waits until the window has followed it: a move that arrives while Wine
    is still moving the window can be placed against the window's old position, and
    the pet would stop one step short."""
    x, y = on_pet(geometry, backdrop)
    xdotool("mousemove", x, y, "mousedown", "1")
    try:
        for step in range(1, steps + 1):
            sx, sy = dx * step // steps, dy * step // steps
            xdotool("mousemove", x + sx, y + sy)
            at = (geometry[0] + sx, geometry[1] + sy, geometry[2], geometry[3])
            # The first few pixels are within the press's dead zone.
            if sx * sx + sy * sy > 16:
                wait_for("the window to follow the pointer", lambda: pet_windows().get(wid) == at)
    except BaseException:
        xdotool("mouseup", "1")
        raise
    return at


def carry_pet_to(wid, target, steps, backdrop=None):
    """hold_pet from wherever the window is to the place `target` (left, top), without
    letting go. Under Wine a press now and then does not take hold, more often on a busy
    machine: such a press is tried again, twice at most."""
    for attempt in range(3):
        now_at = pet_windows()[wid]
        try:
            return hold_pet(wid, now_at, target[0] - now_at[0], target[1] - now_at[1],
                            steps=steps, backdrop=backdrop)
        except AssertionError:
            if attempt == 2:
                raise


def pet(species, suit=0, size=176, top=True):
    """A team.json entry; the program fills in the rest."""
    return {"ID": species, "Suit": suit, "Size": size, "Top": top, "Voice": True}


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
        wait_for("all windows to close", lambda: not pet_windows() and not plain_windows(),
                 timeout=10)


def centre(geometry):
    left, top, width, height = geometry
    return left + width // 2, top + height // 2


def on_pet(geometry, backdrop=None):
    """A screen point on a drawn pixel of the pet, as near the window's centre as can be:
    pointer messages reach a layered window only where it is not transparent. Drawn
    pixels are those that differ from `backdrop`, a screenshot without the pets, or
    else from black, the bare screen."""
    pixel = screenshot()
    cx, cy = centre(geometry)
    behind = backdrop or (lambda x, y: (0, 0, 0))
    for radius in range(0, 80, 2):
        for dy in range(-radius, radius + 1, 2):
            for dx in (-radius, radius) if abs(dy) != radius else range(-radius, radius + 1, 2):
                if pixel(cx + dx, cy + dy) != behind(cx + dx, cy + dy):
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


# ---- The test bed (scripts/testbed) ------------------------------------------------


def needs_testbed():
    if not os.environ.get("TOVI_TESTBED_ORIGIN"):
        raise Skip("runs only inside scripts/testbed")


def hook(path, body=None):
    """Calls the test bed's service on its origin (a test hook, or the API without a
    token): POST with a JSON body, else GET. Returns the JSON reply."""
    context = ssl.create_default_context(cafile=os.environ["TOVI_TESTBED_CA"])
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(os.environ["TOVI_TESTBED_ORIGIN"] + path, data=data,
                                     method="POST" if data is not None else "GET",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, context=context, timeout=10) as reply:
        return json.loads(reply.read() or b"{}")


def requested(path):
    """How many requests for `path` the service has received since the last reset."""
    return sum(1 for r in hook("/test/log")["Requests"] if r["Path"] == path)


def admin(*args):
    """Runs the service's admin command line on the test bed's database."""
    command = shlex.split(os.environ["TOVI_TESTBED_ADMIN"]) + [str(a) for a in args]
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def signing_key():
    """The private half of the key that the windows-testbed build trusts."""
    return subprocess.run(["bash", str(REPO / "scripts" / "test-update-key"), "--private"],
                          capture_output=True, text=True, check=True).stdout.strip()


def zip_bytes(note):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("ToviLite.exe", "stand-in for a build: " + note)
    return out.getvalue()


def blue_pixels(pixel, geometry):
    """Pixels of the window whose blue clearly leads: none on the built-in toast, most
    of its coat once a blue pack is worn."""
    left, top, width, height = geometry
    count = 0
    for y in range(max(top, 0), min(top + height, SCREEN_H), 2):
        for x in range(max(left, 0), min(left + width, SCREEN_W), 2):
            r, g, b = pixel(x, y)
            count += b > r + 60 and b > g + 60
    return count


def bubble_width(pixel, geometry):
    """The width of the white bubble above the pet, 0 when there is none."""
    left, top, width, _ = geometry
    xs = [x for y in range(top + 20, top + 45, 3) for x in range(left, left + width)
          if pixel(x, y) == (255, 255, 255)]
    return max(xs) - min(xs) + 1 if len(xs) > 40 else 0


# A pack that dresses toast in blue and keeps the other pets' built-in colours.
BLUE_PACK = {"Version": 1, "Pets": [
    {"ID": "toast", "Coat": 0x2050F0, "Accent": 0x35BAA0, "Tilt": 0.095, "Waving": 0.15,
     "Ear": 0.042},
    {"ID": "mochi", "Coat": 0xFFEEE0, "Accent": 0xAC91F2, "Tilt": -0.09, "Waving": 0.11,
     "Ear": 0.092},
    {"ID": "mint", "Coat": 0x8A9EAB, "Accent": 0xFF7157, "Tilt": 0.045, "Waving": 0.18,
     "Ear": 0.038},
]}
ARCHIVE = "/downloads/ToviLite-windows-amd64-{}.zip"
MANIFEST = "/downloads/lite-windows-amd64.json"


# ---- The tests -----------------------------------------------------------------------


class Suite:
    def __init__(self, windows_build, linux_build, testbed_build, shots, picture=None):
        self.exe = windows_build / "ToviLite.exe"
        self.testbed_exe = testbed_build / "ToviLite.exe"
        self.plain_window_exe = windows_build / "plain_window.exe"
        self.shell_test = windows_build / "shell_test.exe"
        self.native_preview = linux_build / "tests" / "e2e" / "native_preview"
        self.shots = shots
        self.picture = picture
        self.scratch = Path(tempfile.mkdtemp(prefix="tovi-e2e-"))

    def data_dir(self, name):
        d = self.scratch / name
        d.mkdir()
        return d

    def bench(self, n, name, team=None):
        """A bench run of n pets; `team` (a list of pets) becomes its team.json first."""
        d = self.data_dir(name)
        if team is not None:
            (d / "team.json").write_text(json.dumps(team, ensure_ascii=False), encoding="utf-8")
        return Program(self.exe, "--bench", n, winpath(d)), d

    def plain_window(self, rect, colour, log=None):
        """An ordinary window at rect (left, top, width, height), made active; with `log`,
        it notes there each time it becomes active or inactive. Returns its X window."""
        before = set(plain_windows())
        Program(self.plain_window_exe, *rect, colour, winpath(log or self.scratch / "unused.log"))
        (wid,) = wait_for("the plain window", lambda: set(plain_windows()) - before)
        # A window is listed before it is painted, and a screenshot taken as the backdrop
        # then would be compared with a finished one: wait for its first and last rows.
        left, top, width, height = rect
        upper, _, lower = colour.partition("-")
        x = left + width // 2

        def painted():
            shot = screenshot()
            return shot(x, top) == rgb_of(upper) and shot(x, top + height - 1) == rgb_of(lower or upper)

        wait_for("the plain window to be painted", painted)
        if log:
            wait_for("the plain window to be active", lambda: read_lines(log) == ["active"])
        return wid

    def drawn(self, count, team=None, name="pets"):
        """Starts a bench run of `count` pets and waits until each is on the screen.
        Returns the program and the windows from right (slot 0) to left."""
        before = screenshot()
        # The bench adds n - 1 pets to those of the team.
        program, _ = self.bench(count - len(team or [None]) + 1, name, team)
        windows = wait_for(f"{count} pet windows",
                           lambda: len(pet_windows()) == count and pet_windows())
        ordered = sorted(windows.items(), key=lambda kv: -kv[1][0])
        for _, g in ordered:
            wait_for("the pet to be drawn",
                     lambda: changed_pixels(before, screenshot(), *square_of(g, 96)) > 200)
        return program, ordered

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
        return Path(wine_path("-u", appdata)) / "TovimereLite"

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

    def open_menu(self, geometry, point=None):
        """Right-clicks the pet (at `point` when given) and waits for its menu. Then the
        pointer leaves for a corner of the screen: the menu opens at the pointer, and
        a pointer resting on an item would select it in the middle of the keys a test
        sends."""
        x, y = point or on_pet(geometry)
        before = all_windows()
        xdotool("mousemove", x, y, "click", "3")
        menu = wait_for("the popup menu", lambda: drawn_menus(popups(before)))
        xdotool("mousemove", 1, 1)
        return menu

    def test_menu_removes_a_pet(self):
        needs(*NEEDS_RENDERER)
        program, _ = self.bench(2, "menu-remove")
        windows = wait_for("two pet windows", lambda: len(pet_windows()) == 2 and pet_windows())
        # The pet in slot 1 stands left of the main pet.
        wid, geometry = min(windows.items(), key=lambda kv: kv[1][0])
        wait_for("the pet to be drawn",
                 lambda: lit_pixels(screenshot(), geometry[0] + 100, geometry[1] + 100, 100, 100))
        menu = self.open_menu(geometry)
        screenshot(self.shots / "menu-open.png")
        # Items: "添加爬宠 · 2 / 6", "多宠物配置", "移除这只爬宠", ...
        menu_keys(menu, "Down", "Down", "Down", "Return")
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
        # The release saves the move; the old place is then put back behind the
        # program's back, which it never reads again while running, so that only a save
        # made when quitting can bring the move back. The periodic save (every 30 s)
        # could too, but the file is put back with the menu open, a moment before the
        # pick: the check then seldom misses a quit that saves nothing, and never
        # fails one that saves.
        wait_for("the drag to be saved", lambda: read_team(d)[0]["X"] != pet["X"])
        menu = self.open_menu(moved)
        (d / "team.json").write_text(json.dumps([pet]), encoding="utf-8")
        # "退出绒绒湾" is the last item: Up from nothing selected wraps to it.
        menu_keys(menu, "Up", "Return")
        assert program.wait(timeout=10) == 0
        pets = team_pets(read_team(d))
        assert len(pets) == 1, pets
        size, x_saved, y_saved = pets[0]["Size"], pets[0]["X"], pets[0]["Y"]
        # The window is centred on the pet's square.
        assert moved[0] + (moved[2] - size) // 2 == x_saved, (moved, x_saved)
        assert moved[1] + (moved[3] - size) // 2 == y_saved, (moved, y_saved)


    # -- the tuning pack and the update check (test bed)

    def start_connected(self, fresh):
        """Starts the test-bed build in the normal mode and waits for its drawn main pet;
        `fresh` empties the data directory first. Returns (program, geometry, data dir)."""
        d = self.normal_data_dir()
        if fresh:
            shutil.rmtree(d, ignore_errors=True)
        # Right after a stop, Wine may not yet have released the single-instance lock of
        # the killed run: the new run then ends at once, as a second instance does, and
        # is started again.
        for _ in range(5):
            program = Program(self.testbed_exe)
            windows = wait_for("the main pet's window or the end of the run",
                               lambda: (len(pet_windows()) == 1 and pet_windows())
                               or not program.alive())
            if program.alive():
                break
            time.sleep(0.5)
        assert program.alive(), "the program did not start"
        geometry = next(iter(windows.values()))
        wait_for("the pet to be drawn",
                 lambda: lit_pixels(screenshot(), geometry[0] + 100, geometry[1] + 100, 100, 100))
        return program, geometry, d

    def test_pack_recolours_the_pets_and_survives_a_restart(self):
        needs_testbed()
        needs(*NEEDS_RENDERER)
        hook("/test/reset", {})
        hook("/test/script", {"path": "/api/catalog", "status": 404, "count": 1})
        program, geometry, d = self.start_connected(fresh=True)
        wait_for("the catalogue request", lambda: requested("/api/catalog"))
        before = blue_pixels(screenshot(self.shots / "pack-before.png"), geometry)
        program.stop()
        wait_for("the window to close", lambda: not pet_windows())

        pack = json.dumps(BLUE_PACK, indent=1)
        pack_file = self.scratch / "blue-pack.json"
        pack_file.write_text(pack)
        admin("pack", pack_file)
        program, geometry, d = self.start_connected(fresh=False)
        wait_for("the pack saved as model.json",
                 lambda: (d / "model.json").exists() and (d / "model.json").read_text() == pack)
        after = wait_for("a blue toast", lambda: (
            n := blue_pixels(screenshot(), geometry)) > before + 300 and n)
        screenshot(self.shots / "pack-after.png")
        assert before < 50, before
        program.stop()
        wait_for("the window to close", lambda: not pet_windows())

        # Without the service the saved pack is worn from the start.
        hook("/test/reset", {})
        hook("/test/script", {"path": "/api/catalog", "status": 503, "count": 100})
        program, geometry, d = self.start_connected(fresh=False)
        offline = blue_pixels(screenshot(self.shots / "pack-offline.png"), geometry)
        assert offline > max(before + 300, after // 2), (offline, before, after)
        wait_for("the refused catalogue request", lambda: requested("/api/catalog"))
        assert (d / "model.json").read_text() == pack

    def test_a_bad_pack_changes_nothing(self):
        needs_testbed()
        needs(*NEEDS_RENDERER)
        d = self.normal_data_dir()
        shutil.rmtree(d, ignore_errors=True)
        d.mkdir(parents=True)
        saved = json.dumps(BLUE_PACK)
        (d / "model.json").write_text(saved)
        pack_file = self.scratch / "published-pack.json"
        pack_file.write_text(json.dumps(BLUE_PACK))
        admin("pack", pack_file)
        link = hook("/api/catalog")["Assets"]["Models"]
        host, path = link[len("https://"):].split("/", 1)
        path = "/" + path
        bad_value = dict(BLUE_PACK, Pets=[dict(BLUE_PACK["Pets"][0], Waving=0.33)] +
                         BLUE_PACK["Pets"][1:])
        for what, body in (("24001 bytes", json.dumps(BLUE_PACK).ljust(24001)),
                           ("a bad value", json.dumps(bad_value))):
            hook("/test/reset", {})
            hook("/test/script", {"path": path, "host": host, "status": 200, "body": body})
            program, geometry, _ = self.start_connected(fresh=False)
            wait_for(f"the download of the pack of {what}", lambda: requested(path))
            time.sleep(1)  # the install step would run at the next tick
            assert (d / "model.json").read_text() == saved, what
            assert blue_pixels(screenshot(), geometry) > 300, what
            assert sorted(p.name for p in d.iterdir() if p.name.startswith(".tmp-")) == [], what
            program.stop()
            wait_for("the window to close", lambda: not pet_windows())

    def check_from_menu(self, geometry):
        """Chooses the update check in the main pet's menu; returns the pet's window as it
        is now (a patrolling pet moves on between checks)."""
        geometry = next(iter(pet_windows().values()), geometry)
        menu = self.open_menu(geometry)
        # "检查更新 · 轻量版 1.0" is the item before the last: Up from nothing selected
        # wraps to "退出绒绒湾", a second Up reaches it.
        menu_keys(menu, "Up", "Up", "Return")
        return geometry

    def start_before_any_release(self):
        """Starts the test-bed build with a fresh data directory while the download area
        has no manifest, and waits until its automatic check has found none."""
        needs_testbed()
        needs(*NEEDS_RENDERER)
        hook("/test/reset", {})
        hook("/test/script", {"path": MANIFEST, "status": 404, "count": 1})
        started = self.start_connected(fresh=True)
        # A build without an update key fetches nothing.
        wait_for("the automatic check (is the windows-testbed build configured with "
                 "TOVI_TEST_UPDATE_KEY from scripts/test-update-key?)",
                 lambda: requested(MANIFEST))
        return started

    def test_a_signed_release_is_downloaded_verified_and_shown(self):
        program, geometry, d = self.start_before_any_release()

        archive = zip_bytes("build 2")
        archive_file = self.scratch / "build-2.zip"
        archive_file.write_bytes(archive)
        admin("release", archive_file, "--build", 2, "--key", signing_key())
        geometry = self.check_from_menu(geometry)
        target = d / "ToviLite-windows-amd64-2.zip"
        wait_for("the archive in the data directory",
                 lambda: target.exists() and target.read_bytes() == archive)
        menu_width = wait_for("the report", lambda: bubble_width(screenshot(), geometry))
        screenshot(self.shots / "update-menu.png")
        assert requested(ARCHIVE.format(2)) == 1
        program.stop()
        wait_for("the window to close", lambda: not pet_windows())

        # At the next start the automatic check finds the archive by its hash.
        hook("/test/reset", {})
        program, geometry, d = self.start_connected(fresh=False)
        wait_for("the automatic check", lambda: requested(MANIFEST))
        ready_width = wait_for("the report", lambda: bubble_width(screenshot(), geometry))
        screenshot(self.shots / "update-ready.png")
        # "更新就绪，点检查更新安装" has twelve characters, "请解压并替换旧版" eight.
        assert ready_width > menu_width + 30, (ready_width, menu_width)
        assert requested(ARCHIVE.format(2)) == 0
        assert target.read_bytes() == archive

    def test_a_release_signed_with_another_key_is_refused(self):
        program, geometry, d = self.start_before_any_release()
        other_key = self.scratch / "other-signing-key.pem"
        admin("keygen", "--out", other_key)
        archive_file = self.scratch / "build-3.zip"
        archive_file.write_bytes(zip_bytes("build 3"))
        admin("release", archive_file, "--build", 3, "--key", other_key)
        hook("/test/reset", {})
        geometry = self.check_from_menu(geometry)
        wait_for("the manifest request", lambda: requested(MANIFEST))
        wait_for("the report", lambda: bubble_width(screenshot(), geometry))
        assert requested(ARCHIVE.format(3)) == 0
        written = [p.name for p in d.iterdir() if p.name.startswith(("ToviLite-", ".tmp-"))]
        assert written == [], written

    def test_an_archive_with_another_hash_is_refused(self):
        program, geometry, d = self.start_before_any_release()
        archive_file = self.scratch / "build-4.zip"
        archive_file.write_bytes(zip_bytes("build 4"))
        admin("release", archive_file, "--build", 4, "--key", signing_key())
        hook("/test/reset", {})
        hook("/test/script", {"path": ARCHIVE.format(4), "status": 200,
                              "body": "PK not the signed archive"})
        geometry = self.check_from_menu(geometry)
        wait_for("the archive request", lambda: requested(ARCHIVE.format(4)))
        wait_for("the report", lambda: bubble_width(screenshot(), geometry))
        written = [p.name for p in d.iterdir() if p.name.startswith(("ToviLite-", ".tmp-"))]
        assert written == [], written

    # -- z-order and focus

    def test_held_pet_is_in_front_of_the_pets_and_leaves_the_focus(self):
        needs(*NEEDS_RENDERER)
        log = self.scratch / "hold-focus.log"
        self.plain_window((40, 40, 400, 300), "3a6ea5", log)  # the window the user works in
        program, ((main, at), (other, beside)) = self.drawn(2, name="hold")
        # The later window starts in front: carry the main pet (toast) over the other.
        assert in_front(other, main)
        carry_pet_to(main, (beside[0], at[1]), steps=10)
        try:
            assert in_front(main, other), stacking()
            left, top, width, height = square_of(beside, 96)
            assert warm_pixels(screenshot(), left, top, width, height) > 300
            screenshot(self.shots / "held-in-front.png")
        finally:
            xdotool("mouseup", "1")
        assert read_lines(log) == ["active"], read_lines(log)
        assert program.alive()

    def test_locate_brings_a_covered_pet_to_the_front(self):
        needs(*NEEDS_RENDERER)
        # The main pet not kept on top, so an ordinary window can cover it.
        program, ((main, at), (other, beside)) = self.drawn(
            2, team=[pet("toast", top=False)], name="locate")
        square = square_of(at, 176)
        # A window over the main pet and the place of its bubble.
        cover = self.plain_window((square[0] - 10, at[1], SCREEN_W - square[0] + 10,
                                   SCREEN_H - at[1]), "3a6ea5")
        wait_for("the pet to be covered", lambda: warm_pixels(screenshot(), *square) == 0)
        assert in_front(cover, main)
        menu = self.open_menu(beside)
        # "多宠物配置", then in its submenu past the three team commands to "定位 1".
        menu_keys(menu, "Down", "Down", "Right", "Down", "Down", "Down", "Return")
        wait_for("the pet in front of the window",
                 lambda: warm_pixels(screenshot(), *square) > 1000)
        wait_for("its bubble", lambda: white_pixels(screenshot(), *bubble_of(at)) > 200)
        assert in_front(main, cover), stacking()
        screenshot(self.shots / "located.png")
        assert program.alive()

    # -- translucency, under a compositing manager

    def test_astronaut_glass_shows_the_desktop(self):
        needs(*NEEDS_RENDERER)
        magenta = (255, 0, 255)
        with compositing():
            self.plain_window((400, 300, SCREEN_W - 400, SCREEN_H - 300), "ff00ff")
            astronaut, plain = pet("mochi", suit=6, size=264), pet("mochi", size=264)
            _, ((_, at), (_, beside)) = self.drawn(2, team=[astronaut, plain], name="glass")
            shot = screenshot(self.shots / "astronaut-glass.png")
            glass = tinted_pixels(shot, *square_of(at, 264), magenta)
            edges = tinted_pixels(shot, *square_of(beside, 264), magenta)
        # The soft edges of both pets mix with the backdrop; the astronaut's helmet, a
        # dome of glass around the head, shows it over a wide area besides.
        assert edges > 100, edges
        assert glass > edges + 3000, (glass, edges)

    # -- the picture of the README

    def test_desktop_picture(self):
        """Pets on a desktop, one of them speaking, the context menu open on another:
        saved as desktop.png with the screenshots, and to --picture when given."""
        needs(*NEEDS_RENDERER)
        with compositing():
            self.plain_window((0, 0, SCREEN_W, SCREEN_H), WALLPAPER)
            wallpaper = screenshot()
            team = [pet("toast", suit=4), pet("mochi", suit=6), pet("mint", suit=5)]
            _, ((main, at), _, (left_pet, left_at)) = self.drawn(3, team=team, name="desktop")
            # The third pet a little apart, with room for the menu at its right.
            target = (left_at[0] - 250, left_at[1] - 110)
            left_at = carry_pet_to(left_pet, target, steps=10, backdrop=wallpaper)
            xdotool("mouseup", "1")
            x, y = on_pet(at, wallpaper)
            xdotool("mousemove", x, y, "click", "1")
            wait_for("the bubble", lambda: white_pixels(screenshot(), *bubble_of(at)) > 200)
            time.sleep(0.9)  # the jump that goes with the line ends, for a calm picture
            # Right-click near the pet's right edge, so that the menu leaves it in view.
            x, y = centre(left_at)
            now = screenshot()
            while now(x + 1, y) != wallpaper(x + 1, y):
                x += 1
            before = all_windows()
            menu = self.open_menu(left_at, (x - 8, y))
            # "换服装" and its submenu of outfits.
            menu_keys(menu, "Down", *["Down"] * 4, "Right")
            wait_for("the submenu", lambda: len(drawn_menus(popups(before))) > 1)
            shot = self.shots / "desktop.png"
            screenshot(shot)
            if self.picture:
                subprocess.run(["convert", str(shot), "-crop", PICTURE_CROP, "+repage",
                                "-strip", str(self.picture)], check=True)
            xdotool("key", "Escape", "Escape")
    # -- the web account, against the test bed's service

    def signed_in_menu(self, geometry, ups):
        """Opens the main pet's menu and chooses the item `ups` places from its end."""
        menu = self.open_menu(geometry)
        menu_keys(menu, "Up", *["Up"] * (ups - 1), "Return", delay=80)

    def wait_for_sync(self, token, after):
        """Waits for a sync call with this token after `after` requests in the log."""
        return wait_for("a sync with the token", lambda: any(
            testbed.bearer(r) == token for r in testbed.requests("/api/sync")[after:]),
            timeout=20)

    def pair(self, geometry, user, password, opened):
        """Connects the web account from the menu and approves the code in the browser,
        as a user does; returns the token the program then uses."""
        before = len(testbed.requests("/api/sync"))
        seen = opened.read_text(errors="replace") if opened.exists() else ""
        # From the end: 退出绒绒湾, 检查更新 · 轻量版 1.0, 照片定制和宠物社区…, 连接网页账号.
        self.signed_in_menu(geometry, 4)
        link = wait_for("the pairing page to be opened", lambda: [
            line.strip() for line in opened.read_text(errors="replace")[len(seen):].splitlines()
            if "/?pair=" in line] if opened.exists() else None, timeout=20)[0]
        assert link.startswith(testbed.origin() + "/?pair="), link
        code = link.rsplit("=", 1)[1]
        assert len(code) == 10 and all(c in "0123456789abcdefABCDEF" for c in code), code
        testbed.approve(link, user, password)
        syncs = wait_for("the program to use its token", lambda: [
            r for r in testbed.requests("/api/sync")[before:] if testbed.bearer(r)], timeout=20)
        return testbed.bearer(syncs[0])

    def picture_pixels(self, geometry, colour):
        """How many pixels of the window show the sheet's colour (within a few steps)."""
        pixel = screenshot()
        left, top, width, height = geometry
        return sum(1 for y in range(top, top + height, 2) for x in range(left, left + width, 2)
                   if 0 <= x < SCREEN_W and 0 <= y < SCREEN_H and
                   all(abs(a - b) <= 6 for a, b in zip(pixel(x, y), colour)))

    def add_listed_work(self, geometry):
        """Chooses the first listed work in the main pet's add-pet submenu."""
        menu = self.open_menu(geometry)
        # 添加爬宠 -> its submenu: the three species, 复制当前伙伴, then "＋ " and the name.
        menu_keys(menu, "Down", "Right", "Down", "Down", "Down", "Down", "Return", delay=80)

    def start_account_program(self):
        program = Program(self.testbed_exe)
        windows = wait_for("the main pet", lambda: pet_windows() or None)
        main_wid, main = max(windows.items(), key=lambda kv: kv[1][0])
        wait_for("the main pet to be drawn",
                 lambda: lit_pixels(screenshot(), main[0] + 100, main[1] + 100, 100, 100))
        return program, main_wid, main

    def test_account_pairing_picture_pets_sync_and_sign_out(self):
        needs(*NEEDS_RENDERER)
        if not testbed.active():
            raise Skip("needs scripts/testbed")
        if not self.testbed_exe.exists():
            raise Skip("needs the windows-testbed build")
        d = self.normal_data_dir()
        shutil.rmtree(d, ignore_errors=True)
        opened = self.scratch / "opened.txt"
        testbed.log_opened_links(winpath(opened.parent) + "\\opened.txt")
        user, password = "alice" + str(os.getpid()), "correct horse battery"
        testbed.admin("user", user, "--password-stdin", stdin=password + "\n")
        colour = (224, 80, 30)
        sha = testbed.sheet(self.scratch / "sheet.png", colour)
        work = testbed.admin("work", self.scratch / "sheet.png", "--name", "小橘", "--user", user)
        testbed.hook("reset")

        # Pairing from the menu; the token lives in the credential store only.
        program, main_wid, main = self.start_account_program()
        token = self.pair(main, user, password, opened)
        assert token and testbed.credential_stored()
        screenshot(self.shots / "account-paired.png")
        # Quitting saves with the token in memory: nothing written may hold it.
        self.signed_in_menu(main, 1)
        assert program.wait(timeout=10) == 0
        files = [f for f in d.rglob("*") if f.is_file()]
        assert any(f.name == "team.json" for f in files), files
        for f in files:
            assert token.encode() not in f.read_bytes(), f

        # Still signed in after a restart; the work is offered and becomes a picture pet.
        testbed.hook("reset")
        program, main_wid, main = self.start_account_program()
        self.wait_for_sync(token, 0)
        wait_for("the account's works", lambda: testbed.requests("/api/me"), timeout=20)
        time.sleep(0.5)  # the reply reaches the menu at the next tick
        self.add_listed_work(main)
        windows = wait_for("the picture pet's window", lambda: len(pet_windows()) == 2 and pet_windows())
        pic_wid, pic = next((w, g) for w, g in windows.items() if w != main_wid)
        wait_for("the sprite on the screen", lambda: self.picture_pixels(pic, colour) > 500)
        screenshot(self.shots / "account-picture-pet.png")
        cached = d / f"art-{work}.png"
        wait_for("the cached picture", lambda: cached.exists())
        assert hashlib.sha256(cached.read_bytes()).hexdigest() == sha
        art = testbed.requests(f"/api/art/{work}")
        assert art and testbed.bearer(art[0]) == token
        program.stop()

        # Without the service the picture pet comes back from the cache.
        for path in ("/api/me", "/api/sync", "/api/art/" + work, "/api/catalog"):
            testbed.hook("script", {"path": path, "status": 503, "count": 1000})
        program, main_wid, main = self.start_account_program()
        windows = wait_for("both pets", lambda: len(pet_windows()) == 2 and pet_windows())
        pic = next(g for w, g in windows.items() if w != main_wid)
        wait_for("the cached sprite", lambda: self.picture_pixels(pic, colour) > 500)
        program.stop()
        testbed.hook("reset")

        # An altered cache file is not shown.
        data = bytearray(cached.read_bytes())
        data[-1] ^= 1
        cached.write_bytes(bytes(data))
        program, main_wid, main = self.start_account_program()
        time.sleep(3)
        assert len(pet_windows()) == 1, pet_windows()
        program.stop()

        # The account's choice turns the main pet; a choice in the menu reaches the account.
        program, main_wid, main = self.start_account_program()
        self.wait_for_sync(token, 0)
        testbed.hook("active", {"user": user, "id": work})
        wait_for("the main pet to wear the picture",
                 lambda: self.picture_pixels(pet_windows()[main_wid], colour) > 500, timeout=10)
        assert hashlib.sha256(cached.read_bytes()).hexdigest() == sha
        before = len(testbed.requests("/api/select"))
        menu = self.open_menu(pet_windows()[main_wid])
        # 添加爬宠, 多宠物配置, (separator) 切换桌宠 -> 吐司 · 柯基.
        menu_keys(menu, "Down", "Down", "Down", "Right", "Return", delay=80)
        chosen = wait_for("the choice to reach the service",
                          lambda: testbed.requests("/api/select")[before:], timeout=10)
        assert json.loads(chosen[0]["Body"]) == {"id": "toast"}, chosen[0]["Body"]
        assert testbed.bearer(chosen[0]) == token
        wait_for("the main pet to be a toast again",
                 lambda: self.picture_pixels(pet_windows()[main_wid], colour) < 50)

        # A revoked token signs out and takes the custom pets off the desktop.
        self.add_listed_work(pet_windows()[main_wid])
        wait_for("the picture pet again", lambda: len(pet_windows()) == 2)
        testbed.hook("active", {"user": user, "id": work})
        wait_for("the main pet to wear the picture again",
                 lambda: self.picture_pixels(pet_windows()[main_wid], colour) > 500, timeout=10)
        testbed.hook("revoke", {"user": user})
        wait_for("the main pet back to a toast and the picture pet gone",
                 lambda: len(pet_windows()) == 1 and
                 self.picture_pixels(pet_windows()[main_wid], colour) < 50, timeout=10)
        screenshot(self.shots / "account-revoked.png")
        assert not testbed.credential_stored()
        assert not testbed.requests("/api/logout")
        wait_for("the cached picture to go", lambda: not cached.exists())

        # Signing out from the menu tells the service, with the token.
        token = self.pair(pet_windows()[main_wid], user, password, opened)
        # From the end: 退出绒绒湾, 检查更新 · 轻量版 1.0, 照片定制和宠物社区…, 退出账号.
        self.signed_in_menu(pet_windows()[main_wid], 4)
        out = wait_for("the logout call", lambda: testbed.requests("/api/logout"), timeout=10)
        assert testbed.bearer(out[0]) == token and json.loads(out[0]["Body"]) == {}
        wait_for("the credential to go", lambda: not testbed.credential_stored())
        program.stop()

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
    """Runs shell_test.exe and returns (passed, failed, skipped, failure names)."""
    report = scratch / "shell_test.xml"
    proc = subprocess.run(["wine", str(exe), f"--gtest_output=xml:{winpath(report)}"],
                          capture_output=True, text=True, timeout=300)
    if not report.exists():
        sys.stdout.write(proc.stdout + proc.stderr)
        return 0, 1, 0, ["shell_test.exe (no report, status %d)" % proc.returncode]
    passed, skipped, failures = 0, 0, []
    for case in ET.parse(report).getroot().iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        if case.find("failure") is not None:
            failures.append(name)
        elif case.get("result", "completed") == "completed" and case.get("status") != "notrun":
            passed += 1
        else:
            skipped += 1
    if failures or proc.returncode != 0:
        sys.stdout.write(proc.stdout)
    if proc.returncode != 0 and not failures:
        failures.append("shell_test.exe (status %d)" % proc.returncode)
    return passed, len(failures), skipped, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", type=Path, default=REPO / "build" / "windows")
    parser.add_argument("--linux", type=Path, default=REPO / "build" / "linux")
    parser.add_argument("--testbed", type=Path, default=REPO / "build" / "windows-testbed",
                        help="the build for the test bed's service (windows-testbed preset)")
    parser.add_argument("--shots", type=Path, default=None,
                        help="where to keep the screenshots (default: a temporary folder)")
    parser.add_argument("--picture", type=Path, default=None,
                        help="where test_desktop_picture writes the README's picture")
    parser.add_argument("-k", dest="only", default="", help="run only tests with this in the name")
    args = parser.parse_args()

    scratch = Path(tempfile.mkdtemp(prefix="tovi-wine-"))
    shots = args.shots or scratch / "shots"
    shots.mkdir(parents=True, exist_ok=True)
    suite = Suite(args.windows, args.linux, args.testbed, shots, args.picture)
    passed = failed = skipped = 0
    failures = []

    if not args.only or args.only == "shell":
        print("-- shell tests (shell_test.exe)", flush=True)
        p, f, s, names = run_shell_tests(suite.shell_test, scratch)
        passed, failed, skipped = passed + p, failed + f, skipped + s
        failures += names
        print(f"   {p} passed, {f} failed, {s} skipped", flush=True)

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
