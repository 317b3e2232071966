"""The test hooks: scripted answers, the request log and the shortcuts."""

import json

from service.tests.fixtures import ServiceCase


class Hooks(ServiceCase):
    test_hooks = True

    async def hook(self, name, body=None):
        method = "GET" if body is None else "POST"
        status, _, raw = await self.call(method, "/test/" + name, body=body)
        self.assertEqual(status, 200, raw)
        return json.loads(raw)

    async def test_scripted_answers_replace_the_real_ones_for_their_count(self):
        await self.hook("script", {"path": "/api/catalog", "status": 302, "count": 2,
                                   "headers": {"Location": "https://tovi.test/x",
                                               "Set-Cookie": "a=b"}})
        await self.hook("script", {"path": "/art.bin", "host": "us.files.tovi.test",
                                   "status": 200, "size": 5, "count": 2})
        await self.hook("script", {"path": "/api/me", "status": 200, "body": "{\"Jobs\":[]}"})
        for _ in range(2):
            status, headers, _ = await self.get("/api/catalog?x=1")
            self.assertEqual((status, headers["Location"], headers["Set-Cookie"]),
                             (302, "https://tovi.test/x", "a=b"))
        self.assertEqual((await self.get("/api/catalog"))[0], 404)  # the real answer again
        self.assertEqual((await self.get("/art.bin", host="eu.files.tovi.test"))[0], 404)
        for host in ("us.files.tovi.test", "US.files.tovi.test:443"):
            self.assertEqual((await self.get("/art.bin", host=host))[::2], (200, b"aaaaa"))
        self.assertEqual((await self.get("/api/me"))[::2], (200, b'{"Jobs":[]}'))
        self.assertEqual((await self.get("/api/me"))[0], 401)

    async def test_an_empty_body_and_a_reset(self):
        await self.hook("script", {"path": "/api/sync", "status": 200})
        await self.hook("script", {"path": "/api/me", "status": 500})
        self.assertEqual((await self.get("/api/sync"))[::2], (200, b""))
        await self.hook("reset", {})
        self.assertEqual((await self.get("/api/me"))[0], 401)
        log = (await self.hook("log"))["Requests"]
        self.assertEqual([(r["Method"], r["Path"]) for r in log], [("GET", "/api/me")])

    async def test_bad_scripts_are_refused(self):
        for body in ({"status": 200}, {"path": "x", "status": 200}, {"path": "/a"},
                     {"path": "/a", "status": 199}, {"path": "/a", "status": 600},
                     {"path": "/a", "status": 200, "size": -1},
                     {"path": "/a", "status": 200, "count": 0},
                     {"path": "/a", "status": 200, "headers": {"A": 1}},
                     {"path": "/a", "status": 200, "trickle_ms": 0}, [1]):
            with self.subTest(body=body):
                self.assertEqual((await self.post("/test/script", body))[0], 400)

    async def test_a_trickle_arrives_in_pieces(self):
        await self.hook("script", {"path": "/slow", "status": 200, "size": 6,
                                   "trickle_ms": 20, "trickle_bytes": 2})
        async with self.client.get("/slow", headers={"Host": "tovi.test"}) as response:
            self.assertEqual(response.content_length, 6)
            pieces = []
            while True:
                piece = await response.content.readany()
                if not piece:
                    break
                pieces.append(piece)
        self.assertEqual(b"".join(pieces), b"aaaaaa")
        self.assertGreater(len(pieces), 1)

    async def test_the_log_holds_every_request_but_the_hooks_own(self):
        await self.post("/api/device/start", {"platform": "Windows"},
                        headers={"User-Agent": "TovimereLite/1", "X-Two": "2"})
        await self.get("/x.bin?a=1&b=%20", host="eu.files.tovi.test:443")
        await self.post("/api/device/start", data=b"x" * (70 * 1024))
        log = (await self.hook("log"))["Requests"]
        self.assertEqual([(r["Host"], r["Method"], r["Path"], r["Query"]) for r in log], [
            ("tovi.test", "POST", "/api/device/start", ""),
            ("eu.files.tovi.test:443", "GET", "/x.bin", "a=1&b=%20"),
            ("tovi.test", "POST", "/api/device/start", "")])
        self.assertEqual(log[0]["Body"], '{"platform": "Windows"}')
        self.assertIn(["User-Agent", "TovimereLite/1"], log[0]["Headers"])
        self.assertIn(["X-Two", "2"], log[0]["Headers"])
        self.assertEqual(log[2]["Body"], "")

    async def test_shortcuts_for_the_user_in_the_browser(self):
        alice = self.user()
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        self.assertEqual((await self.post("/test/approve", {"code": started["Code"],
                                                             "user": "bob"}))[0], 404)
        self.assertEqual((await self.post("/test/approve", {"code": "0" * 10,
                                                             "user": "alice"}))[0], 404)
        await self.hook("approve", {"code": started["Code"], "user": "alice"})
        _, polled = await self.api("POST", "device/poll", {"secret": started["Secret"]})
        token = polled["Token"]
        self.assertEqual(await self.hook("active", {"user": "alice", "id": "mint"}), {"Rev": 1})
        self.assertEqual(await self.api("GET", "sync", token=token),
                         (200, {"Active": "mint", "Rev": 1}))
        self.assertEqual(await self.hook("revoke", {"user": "alice"}), {"Revoked": 1})
        self.assertEqual((await self.api("GET", "sync", token=token))[0], 401)
        self.assertEqual(self.store.user(alice)["rev"], 1)


class WithoutTheFlag(ServiceCase):
    async def test_no_hooks_and_no_log(self):
        for path in ("/test/log", "/test/reset", "/test/script"):
            self.assertEqual((await self.post(path, {}))[0], 404)
        self.assertNotIn("hooks", self.app)
