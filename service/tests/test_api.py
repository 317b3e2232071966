"""The API's calls, their replies and their status rules."""

import re
from unittest import mock

from service import publish, store as st
from service.tests.fixtures import ServiceCase, sprite_sheet

HEX = re.compile(r"^[0-9a-f]+$")


class Pairing(ServiceCase):
    async def test_start_gives_a_code_and_a_secret(self):
        status, reply = await self.api("POST", "device/start", {"platform": "Windows"})
        self.assertEqual(status, 200)
        self.assertEqual(set(reply), {"Code", "Secret"})
        self.assertRegex(reply["Code"], r"^[0-9A-F]{10}$")
        self.assertRegex(reply["Secret"], r"^[0-9a-f]{64}$")
        # Only the digest of the secret is kept.
        row = self.store.live_pairing(reply["Code"])
        self.assertEqual(row["secret_hash"], st.digest(reply["Secret"]))
        self.assertNotIn(reply["Secret"].encode(), self.database_bytes())
        self.assertIn(st.digest(reply["Secret"]).encode(), self.database_bytes())

    async def test_poll_waits_then_gives_the_token_once(self):
        alice = self.user()
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        poll = {"secret": started["Secret"]}
        self.assertEqual(await self.api("POST", "device/poll", poll), (200, {"Token": ""}))
        self.assertTrue(self.store.approve_pairing(started["Code"].lower(), alice))
        status, reply = await self.api("POST", "device/poll", poll)
        self.assertEqual(status, 200)
        self.assertRegex(reply["Token"], r"^[0-9a-f]{64}$")
        self.assertEqual(self.store.token_user(reply["Token"]), alice)
        self.assertNotIn(reply["Token"].encode(), self.database_bytes())
        # The secret is spent: the second poll, and an approval, find nothing.
        self.assertEqual((await self.api("POST", "device/poll", poll))[0], 404)
        self.assertFalse(self.store.approve_pairing(started["Code"], alice))

    async def test_approval_only_while_the_program_polls_then_a_grace_to_collect(self):
        alice = self.user()
        start = self.clock.now
        late, waiting, lapsed = [(await self.api("POST", "device/start",
                                                 {"platform": "Windows"}))[1] for _ in range(3)]

        def poll(started):
            return self.api("POST", "device/poll", {"secret": started["Secret"]})
        self.clock.now = start + 289
        for started in (late, lapsed):
            self.assertTrue(self.store.approve_pairing(started["Code"], alice))
        self.assertEqual(await poll(waiting), (200, {"Token": ""}))
        # Past the approval window an unapproved pairing is gone.
        self.clock.now = start + 295
        self.assertFalse(self.store.approve_pairing(waiting["Code"], alice))
        self.assertEqual((await poll(waiting))[0], 404)
        # An approval made in time is still collected, once; a new pairing forgets only
        # what nobody can collect any more.
        self.clock.now = start + 400
        self.store.start_pairing("Windows")
        status, reply = await poll(late)
        self.assertEqual((status, self.store.token_user(reply["Token"])), (200, alice))
        self.assertEqual((await poll(late))[0], 404)
        self.clock.now = start + st.PAIRING_LIFETIME + 1
        self.assertEqual((await poll(lapsed))[0], 404)

    async def test_the_windows_close_on_their_second(self):
        alice = self.user()
        start = self.clock.now
        collected, lapsed, unapproved = [(await self.api("POST", "device/start",
                                                         {"platform": "Windows"}))[1]
                                         for _ in range(3)]

        def poll(started):
            return self.api("POST", "device/poll", {"secret": started["Secret"]})
        # A code waits, and can be approved, up to 290 s after the start ...
        self.clock.now = start + 290
        self.assertEqual(await poll(unapproved), (200, {"Token": ""}))
        for started in (collected, lapsed):
            self.assertTrue(self.store.approve_pairing(started["Code"], alice))
        self.clock.now = start + 290.5
        self.assertFalse(self.store.approve_pairing(unapproved["Code"], alice))
        self.assertEqual((await poll(unapproved))[0], 404)
        # ... and an approved one's token is handed out up to 600 s after it.
        self.clock.now = start + 600
        status, reply = await poll(collected)
        self.assertEqual((status, self.store.token_user(reply["Token"])), (200, alice))
        self.clock.now = start + 600.5
        self.assertEqual((await poll(lapsed))[0], 404)

    async def test_codes_are_unique_among_live_pairings(self):
        real = st.secrets.token_hex
        codes = iter(["aaaaaaaaaa", "aaaaaaaaaa", "bbbbbbbbbb", "aaaaaaaaaa"])

        def token_hex(n):
            return next(codes) if n == 5 else real(n)
        with mock.patch.object(st.secrets, "token_hex", token_hex):
            first = self.store.start_pairing("Windows")[0]
            second = self.store.start_pairing("Windows")[0]
            self.clock.now += 601  # the first has expired: its code may come back
            third = self.store.start_pairing("Windows")[0]
        self.assertEqual((first, second, third), ("AAAAAAAAAA", "BBBBBBBBBB", "AAAAAAAAAA"))

    async def test_unknown_secret_and_malformed_bodies(self):
        self.assertEqual((await self.api("POST", "device/poll", {"secret": "00" * 32}))[0], 404)
        for path, body in [("device/start", {}), ("device/start", {"platform": 7}),
                           ("device/start", ["Windows"]), ("device/poll", {}),
                           ("device/poll", {"secret": None})]:
            with self.subTest(path=path, body=body):
                self.assertEqual((await self.api("POST", path, body))[0], 400)
        for data in (b"{", b"\xff\xfe", b""):
            status, _, _ = await self.post("/api/device/start", data=data)
            self.assertEqual(status, 400, data)


