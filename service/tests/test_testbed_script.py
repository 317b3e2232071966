"""scripts/testbed itself: it hands back COMMAND's status and leaves the machine as it
found it, also when stopped by a signal. Runs as root, outside a test bed."""

import fcntl
import os
import signal
import subprocess
import tempfile
import time
import unittest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CA_FILE = "/usr/local/share/ca-certificates/tovi-testbed.crt"


def machine_state():
    """What a run changes, read while no run is under way (other runs hold the lock
    for their whole length)."""
    with open("/tmp/tovi-testbed.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open("/etc/hosts") as f:
            hosts = f.read()
        with open("/etc/ssl/certs/ca-certificates.crt") as f:
            bundle = f.read()
        links = sorted(os.listdir("/etc/ssl/certs"))
    return hosts, bundle, links


def running(pid):
    """Whether the process runs (one that has exited and waits to be reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(") ", 1)[1][0] != "Z"
    except FileNotFoundError:
        return False


@unittest.skipUnless(os.geteuid() == 0 and not os.environ.get("TOVI_TESTBED_DIR"),
                     "needs root, outside a test bed")
class TestBedScript(unittest.TestCase):
    def run_bed(self, *command):
        return subprocess.run(["bash", os.path.join(REPO, "scripts", "testbed"), *command],
                              capture_output=True, text=True, timeout=300)

    def test_status_and_cleanup(self):
        before = machine_state()
        done = self.run_bed("bash", "-c", 'grep -cF "127.0.0.1 tovi.test files.tovi.test" /etc/hosts; '
                            f'test -f {CA_FILE} && echo trusted; '
                            'test -f "$TOVI_TESTBED_DIR/service.db" && echo db; '
                            'echo "$TOVI_TESTBED_DIR"; exit 7')
        self.assertEqual(done.returncode, 7, done.stderr)
        *shown, folder = done.stdout.split()
        self.assertEqual(shown, ["1", "trusted", "db"])
        self.assertFalse(os.path.exists(folder))
        self.assertIn("the test bed's service log", done.stderr)  # shown after a failure
        self.assertEqual(machine_state(), before)

    def test_a_signal_stops_the_command_and_cleans_up(self):
        before = machine_state()
        with tempfile.TemporaryDirectory() as folder:
            started = os.path.join(folder, "started")
            child = os.path.join(folder, "child")
            bed = subprocess.Popen(["bash", os.path.join(REPO, "scripts", "testbed"), "bash",
                                    "-c", f'sleep 120 & echo $! >{child}; touch {started}; wait'],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 120
            while not os.path.exists(started):
                self.assertLess(time.monotonic(), deadline, "the command did not start")
                self.assertIsNone(bed.poll())
                time.sleep(0.1)
            with open("/etc/hosts") as f:
                self.assertIn("# BEGIN tovi-testbed", f.read())
            bed.send_signal(signal.SIGTERM)
            self.assertEqual(bed.wait(timeout=60), 143)
            with open(child) as f:
                self.assertFalse(running(int(f.read())), "the command's child outlived the bed")
        self.assertEqual(machine_state(), before)
        self.assertFalse(os.path.exists(CA_FILE))

    def test_hosts_without_a_final_newline_are_left_as_they_were(self):
        with open("/etc/hosts", "rb") as f:
            original = f.read()
        trimmed = original.rstrip(b"\n")
        try:
            with open("/etc/hosts", "wb") as f:  # in place: it may be a bind mount
                f.write(trimmed)
            done = self.run_bed("grep", "-c", "^127.0.0.1 tovi.test", "/etc/hosts")
            self.assertEqual((done.returncode, done.stdout), (0, "1\n"), done.stderr)
            with open("/etc/hosts", "rb") as f:
                self.assertEqual(f.read().rstrip(b"\n"), trimmed)
        finally:
            with open("/etc/hosts", "wb") as f:
                f.write(original)
