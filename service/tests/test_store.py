"""The database keeps everything across a restart of the service, and passwords only
as scrypt hashes."""

import unittest

from service import publish, store as st
from service.tests.fixtures import ServiceCase, sprite_sheet
from service.tests.test_files import pack


class Restart(ServiceCase):
    async def test_a_restart_loses_nothing(self):
        alice = self.user()
        token = await self.paired_token(alice)
        _, waiting = await self.api("POST", "device/start", {"platform": "Windows"})
        work = publish.add_work(self.store, sprite_sheet(), "小橘", alice)
        shared = publish.add_work(self.store, sprite_sheet(), "社区猫", None)
        self.store.adopt(alice, shared)
        publish.publish_pack(self.store, pack())
        await self.api("POST", "select", {"id": work}, token)
        _, me = await self.api("GET", "me", token=token)
        _, art = await self.api("GET", "art/" + work, token=token)
        _, catalog = await self.api("GET", "catalog")

        await self.restart()
        self.assertEqual(self.store.one("PRAGMA journal_mode")[0], "wal")
        self.assertEqual(await self.api("GET", "me", token=token), (200, me))
        self.assertEqual(await self.api("GET", "art/" + work, token=token), (200, art))
        self.assertEqual(await self.api("GET", "sync", token=token),
                         (200, {"Active": work, "Rev": 1}))
        self.assertEqual(await self.api("GET", "catalog"), (200, catalog))
        host, _, path = art["URL"][len("https://"):].partition("/")
        self.assertEqual((await self.get("/" + path, host=host))[0], 200)
        # The pairing in progress goes on where it was.
        self.store.approve_pairing(waiting["Code"], alice)
        status, polled = await self.api("POST", "device/poll", {"secret": waiting["Secret"]})
        self.assertEqual(status, 200)
        self.assertTrue(polled["Token"])


class Passwords(unittest.TestCase):
    def test_only_the_password_matches_its_whole_hash(self):
        stored = st.hash_password("correct horse")
        self.assertTrue(st.check_password("correct horse", stored))
        self.assertFalse(st.check_password("correct horsE", stored))
        last = "0" if stored[-1] != "0" else "1"
        for other in (stored[:-1] + last, stored.replace("scrypt$", "bcrypt$"), "", "scrypt$1",
                      st.NO_PASSWORD):
            with self.subTest(stored=other):
                self.assertFalse(st.check_password("correct horse", other))
