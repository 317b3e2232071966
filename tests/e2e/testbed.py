"""What the end-to-end account tests need from the test bed (scripts/testbed): its
service's test hooks and request log, its admin command line, the approval of a pairing
in headless Chromium, and a Wine prefix whose browser only writes down the links the
program opens."""

import hashlib
import json
import os
import shlex
import ssl
import subprocess
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent


def active():
    return bool(os.environ.get("TOVI_TESTBED_ORIGIN"))


def origin():
    return os.environ["TOVI_TESTBED_ORIGIN"]


def call(method, path, body=None):
    """A request to the test bed's origin; returns the decoded JSON reply."""
    context = ssl.create_default_context(cafile=os.environ["TOVI_TESTBED_CA"])
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(origin() + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, context=context, timeout=30) as response:
        return json.loads(response.read() or b"{}")


def hook(path, body=None):
    return call("POST", "/test/" + path, body if body is not None else {})


def requests(path=None):
    """The request log, oldest first; only those for `path` when given."""
    log = call("GET", "/test/log")["Requests"]
    return [r for r in log if path is None or r["Path"] == path]


def bearer(entry):
    for name, value in entry["Headers"]:
        if name.lower() == "authorization":
            return value.partition(" ")[2]
    return ""


def admin(*args, stdin=""):
    done = subprocess.run([*shlex.split(os.environ["TOVI_TESTBED_ADMIN"]), *map(str, args)],
                          input=stdin, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"admin {args}: {done.stderr}")
    return done.stdout.strip()


def approve(url, user, password):
    """Approves the pairing on its page in headless Chromium, signed in as user."""
    done = subprocess.run(["/usr/bin/python3", str(HERE / "approve.py"), url, user, password],
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"approval in the browser failed: {done.stdout}{done.stderr}")


def sheet(path, colour):
    """A 256 x 256 sprite sheet of one opaque colour; returns its SHA-256."""
    subprocess.run(["convert", "-size", "256x256", f"xc:rgb{colour}", f"PNG32:{path}"],
                   check=True)
    return hashlib.sha256(Path(path).read_bytes()).hexdigest()


def log_opened_links(log_file_windows):
    """Makes the Wine prefix's browser append every https link it is asked to open to
    a file instead of starting a browser."""
    command = f'C:\\windows\\system32\\cmd.exe /c echo %1>>{log_file_windows}'
    for scheme in ("https", "http"):
        subprocess.run(["wine", "reg", "add", f"HKCR\\{scheme}\\shell\\open\\command", "/ve",
                        "/d", command, "/f"], capture_output=True, check=True)


def credential_stored():
    """Whether the prefix's credential store holds a generic credential."""
    done = subprocess.run(["wine", "reg", "query", "HKCU\\Software\\Wine\\Credential Manager",
                           "/s"], capture_output=True, text=True)
    return "app.tovimere.lite/account" in done.stdout
