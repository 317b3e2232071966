"""Customisation jobs: a photo uploaded on the make page (or queued by the admin)
becomes a 2 x 2 sprite sheet of four poses, from "queued" to "ready", and the program
can then fetch and open it like any work."""

import hashlib
import io
import json
import os
import subprocess
import sys
import tempfile
import unittest

from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from PIL import Image

from service import customise, publish
from service.publish import Refused
from service.store import Store
from service.tests.fixtures import ServiceCase
from service.tests.test_admin import REPO
from service.tests.test_pages import Browser


def photo(width=640, height=480, fmt="JPEG"):
    """A photo-like picture: a warm gradient with a darker blob in the middle."""
    picture = Image.new("RGB", (width, height))
    picture.putdata([(200 + x * 55 // width, 120 + y * 80 // height, 60)
                     for y in range(height) for x in range(width)])
    blob = Image.new("RGB", (width // 3, height // 3), (90, 50, 30))
    picture.paste(blob, (width // 3, height // 3))
    out = io.BytesIO()
    picture.save(out, fmt)
    return out.getvalue()


def cells(png):
    with Image.open(io.BytesIO(png)) as sheet:
        sheet = sheet.convert("RGBA")
    half = sheet.width // 2
    return sheet, [sheet.crop(((c % 2) * half, (c // 2) * half, (c % 2 + 1) * half,
                               (c // 2 + 1) * half)) for c in range(4)]


def multipart(fields, boundary="----tovi"):
    body = b""
    for name, value in fields.items():
        if isinstance(value, bytes):
            head = (f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"; '
                    f'filename="p.jpg"\r\nContent-Type: image/jpeg\r\n\r\n')
        else:
            head = f'--{boundary}\r\nContent-Disposition: form-data; name="{name}"\r\n\r\n'
            value = value.encode()
        body += head.encode() + value + b"\r\n"
    body += f"--{boundary}--\r\n".encode()
    return {"Content-Type": f"multipart/form-data; boundary={boundary}"}, body


class Sheet(unittest.TestCase):
    def test_a_photo_becomes_four_distinct_poses_the_program_accepts(self):
        for fmt, size in (("JPEG", (640, 480)), ("PNG", (300, 900)), ("WEBP", (64, 64))):
            with self.subTest(fmt=fmt):
                png = customise.make_sheet(photo(*size, fmt=fmt))
                publish.check_sheet(png)  # square, even side, 128 to 1536
                sheet, parts = cells(png)
                self.assertEqual(sheet.size, (512, 512))
                for part in parts:
                    # every pose shows the photo, with transparent corners around it
                    self.assertGreater(part.getchannel("A").getextrema()[1], 200)
                    self.assertEqual(part.getpixel((0, 0))[3], 0)
                digests = {hashlib.sha256(p.tobytes()).hexdigest() for p in parts}
                self.assertEqual(len(digests), 4)

    def test_what_is_not_a_photo_is_refused(self):
        # Refused before its pixels are decoded: a small file that unpacks to a huge
        # picture.
        bomb = io.BytesIO()
        Image.new("1", (8000, 5001)).save(bomb, "PNG")
        for data in (b"", b"not a picture", photo()[:200], bomb.getvalue()):
            with self.assertRaises(Refused):
                customise.make_sheet(data)


class Jobs(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.alice = self.user()
        self.token = await self.paired_token(self.alice)

    async def test_a_queued_job_becomes_a_ready_work_the_program_can_open(self):
        work_id = customise.submit(self.store, self.alice, photo(), " 小橘 ")
        _, me = await self.api("GET", "me", token=self.token)
        self.assertEqual(me["Jobs"], [{"ID": work_id, "Name": "小橘", "Status": "queued"}])
        self.assertEqual((await self.api("GET", "art/" + work_id, token=self.token))[0], 404)
        self.assertEqual((await self.api("POST", "select", {"id": work_id},
                                         token=self.token))[0], 404)

        self.assertEqual(customise.run_pending(self.store), [work_id])
        self.assertEqual(customise.run_pending(self.store), [])  # done once only
        _, me = await self.api("GET", "me", token=self.token)
        self.assertEqual(me["Jobs"][0]["Status"], "ready")

        status, info = await self.api("GET", "art/" + work_id, token=self.token)
        self.assertEqual(status, 200)
        self.assertEqual(info["Design"], {"Moves": [1, 2, 3, 4]})
        self.assertTrue(info["URL"].startswith("https://eu.files.tovi.test/"))
        path = info["URL"][len("https://eu.files.tovi.test"):]
        status, _, sealed = await self.get(path, host="eu.files.tovi.test")
        self.assertEqual(status, 200)
        png = AESGCM(bytes.fromhex(info["Unlock"])).decrypt(sealed[:12], sealed[12:],
                                                            work_id.encode())
        self.assertEqual(hashlib.sha256(png).hexdigest(), info["Sha"])
        publish.check_sheet(png)

        # Now it can be the account's main pet, each choice a new revision.
        _, before = await self.api("GET", "sync", token=self.token)
        self.assertEqual((await self.api("POST", "select", {"id": work_id},
                                         token=self.token))[0], 200)
        self.assertEqual(await self.api("GET", "sync", token=self.token),
                         (200, {"Active": work_id, "Rev": before["Rev"] + 1}))

    async def test_every_job_gets_a_picture_file_of_its_own(self):
        works = [customise.submit(self.store, self.alice, photo(), name) for name in "ab"]
        self.assertCountEqual(customise.run_pending(self.store), works)
        for work_id in works:
            _, info = await self.api("GET", "art/" + work_id, token=self.token)
            host, _, path = info["URL"][len("https://"):].partition("/")
            status, _, sealed = await self.get("/" + path, host=host)
            self.assertEqual(status, 200)
            png = AESGCM(bytes.fromhex(info["Unlock"])).decrypt(sealed[:12], sealed[12:],
                                                                work_id.encode())
            self.assertEqual(hashlib.sha256(png).hexdigest(), info["Sha"])

    async def test_an_unreadable_photo_fails_its_job(self):
        work_id = customise.submit(self.store, self.alice, b"\x89PNG broken", "坏的")
        self.assertEqual(customise.run_pending(self.store), [])
        _, me = await self.api("GET", "me", token=self.token)
        self.assertEqual(me["Jobs"][0]["Status"], "failed")
        self.assertEqual((await self.api("GET", "art/" + work_id, token=self.token))[0], 404)

    async def test_a_job_survives_a_restart(self):
        work_id = customise.submit(self.store, self.alice, photo(), "小橘")
        await self.restart()
        self.assertEqual(customise.run_pending(self.store), [work_id])

    def test_a_job_needs_a_photo_and_a_name(self):
        for data, name in ((b"", "小橘"), (photo(), "  "), (photo(), "x" * 41),
                           (b"a" * (customise.PHOTO_CAP + 1), "大")):
            with self.assertRaises(Refused):
                customise.submit(self.store, self.alice, data, name)


class Upload(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.alice = self.user()
        self.browser = Browser(self)

    async def send(self, chunked=False, **fields):
        """Posts the upload form; returns (status, headers, body)."""
        headers, body = multipart(fields)

        async def pieces():
            for at in range(0, len(body), 1 << 20):
                yield body[at:at + (1 << 20)]
        return await self.call("POST", "/upload", headers=dict(self.browser.sent(), **headers),
                               data=pieces() if chunked else body)

    async def test_the_make_page_takes_a_photo(self):
        await self.browser.sign_in()
        _, text = await self.browser.open("/")
        self.assertIn('action="/upload"', text)
        big = photo(2400, 1800)
        self.assertGreater(len(big), 64 * 1024)  # past the limit of other forms
        status, headers, _ = await self.send(csrf=self.browser.csrf, name="小橘", photo=big)
        self.assertEqual((status, headers["Location"]), (303, "/#make"))
        token = await self.paired_token(self.alice)
        _, me = await self.api("GET", "me", token=token)
        self.assertEqual([(j["Name"], j["Status"]) for j in me["Jobs"]], [("小橘", "queued")])
        _, text = await self.browser.open("/")
        self.assertIn("排队中", text)
        work_id = me["Jobs"][0]["ID"]
        self.assertNotIn("/picture/" + work_id, text)  # no sheet to show yet
        self.assertEqual((await self.browser.open("/picture/" + work_id))[0], 404)
        customise.run_pending(self.store)
        _, text = await self.browser.open("/")
        self.assertIn("/picture/" + work_id, text)
        status, headers, _ = await self.get("/picture/" + work_id, headers=self.browser.sent())
        self.assertEqual((status, headers["Content-Type"]), (200, "image/png"))

    async def test_uploads_refused(self):
        self.assertEqual((await self.send(csrf="x", name="a", photo=photo()))[0], 403)
        await self.browser.sign_in()
        csrf = self.browser.csrf
        self.assertEqual((await self.send(csrf="0" * 64, name="a", photo=photo()))[0], 403)
        _, text = await self.browser.open("/")
        self.assertIn("8 MB", text)  # the form says how large a photo may be
        too_big = b"a" * (customise.PHOTO_CAP + 70 * 1024)
        large = "照片不能超过 8 MB，请换一张小一点的照片。"
        name = "请给作品起一个 1 到 40 个字的名字。"
        for case, fields, chunked, status, message in [
                ("too large", {"name": "a", "photo": too_big}, False, 413, large),
                ("too large, no length", {"name": "a", "photo": too_big}, True, 413, large),
                ("photo over 8 MiB", {"name": "a", "photo": b"a" * (customise.PHOTO_CAP + 1)},
                 False, 413, large),
                ("blank name", {"name": "  ", "photo": photo()}, False, 400, name),
                ("long name", {"name": "x" * 41, "photo": photo()}, False, 400, name),
                ("no photo", {"name": "a"}, False, 400, "请选一张照片。"),
                ("no file chosen", {"name": "a", "photo": b""}, False, 400, "请选一张照片。")]:
            with self.subTest(case):
                got, headers, body = await self.send(chunked, csrf=csrf, **fields)
                self.assertEqual((got, headers["Content-Type"].split(";")[0]),
                                 (status, "text/html"))
                self.assertIn(message, body.decode())
                self.assertIn("frame-ancestors", headers["Content-Security-Policy"])
        self.assertEqual(self.store.waiting_jobs(), [])


class AdminJobs(unittest.TestCase):
    def test_the_admin_queues_and_runs_jobs(self):
        with tempfile.TemporaryDirectory() as folder:
            db = os.path.join(folder, "service.db")
            picture = os.path.join(folder, "p.jpg")
            with open(picture, "wb") as f:
                f.write(photo())

            def admin(*args):
                done = subprocess.run([sys.executable, "-m", "service", "admin", "--db", db,
                                       *args], cwd=REPO, input="correct horse\n",
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                return done.stdout.strip()

            admin("user", "alice", "--password-stdin")
            work_id = admin("photo", picture, "--user", "alice", "--name", "小橘")
            self.assertRegex(work_id, "^[0-9a-f]{32}$")
            self.assertEqual(admin("jobs"), work_id)
            store = Store(db)
            self.assertEqual(store.work(work_id)["status"], "ready")
            store.close()
