"""The pages: sign-in, the session cookie, CSRF tokens, device approval, adopting and
choosing the main pet."""

import html
import re
from urllib.parse import urlencode

from service import publish, store as st
from service.pages import COOKIE
from service.tests.fixtures import ServiceCase, sprite_sheet


class Browser:
    """Just enough of a browser: one cookie and the CSRF token of the last page."""

    def __init__(self, case):
        self.case = case
        self.cookie = None
        self.csrf = None
        self.set_cookies = []

    def sent(self):
        return {"Cookie": f"{COOKIE}={self.cookie}"} if self.cookie else {}

    def keep(self, headers):
        for value in headers.getall("Set-Cookie", []):
            self.set_cookies.append(value)
            name, _, rest = value.partition("=")
            if name == COOKIE:
                self.cookie = rest.split(";")[0] or None

    async def open(self, path):
        status, headers, body = await self.case.get(path, headers=self.sent())
        self.keep(headers)
        text = body.decode()
        found = re.search(r'name="csrf" value="([0-9a-f]+)"', text)
        self.csrf = found.group(1) if found else self.csrf
        return status, text

    async def submit(self, action, with_csrf=True, **fields):
        if with_csrf:
            fields.setdefault("csrf", self.csrf)
        headers = dict(self.sent(), **{"Content-Type": "application/x-www-form-urlencoded"})
        status, got, body = await self.case.call("POST", action, headers=headers,
                                                 data=urlencode(fields).encode())
        self.keep(got)
        return status, got.get("Location"), body.decode()

    async def sign_in(self, next_path="/", password="correct horse", user="alice"):
        """Signs in from next_path and follows the way back, as a browser does."""
        await self.open(next_path)
        status, location, text = await self.submit("/signin", user=user,
                                                   password=password, next=next_path)
        if status == 303:
            await self.open(location)
        return status, location, text


