"""What the service tests share: pictures, a controllable clock, and a service
reached through aiohttp's test client with the Host header of each site."""

import asyncio
import io
import json
import os
import tempfile
import unittest

from aiohttp.test_utils import TestClient, TestServer
from PIL import Image, ImageDraw

from service import app as service_app
from service.store import Store

ORIGIN = "https://tovi.test"
FILES = "files.tovi.test"


def sprite_sheet(side=256, mode="RGBA"):
    """A 2 x 2 sheet with a different round creature in each cell."""
    picture = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    half = side // 2
    colours = [(240, 164, 90, 255), (246, 200, 210, 255), (154, 123, 98, 255),
               (159, 216, 195, 255)]
    for cell, colour in enumerate(colours):
        x, y = (cell % 2) * half, (cell // 2) * half
        draw.ellipse((x + 12, y + 20, x + half - 12, y + half - 8), fill=colour)
        draw.ellipse((x + half // 3, y + half // 2, x + half // 3 + 8, y + half // 2 + 10),
                     fill=(74, 59, 53, 255))
        draw.ellipse((x + 2 * half // 3 - 8, y + half // 2, x + 2 * half // 3,
                      y + half // 2 + 10), fill=(74, 59, 53, 255))
    out = io.BytesIO()
    picture.convert(mode).save(out, "PNG")
    return out.getvalue()


class Clock:
    def __init__(self, start=1_800_000_000.0):
        self.now = start

    def __call__(self):
        return self.now


class ServiceCase(unittest.IsolatedAsyncioTestCase):
    """A fresh database and a running service per test; `get`, `post` and `call`
    send requests to the origin (or another host) and return (status, headers, body)."""

    test_hooks = False

    async def asyncSetUp(self):
        # scrypt takes a moment; asyncio's debug mode would report it as slow.
        asyncio.get_running_loop().slow_callback_duration = 2.0
        self.folder = tempfile.TemporaryDirectory()
        self.db_path = os.path.join(self.folder.name, "service.db")
        self.clock = Clock()
        await self.start()

    async def start(self):
        self.store = Store(self.db_path, clock=self.clock)
        config = service_app.Config(origin=ORIGIN, file_domain=FILES,
                                    test_hooks=self.test_hooks)
        self.app = service_app.make_app(self.store, config)
        self.client = TestClient(TestServer(self.app))
        await self.client.start_server()

    async def stop(self):
        await self.client.close()
        self.store.close()

    async def restart(self):
        await self.stop()
        await self.start()

    async def asyncTearDown(self):
        await self.stop()
        self.folder.cleanup()

    async def call(self, method, path, body=None, token=None, host="tovi.test",
                   headers=None, data=None):
        sent = {"Host": host}
        if token is not None:
            sent["Authorization"] = "Bearer " + token
        sent.update(headers or {})
        if body is not None:
            data = json.dumps(body).encode()
            sent.setdefault("Content-Type", "application/json")
        async with self.client.request(method, path, headers=sent, data=data,
                                       allow_redirects=False) as response:
            return response.status, response.headers, await response.read()

    async def get(self, path, **kw):
        return await self.call("GET", path, **kw)

    async def post(self, path, body=None, **kw):
        return await self.call("POST", path, body=body, **kw)

    async def api(self, method, path, body=None, token=None):
        """An API call; returns (status, decoded JSON reply)."""
        status, headers, raw = await self.call(method, "/api/" + path, body=body, token=token)
        self.assertEqual(headers.get("Content-Type", "").split(";")[0], "application/json",
                         raw)
        return status, json.loads(raw)

    def database_bytes(self):
        """Everything SQLite has written: the database and its write-ahead log."""
        data = b""
        for name in sorted(os.listdir(self.folder.name)):
            with open(os.path.join(self.folder.name, name), "rb") as f:
                data += f.read()
        return data

    def user(self, name="alice", password="correct horse"):
        return self.store.add_user(name, password)

    async def paired_token(self, user_id):
        """A token obtained through the pairing calls, as the program gets one."""
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        self.assertTrue(self.store.approve_pairing(started["Code"], user_id))
        _, polled = await self.api("POST", "device/poll", {"secret": started["Secret"]})
        return polled["Token"]