class Account(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.alice = self.user("alice")
        self.bob = self.user("bob")
        self.token = await self.paired_token(self.alice)
        png = sprite_sheet()
        self.ready = publish.add_work(self.store, png, "小橘", self.alice)
        self.queued = publish.add_work(self.store, png, "排队的", self.alice, status="queued")
        self.bobs = publish.add_work(self.store, png, "Bob's", self.bob)
        self.shared = publish.add_work(self.store, png, "社区猫", None, moves=[5, 1])
        # Bob's adoption is his own: Alice may neither see, wear nor open that work
        # until she adopts it herself.
        self.assertTrue(self.store.adopt(self.bob, self.shared))

    async def test_calls_with_a_token_refuse_a_missing_wrong_or_revoked_one(self):
        calls = [("GET", "me", None), ("GET", "sync", None), ("POST", "select", {"id": "mochi"}),
                 ("GET", "art/" + self.ready, None), ("POST", "logout", {})]
        other = await self.paired_token(self.alice)
        self.store.revoke_token(other)
        for method, path, body in calls:
            for token in (None, "", "0" * 64, other, self.token + "x"):
                with self.subTest(path=path, token=token):
                    status, reply = await self.api(method, path, body, token)
                    self.assertEqual(status, 401)
                    self.assertIn("Error", reply)
            with self.subTest(path=path, token="good"):
                self.assertEqual((await self.api(method, path, body, self.token))[0], 200)

    async def test_logout_revokes_only_its_own_token(self):
        second = await self.paired_token(self.alice)
        for body in ([], "x"):
            self.assertEqual((await self.api("POST", "logout", body, self.token))[0], 400)
        self.assertEqual((await self.api("GET", "me", token=self.token))[0], 200)
        self.assertEqual(await self.api("POST", "logout", {}, self.token), (200, {}))
        self.assertEqual((await self.api("GET", "me", token=self.token))[0], 401)
        self.assertEqual((await self.api("GET", "me", token=second))[0], 200)
        self.assertEqual(self.store.revoke_user_tokens(self.alice), 1)
        self.assertEqual((await self.api("GET", "me", token=second))[0], 401)

    async def test_me_lists_jobs_and_adopted_works(self):
        self.assertTrue(self.store.adopt(self.alice, self.shared))
        status, reply = await self.api("GET", "me", token=self.token)
        self.assertEqual(status, 200)
        self.assertEqual(reply, {
            "Jobs": [{"ID": self.ready, "Name": "小橘", "Status": "ready"},
                     {"ID": self.queued, "Name": "排队的", "Status": "queued"}],
            "Adopted": [{"ID": self.shared, "Name": "社区猫", "Status": "ready"}]})
        for work in (self.ready, self.shared):
            self.assertTrue(HEX.match(work) and len(work) == 32)

    async def test_sync_and_select(self):
        self.assertEqual(await self.api("GET", "sync", token=self.token),
                         (200, {"Active": "toast", "Rev": 0}))
        self.assertEqual(await self.api("POST", "select", {"id": "mochi"}, self.token), (200, {}))
        self.assertEqual(await self.api("POST", "select", {"id": self.ready}, self.token),
                         (200, {}))
        self.assertEqual(await self.api("GET", "sync", token=self.token),
                         (200, {"Active": self.ready, "Rev": 2}))
        # Works the account may not wear, and malformed choices.
        for pet in (self.queued, self.bobs, self.shared, "0" * 32, "TOAST", ""):
            with self.subTest(pet=pet):
                self.assertEqual((await self.api("POST", "select", {"id": pet}, self.token))[0],
                                 404)
        for body in ({}, {"id": 3}, [self.ready]):
            self.assertEqual((await self.api("POST", "select", body, self.token))[0], 400)
        self.assertEqual((await self.api("GET", "sync", token=self.token))[1]["Rev"], 2)

    async def test_art_describes_only_the_accounts_ready_works(self):
        status, reply = await self.api("GET", "art/" + self.ready, token=self.token)
        self.assertEqual(status, 200)
        self.assertEqual(set(reply), {"Name", "Unlock", "Sha", "URL", "Design"})
        self.assertEqual(reply["Name"], "小橘")
        self.assertRegex(reply["Unlock"], r"^[0-9a-f]{64}$")
        self.assertRegex(reply["Sha"], r"^[0-9a-f]{64}$")
        self.assertRegex(reply["URL"], r"^https://eu\.files\.tovi\.test/[A-Za-z0-9_-]{32}\.bin$")
        self.assertEqual(reply["Design"], {"Moves": [1, 2, 3, 4]})
        for work in (self.queued, self.bobs, self.shared, "f" * 32, self.ready.upper()):
            with self.subTest(work=work):
                self.assertEqual((await self.api("GET", "art/" + work, token=self.token))[0], 404)
        self.store.adopt(self.alice, self.shared)
        status, reply = await self.api("GET", "art/" + self.shared, token=self.token)
        self.assertEqual((status, reply["Design"]), (200, {"Moves": [5, 1]}))

    async def test_community_needs_no_token_and_shows_only_community_works(self):
        status, reply = await self.api("GET", "community/" + self.shared)
        self.assertEqual((status, reply["Name"]), (200, "社区猫"))
        unready = publish.add_work(self.store, sprite_sheet(), "未完成", None, status="queued")
        for work in (self.ready, unready, "0" * 32):
            self.assertEqual((await self.api("GET", "community/" + work))[0], 404)

    async def test_catalog_links_the_published_pack(self):
        self.assertEqual((await self.api("GET", "catalog"))[0], 404)
        pack = b'{"Version":1,"Pets":[' + b",".join(
            b'{"ID":"%s","Coat":1,"Accent":2,"Tilt":0,"Waving":0.1,"Ear":0.2}' % p.encode()
            for p in st.BUILT_IN_PETS) + b"]}"
        path = publish.publish_pack(self.store, pack)
        status, reply = await self.api("GET", "catalog")
        self.assertEqual((status, reply), (200, {"Assets": {"Models":
                                                            "https://eu.files.tovi.test" + path}}))
        status, _, body = await self.get(path, host="eu.files.tovi.test")
        self.assertEqual((status, body), (200, pack))


class StatusRules(ServiceCase):
    async def test_wrong_methods_unknown_calls_and_large_bodies(self):
        for method, path, status in [("GET", "device/start", 405), ("GET", "device/poll", 405),
                                     ("POST", "me", 405), ("DELETE", "sync", 405),
                                     ("GET", "select", 405), ("GET", "logout", 405),
                                     ("POST", "catalog", 405), ("GET", "nothing", 404),
                                     ("GET", "me/", 404), ("GET", "art/", 404)]:
            with self.subTest(method=method, path=path):
                got, headers, raw = await self.call(method, "/api/" + path)
                self.assertEqual(got, status)
                self.assertNotIn("Location", headers)
                self.assertTrue(raw.startswith(b'{"Error"'), raw)
        self.assertEqual(await self.api("POST", "device/start", {"platform": "W" * 64 * 1024}),
                         (413, {"Error": "body too large"}))
        limit = b'{"platform":"Windows","pad":"' + b" " * (64 * 1024 - 31) + b'"}'
        self.assertEqual(len(limit), 64 * 1024)
        self.assertEqual((await self.post("/api/device/start", data=limit))[0], 200)
        over = limit.replace(b'"}', b' "}')
        status, _, raw = await self.post("/api/device/start", data=over)
        self.assertEqual((status, raw), (413, b'{"Error": "body too large"}'))

    async def test_unknown_hosts_are_refused(self):
        for host in ("example.test", "files.tovi.test", "tovi.test.evil", "[::1]"):
            with self.subTest(host=host):
                self.assertEqual((await self.get("/api/catalog", host=host))[0], 421)
        self.assertEqual((await self.get("/api/catalog", host="TOVI.test:443"))[0], 404)
