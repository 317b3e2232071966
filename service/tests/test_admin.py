"""The admin command line, run as the admin runs it."""

import base64
import json
import os
import subprocess
import sys
import tempfile
import unittest

from service.store import Store, check_password
from service.tests.fixtures import sprite_sheet
from service.tests.test_files import pack, zip_archive

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Admin(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.folder.name, "service.db")

    def tearDown(self):
        self.folder.cleanup()

    def file(self, name, data):
        path = os.path.join(self.folder.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def admin(self, *args, stdin="", ok=True):
        done = subprocess.run([sys.executable, "-m", "service", "admin", "--db", self.db,
                               *args], cwd=REPO, input=stdin, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode == 0, ok, done.stderr)
        return done.stdout.strip(), done.stderr.strip()

    def test_users_works_and_statuses(self):
        self.admin("user", "alice", "--password-stdin", stdin="correct horse\n")
        self.admin("user", "alice", "--password-stdin", stdin="another one\n", ok=False)
        _, error = self.admin("user", "bob", "--password-stdin", stdin="short\n", ok=False)
        self.assertIn("8 characters", error)
        sheet = self.file("sheet.png", sprite_sheet())
        own, _ = self.admin("work", sheet, "--name", "小橘", "--user", "alice",
                            "--status", "queued", "--moves", "5,1,2")
        shared, _ = self.admin("work", sheet, "--name", "社区猫", "--community")
        self.admin("work", sheet, "--name", "x", "--user", "nobody", ok=False)
        self.admin("work", self.file("bad.png", b"nope"), "--name", "x", "--community",
                   ok=False)
        self.admin("status", own, "ready")
        self.admin("status", "0" * 32, "ready", ok=False)
        listing, _ = self.admin("works")
        self.assertIn(f"{own}\tready\talice\t小橘", listing)
        self.assertIn(f"{shared}\tready\t(community)\t社区猫", listing)

        store = Store(self.db)
        try:
            alice = store.user_by_name("alice")
            self.assertTrue(check_password("correct horse", alice["password"]))
            self.assertTrue(alice["password"].startswith("scrypt$"))
            work = store.user_work(alice["id"], own)
            self.assertEqual((work["name"], json.loads(work["moves"])), ("小橘", [5, 1, 2]))
            self.assertIsNotNone(store.community_work(shared))
        finally:
            store.close()

    def test_pack_keys_and_release(self):
        self.admin("pack", self.file("pack.json", pack()))
        self.admin("pack", self.file("bad.json", pack(Version=2)), ok=False)
        key = os.path.join(self.folder.name, "keys", "release.pem")
        os.mkdir(os.path.dirname(key))
        public, _ = self.admin("keygen", "--out", key)
        self.assertEqual(len(base64.b64decode(public, validate=True)), 32)
        self.assertEqual(len(public), 44)
        self.admin("keygen", "--out", key, ok=False)  # never overwritten
        _, error = self.admin("keygen", "--out", os.path.join(REPO, "release.pem"), ok=False)
        self.assertIn("outside the repository", error)
        self.assertFalse(os.path.exists(os.path.join(REPO, "release.pem")))
        archive = self.file("ToviLite.zip", zip_archive())
        self.admin("release", archive, "--build", "2", "--key", key)
        self.admin("release", archive, "--build", "0", "--key", key, ok=False)
        self.admin("release", archive, "--build", "3", "--key", archive, ok=False)

        store = Store(self.db)
        try:
            self.assertIsNotNone(store.setting("pack"))
            manifest = json.loads(bytes(store.download("lite-windows-amd64.json")["body"]))
            self.assertEqual(manifest["Build"], 2)
            self.assertIsNotNone(store.download("ToviLite-windows-amd64-2.zip"))
            self.assertIsNone(store.download("ToviLite-windows-amd64-3.zip"))
        finally:
            store.close()
