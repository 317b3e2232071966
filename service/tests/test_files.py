"""Works and their encrypted pictures on the file host, the tuning pack, and signed
releases in the download area."""

import base64
import hashlib
import io
import os
import json
import struct
import zipfile
import zlib

from cryptography.exceptions import InvalidSignature, InvalidTag
from cryptography.hazmat.primitives.asymmetric.ed25519 import (Ed25519PrivateKey,
                                                               Ed25519PublicKey)
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from PIL import Image

from service import publish
from service.publish import Refused
from service.store import BUILT_IN_PETS
from service.tests.fixtures import ServiceCase, sprite_sheet


def zip_archive(text="ToviLite.exe", padding=100):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr(text, b"MZ" + b"\0" * padding)
    return out.getvalue()


def zip_of_size(size):
    """A stored (uncompressed) archive of exactly `size` bytes."""
    return zip_archive(padding=size - len(zip_archive(padding=0)))


def padded_png(png, size):
    """The PNG grown to exactly `size` bytes by a private chunk that readers skip,
    placed after the header chunk."""
    filler = size - len(png) - 12
    chunk = b"tvPd" + b"\0" * filler
    return png[:33] + struct.pack(">I", filler) + chunk + struct.pack(
        ">I", zlib.crc32(chunk)) + png[33:]


def pack(**changes):
    pets = [{"ID": p, "Coat": 0xF0A45A, "Accent": 0xFFFFFF, "Tilt": 0.1, "Waving": 0.2,
             "Ear": 0.3} for p in BUILT_IN_PETS]
    document = {"Version": 1, "Pets": pets}
    for key, value in changes.items():
        if key.startswith("mochi_"):
            pets[1][key[len("mochi_"):]] = value
        else:
            document[key] = value
    return json.dumps(document).encode()