class Pages(ServiceCase):
    async def asyncSetUp(self):
        await super().asyncSetUp()
        self.alice = self.user()
        self.browser = Browser(self)

    async def test_sign_in_sets_a_strict_session_cookie(self):
        status, text = await self.browser.open("/")
        self.assertEqual(status, 200)
        self.assertIn('action="/signin"', text)
        visitor = self.browser.cookie
        attributes = [a.strip().lower() for a in self.browser.set_cookies[-1].split(";")]
        for attribute in ("httponly", "secure", "samesite=strict", "path=/"):
            self.assertIn(attribute, attributes)
        status, location, _ = await self.browser.submit("/signin", user="alice",
                                                        password="correct horse", next="/")
        self.assertEqual((status, location), (303, "/"))
        attributes = [a.strip().lower() for a in self.browser.set_cookies[-1].split(";")]
        self.assertIn(f"max-age={int(st.SESSION_LIFETIME)}", attributes)
        self.assertNotEqual(self.browser.cookie, visitor)  # a new session at sign-in
        self.assertIsNone(self.store.session(visitor))
        status, text = await self.browser.open("/")
        self.assertIn('id="make"', text)
        self.assertIn("alice", text)

    async def test_forms_refuse_a_missing_or_wrong_token(self):
        await self.browser.open("/")
        for csrf in (None, "", "0" * 64):
            fields = {"user": "alice", "password": "correct horse", "next": "/"}
            if csrf is not None:
                fields["csrf"] = csrf
            with self.subTest(csrf=csrf):
                status, _, _ = await self.browser.submit("/signin", with_csrf=False, **fields)
                self.assertEqual(status, 403)
        self.browser.cookie = None
        self.assertEqual((await self.browser.submit("/signin", user="alice",
                                                    password="correct horse"))[0], 403)

    async def test_a_wrong_password_and_a_foreign_next_page(self):
        status, _, text = await self.browser.sign_in(password="wrong horse")
        self.assertEqual(status, 401)
        self.assertIn("用户名或密码不对", text)
        status, _, text = await self.browser.submit("/signin", user="nobody", password="",
                                                    next="/")
        self.assertEqual(status, 401)
        self.assertIn("用户名或密码不对", text)
        # The way back is a page of this site: the home page, a pairing or /#make, which
        # the page's script puts in "hash".
        for next_path, fragment, back in [
                ("https://evil.test/", "", "/"), ("//evil.test/", "", "/"),
                ("/?pair=zz", "", "/"), ("/\\evil.test", "", "/"),
                ("/?pair=0123456789a", "", "/"), ("/", "#make", "/#make"),
                ("/", "#evil", "/"), ("/?pair=0123456789", "#make", "/?pair=0123456789")]:
            browser = Browser(self)
            await browser.open("/")
            status, location, _ = await browser.submit("/signin", user="alice",
                                                       password="correct horse",
                                                       next=next_path, hash=fragment)
            self.assertEqual((status, location), (303, back), (next_path, fragment))

    async def test_pairing_asks_for_sign_in_first_and_comes_back(self):
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        code = started["Code"]
        status, text = await self.browser.open("/?pair=" + code)
        self.assertIn('action="/signin"', text)
        self.assertIn(code, text)
        # A visitor's approval is sent to the sign-in instead.
        self.assertEqual((await self.browser.submit("/pair", code=code))[:2], (303, "/"))
        self.assertIsNone(self.store.live_pairing(code)["user_id"])
        status, location, _ = await self.browser.submit(
            "/signin", user="alice", password="correct horse", next="/?pair=" + code)
        self.assertEqual((status, location), (303, "/?pair=" + code))
        status, text = await self.browser.open(location)
        self.assertIn(f'<p class="code" aria-label="配对码">{code}</p>', text)
        self.assertEqual(await self.api("POST", "device/poll", {"secret": started["Secret"]}),
                         (200, {"Token": ""}))
        self.assertEqual((await self.browser.submit("/pair", with_csrf=False, code=code))[0], 403)
        status, _, text = await self.browser.submit("/pair", code=code)
        self.assertEqual(status, 200)
        self.assertIn("已批准", text)
        status, polled = await self.api("POST", "device/poll", {"secret": started["Secret"]})
        self.assertEqual(self.store.token_user(polled["Token"]), self.alice)

    async def test_the_approval_window_and_spent_and_malformed_codes(self):
        await self.browser.sign_in()
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        start = self.clock.now
        self.clock.now = start + 200
        for code in (started["Code"], started["Code"].lower()):  # as typed by hand
            status, text = await self.browser.open("/?pair=" + code)
            self.assertEqual(status, 200)
            self.assertIn('action="/pair"', text)
            self.assertIn(f'<p class="code" aria-label="配对码">{started["Code"]}</p>', text)
        # The countdown gets the seconds left by the service's clock, not a time of day.
        self.assertIn(f'data-left="{int(st.APPROVAL_WINDOW) - 200}"', text)
        # The program stops polling after about five minutes: no approval after that.
        self.clock.now = start + 295
        for code, heading in [(started["Code"], "配对码已失效"), ("0123456789", "配对码已失效"),
                              ("xyz", "配对码不对"), ("0123456789a", "配对码不对"),
                              ("012345678", "配对码不对")]:
            with self.subTest(code=code):
                status, text = await self.browser.open("/?pair=" + code)
                self.assertEqual(status, 404)
                self.assertNotIn('action="/pair"', text)
                self.assertIn(heading, text)
                status, _, text = await self.browser.submit("/pair", code=code)
                self.assertEqual(status, 404)
                self.assertIn(heading, text)
        self.assertIsNone(self.store.one("SELECT user_id FROM pairings")["user_id"])

    async def test_a_code_approved_by_one_account_stays_theirs(self):
        self.user("bob")
        _, started = await self.api("POST", "device/start", {"platform": "Windows"})
        code = started["Code"]
        await self.browser.sign_in()
        status, _, text = await self.browser.submit("/pair", code=code)
        self.assertEqual(status, 200)
        self.assertIn("几秒钟之内就会连上你的账号", text)
        bob = Browser(self)
        await bob.sign_in(user="bob")
        taken = "这个配对码已经被另一个账号批准了"
        self.assertIn(taken, (await bob.open("/?pair=" + code))[1])
        self.assertIn(taken, (await bob.submit("/pair", code=code))[2])
        _, polled = await self.api("POST", "device/poll", {"secret": started["Secret"]})
        self.assertEqual(self.store.token_user(polled["Token"]), self.alice)

    async def test_the_make_page_adopts_and_chooses(self):
        own = publish.add_work(self.store, sprite_sheet(), "<b>小橘</b>", self.alice)
        queued = publish.add_work(self.store, sprite_sheet(), "排队的", self.alice,
                                  status="queued")
        shared = publish.add_work(self.store, sprite_sheet(), "社区猫", None)
        unready = publish.add_work(self.store, sprite_sheet(), "没做完的猫", None,
                                   status="queued")
        bob = self.user("bob")
        bobs = publish.add_work(self.store, sprite_sheet(), "Bob's", bob)
        token = await self.paired_token(self.alice)
        await self.browser.sign_in()
        _, text = await self.browser.open("/")
        self.assertIn(html.escape("<b>小橘</b>"), text)
        self.assertNotIn("<b>小橘</b>", text)
        self.assertIn("排队中", text)
        self.assertIn("社区猫", text)
        self.assertNotIn("Bob", text)
        self.assertNotIn("没做完的猫", text)

        for _ in range(2):  # adopting again, from a page left open, changes nothing
            self.assertEqual((await self.browser.submit("/adopt", id=shared))[:2],
                             (303, "/#make"))
        for work in (bobs, unready):
            self.assertEqual((await self.browser.submit("/adopt", id=work))[0], 404)
        _, me = await self.api("GET", "me", token=token)
        self.assertEqual([w["ID"] for w in me["Adopted"]], [shared])

        for pet in ("mochi", shared, own):
            self.assertEqual((await self.browser.submit("/choose", id=pet))[:2], (303, "/#make"))
        for pet in (queued, bobs, "dragon"):
            self.assertEqual((await self.browser.submit("/choose", id=pet))[0], 404)
        self.assertEqual(await self.api("GET", "sync", token=token),
                         (200, {"Active": own, "Rev": 3}))
        _, text = await self.browser.open("/")
        self.assertRegex(text, r'<li class="pet chosen">.*/picture/' + own)

    async def test_pictures_only_for_who_may_see_them(self):
        own = publish.add_work(self.store, sprite_sheet(), "小橘", self.alice)
        bobs = publish.add_work(self.store, sprite_sheet(), "Bob's", self.user("bob"))
        shared = publish.add_work(self.store, sprite_sheet(256, "RGB"), "社区猫", None)
        self.assertEqual((await self.browser.open("/picture/" + own))[0], 404)
        await self.browser.open("/")  # nor does a visitor's session
        for work in (own, shared):
            self.assertEqual((await self.get("/picture/" + work,
                                             headers=self.browser.sent()))[0], 404)
        await self.browser.sign_in()
        for work, png in ((own, sprite_sheet()), (shared, sprite_sheet(256, "RGB"))):
            status, headers, body = await self.get("/picture/" + work,
                                                   headers=self.browser.sent())
            self.assertEqual((status, headers["Content-Type"], body), (200, "image/png", png))
        self.assertEqual((await self.browser.open("/picture/" + bobs))[0], 404)

    async def test_sign_out_ends_the_session(self):
        await self.browser.sign_in()
        cookie = self.browser.cookie
        status, location, _ = await self.browser.submit("/signout")
        self.assertEqual((status, location), (303, "/"))
        self.assertIsNone(self.store.session(cookie))
        attributes = [a.strip().lower() for a in self.browser.set_cookies[-1].split(";")]
        self.assertEqual(attributes[0], COOKIE.lower() + '=""')
        self.assertIn("max-age=0", attributes)
        _, text = await self.browser.open("/")
        self.assertIn('action="/signin"', text)

    async def test_sessions_end_after_their_lifetime(self):
        visitor = Browser(self)
        await visitor.open("/")
        await self.browser.sign_in()
        # A sign-in form left open for longer than a visitor's session has expired ...
        self.clock.now += st.VISITOR_LIFETIME + 1
        self.assertEqual((await visitor.submit("/signin", user="alice",
                                               password="correct horse", next="/"))[0], 403)
        # ... while a signed-in session lasts as long as its cookie.
        self.assertIn('id="make"', (await self.browser.open("/"))[1])
        self.clock.now += st.SESSION_LIFETIME - st.VISITOR_LIFETIME
        self.assertIn('action="/signin"', (await self.browser.open("/"))[1])

    async def test_pages_carry_security_headers(self):
        _, headers, _ = await self.get("/")
        self.assertIn("frame-ancestors 'none'", headers["Content-Security-Policy"])
        self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
        self.assertEqual((await self.get("/nothing"))[0], 404)
        self.assertEqual((await self.get("/site.css"))[0], 200)
