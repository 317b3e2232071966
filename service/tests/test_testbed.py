"""The service as the test bed runs it: real TLS on port 443 under the test names, the
system trust store, the admin command prefix, and sign-in and device approval in a
real browser. Runs inside `scripts/testbed`."""

import asyncio
import json
import os
import re
import secrets
import shlex
import socket
import ssl
import subprocess
import unittest

import aiohttp

from service import store as st
from service.tests.chromium import Chromium
from service.tests.fixtures import sprite_sheet

BED = os.environ.get("TOVI_TESTBED_DIR")
ORIGIN = os.environ.get("TOVI_TESTBED_ORIGIN", "https://tovi.test")


def admin(*args, stdin=""):
    command = shlex.split(os.environ["TOVI_TESTBED_ADMIN"]) + list(args)
    done = subprocess.run(command, input=stdin, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise AssertionError(f"{args}: {done.stderr}")
    return done.stdout.strip()


def raw_get(server_name, host_header, path="/api/catalog", port=443, cafile=None):
    """One HTTP/1.1 request over TLS with the given server name and Host header;
    returns (status, peer certificate)."""
    context = ssl.create_default_context(cafile=cafile)
    with socket.create_connection(("127.0.0.1", port), timeout=10) as plain:
        with context.wrap_socket(plain, server_hostname=server_name) as tls:
            tls.sendall(f"GET {path} HTTP/1.1\r\nHost: {host_header}\r\n"
                        "Connection: close\r\n\r\n".encode())
            data = b""
            while chunk := tls.recv(65536):
                data += chunk
            return int(data.split(b" ", 2)[1]), tls.getpeercert()


@unittest.skipUnless(BED, "runs inside scripts/testbed")
class TestBed(unittest.TestCase):
    def test_names_ports_and_certificates(self):
        # The system trust store holds the run's CA: no cafile is given.
        for name, port in [("tovi.test", 443), ("eu.files.tovi.test", 443),
                           ("us.files.tovi.test", 443), ("tovi.test", 8443)]:
            with self.subTest(name=name, port=port):
                status, _ = raw_get(name, name, port=port)
                self.assertIn(status, (200, 404))
        with self.assertRaises(ssl.SSLCertVerificationError) as refused:
            raw_get("wrong.test", "wrong.test")
        self.assertIn("Hostname mismatch", str(refused.exception))
        with self.assertRaises(ssl.SSLCertVerificationError):
            raw_get("untrusted.test", "untrusted.test")
        status, cert = raw_get("untrusted.test", "untrusted.test",
                               cafile=os.path.join(BED, "other-ca.crt"))
        self.assertEqual(status, 421)
        self.assertEqual(dict(x[0] for x in cert["subject"])["commonName"], "untrusted.test")
        # The site follows the TLS server name, not a Host header that disagrees.
        self.assertEqual(raw_get("eu.files.tovi.test", "tovi.test")[0], 421)

    def test_browser_sign_in_approval_and_the_make_page(self):
        asyncio.run(self.browser_flow())

    async def browser_flow(self):
        name, password = "user" + secrets.token_hex(3), "a long password"
        admin("user", name, "--password-stdin", stdin=password + "\n")
        sheet = os.path.join(BED, "sheet.png")
        with open(sheet, "wb") as f:
            f.write(sprite_sheet())
        own = admin("work", sheet, "--name", "小橘的照片", "--user", name)
        admin("work", sheet, "--name", "排队的作品", "--user", name, "--status", "queued")
        shared = admin("work", sheet, "--name", "社区小猫", "--community")
        shots = os.environ.get("TOVI_SCREENSHOTS")
        async with aiohttp.ClientSession() as http, Chromium(os.environ["TOVI_TESTBED_CA"]) as page:
            async def api(method, path, body=None, token=None):
                headers = {"Authorization": "Bearer " + token} if token else {}
                async with http.request(method, f"{ORIGIN}/api/{path}", json=body,
                                        headers=headers) as response:
                    return response.status, await response.json()

            # Chromium checks certificates: a name the certificate lacks is refused.
            self.assertIn("ERR_CERT", await page.open("https://wrong.test/"))

            # A computer whose clock is 20 minutes fast still gets the code's full time.
            await page.send("Page.addScriptToEvaluateOnNewDocument", source="""
                (() => { const now = Date.now; Date.now = () => now() + 20 * 60 * 1000; })();""")
            _, started = await api("POST", "device/start", {"platform": "Windows"})
            code = started["Code"]
            self.assertEqual(await page.open(f"{ORIGIN}/?pair={code}"), "")
            self.assertIn("登录", await page.text())
            if shots:
                await page.screenshot(os.path.join(shots, "sign-in.png"))
            await page.submit(f"""
                document.querySelector('input[name=user]').value = {json.dumps(name)};
                document.querySelector('input[name=password]').value = {json.dumps(password)};
                document.querySelector('form[action="/signin"]').requestSubmit();""")
            self.assertEqual(await page.url(), f"{ORIGIN}/?pair={code}")
            text = await page.text()
            self.assertIn(code, text)
            left = re.search(r"配对码还有 (\d+):(\d\d) 有效", text)
            self.assertIsNotNone(left, text)
            self.assertTrue(st.APPROVAL_WINDOW - 60 < int(left[1]) * 60 + int(left[2])
                            <= st.APPROVAL_WINDOW, text)
            self.assertFalse(await page.run("document.getElementById('approve').disabled"))
            self.assertEqual(await page.run("document.cookie"), "")  # HttpOnly
            if shots:
                await page.screenshot(os.path.join(shots, "pair.png"))
            self.assertEqual(await api("POST", "device/poll", {"secret": started["Secret"]}),
                             (200, {"Token": ""}))
            await page.submit("document.getElementById('approve').click()")
            self.assertIn("已批准", await page.text())
            status, polled = await api("POST", "device/poll", {"secret": started["Secret"]})
            self.assertEqual(status, 200)
            token = polled["Token"]

            await page.open(f"{ORIGIN}/#make")
            text = await page.text()
            for shown in ("小橘的照片", "排队中", "社区小猫", "吐司 · 柯基"):
                self.assertIn(shown, text)
            await page.submit(f"""document.querySelector(
                'form[action="/adopt"] input[value="{shared}"]').form.requestSubmit()""")
            await page.submit(f"""document.querySelector(
                'form[action="/choose"] input[value="{own}"]').form.requestSubmit()""")
            self.assertEqual(await api("GET", "sync", token=token),
                             (200, {"Active": own, "Rev": 1}))
            _, me = await api("GET", "me", token=token)
            self.assertEqual([w["ID"] for w in me["Adopted"]], [shared])
            self.assertTrue(await page.run(
                "[...document.images].every(i => i.complete && i.naturalWidth === 256)"))
            if shots:
                await page.screenshot(os.path.join(shots, "make.png"))