class Works(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.alice = self.user()
        self.token = await self.paired_token(self.alice)

    async def download(self, work_id):
        _, info = await self.api("GET", "art/" + work_id, token=self.token)
        host, _, path = info["URL"][len("https://"):].partition("/")
        status, headers, sealed = await self.get("/" + path, host=host)
        self.assertEqual(status, 200)
        return info, sealed

    async def test_the_picture_opens_with_its_key_and_the_id_as_additional_data(self):
        png = sprite_sheet()
        work = publish.add_work(self.store, png, "小橘", self.alice)
        info, sealed = await self.download(work)
        self.assertEqual(len(sealed), 12 + len(png) + 16)
        opened = AESGCM(bytes.fromhex(info["Unlock"])).decrypt(sealed[:12], sealed[12:],
                                                               work.encode())
        self.assertEqual(opened, png)
        self.assertEqual(hashlib.sha256(opened).hexdigest(), info["Sha"])
        with self.assertRaises(InvalidTag):  # the id in capitals is other data
            AESGCM(bytes.fromhex(info["Unlock"])).decrypt(sealed[:12], sealed[12:],
                                                          work.upper().encode())
        self.assertNotIn(png[100:200], sealed)

    async def test_a_picture_file_fits_the_programs_download_cap(self):
        cap = 8 * 1024 * 1024  # what the program downloads at most
        largest = padded_png(sprite_sheet(), cap - 28)
        _, sealed = await self.download(publish.add_work(self.store, largest, "大", self.alice))
        self.assertEqual(len(sealed), cap)
        with self.assertRaises(Refused):
            publish.add_work(self.store, padded_png(sprite_sheet(), cap - 27), "大", self.alice)

    async def test_every_work_has_its_own_key_nonce_and_path(self):
        png = sprite_sheet()
        first, second = (publish.add_work(self.store, png, n, self.alice) for n in "ab")
        (a, sealed_a), (b, sealed_b) = [await self.download(w) for w in (first, second)]
        self.assertNotEqual(a["Unlock"], b["Unlock"])
        self.assertNotEqual(sealed_a[:12], sealed_b[:12])
        self.assertNotEqual(a["URL"], b["URL"])
        self.assertEqual(a["Sha"], b["Sha"])

    async def test_the_file_host_serves_only_its_own_files_by_host(self):
        work = publish.add_work(self.store, sprite_sheet(), "小橘", self.alice, file_host="us")
        info, _ = await self.download(work)
        self.assertTrue(info["URL"].startswith("https://us.files.tovi.test/"))
        path = "/" + info["URL"].split("/", 3)[3]
        for method, host, status in [("GET", "eu.files.tovi.test", 404),
                                     ("GET", "tovi.test", 404),
                                     ("POST", "us.files.tovi.test", 405),
                                     ("GET", "files.tovi.test", 421),
                                     ("HEAD", "us.files.tovi.test", 200)]:
            with self.subTest(method=method, host=host):
                self.assertEqual((await self.call(method, path, host=host))[0], status)
        # The origin's paths do not exist on the file host.
        self.assertEqual((await self.get("/api/catalog", host="us.files.tovi.test"))[0], 404)

    def test_sprite_sheets_are_checked(self):
        for side in (128, 256, 1536):
            publish.check_sheet(sprite_sheet(side))
        for mode in ("L", "P", "RGB"):
            publish.check_sheet(sprite_sheet(256, mode))
        for size in ((127, 127), (1538, 1538), (513, 513), (256, 255)):
            out = io.BytesIO()
            Image.new("RGBA", size).save(out, "PNG")
            with self.subTest(size=size), self.assertRaises(Refused):
                publish.check_sheet(out.getvalue())
        jpeg = io.BytesIO()
        Image.new("RGB", (256, 256)).save(jpeg, "JPEG")
        for data in (jpeg.getvalue(), b"", sprite_sheet()[:300]):
            with self.assertRaises(Refused):
                publish.check_sheet(data)
        publish.check_moves([8, 1, 2, 3, 4, 5, 6, 7])
        for moves in ([], [1, 1], [0], [9], [1, "2"]):
            with self.subTest(moves=moves), self.assertRaises(Refused):
                publish.add_work(self.store, sprite_sheet(), "x", self.alice, moves=moves)
        for label in ("EU", "", "eu.", "-eu", "eu/x", "eu:443", "a..b"):
            with self.subTest(label=label), self.assertRaises(Refused):
                publish.add_work(self.store, sprite_sheet(), "x", self.alice, file_host=label)
        with self.assertRaises(Refused):
            publish.add_work(self.store, sprite_sheet(), " ", self.alice)
        self.assertEqual(self.store.all("SELECT * FROM works"), [])


class Packs(ServiceCase):
    def test_the_pack_rules_of_the_program(self):
        accepted = [pack(), pack(mochi_Coat=0), pack(mochi_Coat=16777215),
                    pack(mochi_Tilt=-0.32), pack(mochi_Waving=0), pack(mochi_Ear=0.32),
                    json.dumps({"version": 1, "pets": [{k.lower(): v for k, v in p.items()}
                                for p in json.loads(pack())["Pets"]]}).encode(),
                    b"\xef\xbb\xbf" + pack(),
                    # the member of exactly the name wins over one differing in case,
                    # else the first in key order (capitals sort first)
                    b'{"version": 2, ' + pack()[1:], b'{"VERSION": 2, ' + pack()[1:],
                    pack().replace(b'"Version": 1', b'"version": 2, "VERSION": 1'),
                    # the largest pack the program downloads
                    pack(padding=" " * (24000 - len(pack(padding="")))),
                    # ill-formed UTF-8 in a string the program ignores
                    pack(note="cafX").replace(b"cafX", b"caf\xe9")]
        for data in accepted:
            publish.check_pack(data)
        doc = json.loads(pack())
        reordered = dict(doc, Pets=[doc["Pets"][1], doc["Pets"][0], doc["Pets"][2]])
        fourth = dict(doc, Pets=doc["Pets"] + [doc["Pets"][0]])
        refused = [pack(Version=2), json.dumps(reordered).encode(), json.dumps(fourth).encode(),
                   pack(mochi_Coat=-1), pack(mochi_Coat=16777216), pack(mochi_Coat=1.5),
                   pack(mochi_Accent=True), pack(mochi_Waving=-0.01), pack(mochi_Waving=0.33),
                   pack(mochi_Tilt=-0.33), pack(mochi_Ear="0.1"), pack(mochi_Ear=-0.01),
                   pack(mochi_Waving=False), pack(mochi_ID="MOCHI"), b"{", b"[]",
                   pack().replace(b'"Version": 1', b'"version": 1, "VERSION": 2'),
                   pack(padding=" " * 24000), pack(padding=" " * (24001 - len(pack(padding="")))),
                   # read as the program reads them: none of these takes effect there
                   pack(Version=True), pack(Version=1.0), pack(note=float("nan")),
                   pack(note=float("inf")), pack().replace(b"{", b'{"ID": 1, "ID": 2, ', 1),
                   pack().decode().encode("utf-16")]
        for data in refused:
            with self.subTest(data=data[:80]), self.assertRaises(Refused):
                publish.check_pack(data)
        self.assertIsNone(self.store.setting("pack"))

    async def test_a_new_pack_replaces_the_link(self):
        first = publish.publish_pack(self.store, pack())
        second = publish.publish_pack(self.store, pack(mochi_Coat=5))
        self.assertNotEqual(first, second)
        _, reply = await self.api("GET", "catalog")
        self.assertTrue(reply["Assets"]["Models"].endswith(second))


class Releases(ServiceCase):
    async def test_the_manifest_is_signed_and_names_the_archive(self):
        key = Ed25519PrivateKey.generate()
        archive = zip_archive()
        publish.publish_release(self.store, key, 2, archive)
        status, headers, raw = await self.get("/downloads/lite-windows-amd64.json")
        self.assertEqual(status, 200)
        self.assertLessEqual(len(raw), 8192)
        manifest = json.loads(raw)
        self.assertEqual(set(manifest), {"Build", "SHA", "Sig"})
        self.assertEqual(manifest["Build"], 2)
        self.assertEqual(manifest["SHA"], hashlib.sha256(archive).hexdigest())
        signature = base64.b64decode(manifest["Sig"], validate=True)
        message = ("tovi-lite:windows-amd64:2:" + manifest["SHA"]).encode()
        key.public_key().verify(signature, message)
        with self.assertRaises(InvalidSignature):
            key.public_key().verify(signature, message.replace(b":2:", b":3:"))
        status, headers, body = await self.get("/downloads/ToviLite-windows-amd64-2.zip")
        self.assertEqual((status, body), (200, archive))
        self.assertEqual(headers["Content-Type"], "application/zip")
        for name in ("ToviLite-windows-amd64-3.zip", "..%2Fservice.db", "x"):
            self.assertEqual((await self.get("/downloads/" + name))[0], 404)

    def test_releases_that_are_refused(self):
        key = Ed25519PrivateKey.generate()
        for build, archive in [(0, zip_archive()), (-1, zip_archive()), ("2", zip_archive()),
                               (2, b"not a zip"),
                               (2, zip_archive() + b"\0" * (16 * 1024 * 1024)),
                               (2, zip_of_size(16 * 1024 * 1024 + 1))]:
            with self.subTest(build=build), self.assertRaises(Refused):
                publish.publish_release(self.store, key, build, archive)
        self.assertIsNone(self.store.download("lite-windows-amd64.json"))
        # The largest archive the program downloads.
        publish.publish_release(self.store, key, 2, zip_of_size(16 * 1024 * 1024))
        self.assertEqual(len(self.store.download("ToviLite-windows-amd64-2.zip")["body"]),
                         16 * 1024 * 1024)

    def test_keys_are_written_for_the_owner_only(self):
        path = os.path.join(self.folder.name, "release.pem")
        public = publish.make_keys(path)
        self.assertEqual(len(public), 44)
        raw = base64.b64decode(public, validate=True)
        self.assertEqual(len(raw), 32)
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)
        key = publish.load_key(path)
        Ed25519PublicKey.from_public_bytes(raw).verify(key.sign(b"m"), b"m")
        with self.assertRaises(FileExistsError):
            publish.make_keys(path)
