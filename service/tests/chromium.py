"""Headless Chromium driven over its DevTools protocol (aiohttp's websocket client).
The browser trusts the test bed's CA through an NSS database of its own and still
checks every certificate."""

import asyncio
import base64
import json
import os
import shutil
import subprocess
import tempfile

import aiohttp

BINARIES = ("/usr/lib/chromium/chromium", "/usr/bin/chromium")


def binary():
    for path in BINARIES:
        if os.access(path, os.X_OK):
            return path
    return shutil.which("chromium")


class Chromium:
    def __init__(self, ca_file):
        self.ca_file = ca_file
        self.home = None
        self.process = None
        self.session = None
        self.socket = None
        self.next_id = 0
        self.events = asyncio.Queue()
        self.replies = {}
        self.reader = None
        self.frame = None       # the page's main frame
        self.documents = set()  # loader ids of the documents the main frame has had

    async def __aenter__(self):
        self.home = tempfile.mkdtemp(prefix="tovi-chromium-")
        nssdb = os.path.join(self.home, ".pki", "nssdb")
        os.makedirs(nssdb)
        subprocess.run(["certutil", "-N", "-d", "sql:" + nssdb, "--empty-password"],
                       check=True, capture_output=True)
        subprocess.run(["certutil", "-A", "-d", "sql:" + nssdb, "-n", "tovi-testbed",
                        "-t", "C,,", "-i", self.ca_file], check=True, capture_output=True)
        profile = os.path.join(self.home, "profile")
        flags = ["--headless=new", "--disable-gpu", "--no-first-run",
                 "--no-default-browser-check", "--no-proxy-server", "--disable-extensions",
                 "--disable-background-networking", "--disable-sync", "--mute-audio",
                 "--window-size=1000,900", "--remote-debugging-port=0",
                 "--user-data-dir=" + profile, "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        self.process = subprocess.Popen([binary(), *flags], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL,
                                        env=dict(os.environ, HOME=self.home))
        port_file = os.path.join(profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file):
                with open(port_file) as f:
                    lines = f.read().split()
                if len(lines) == 2:
                    break
            if self.process.poll() is not None:
                raise RuntimeError("Chromium ended at start")
            await asyncio.sleep(0.1)
        else:
            raise RuntimeError("Chromium did not open its DevTools port")
        self.session = aiohttp.ClientSession()
        async with self.session.get(f"http://127.0.0.1:{lines[0]}/json/list") as response:
            targets = await response.json()
        page = next(t for t in targets if t["type"] == "page")
        self.socket = await self.session.ws_connect(page["webSocketDebuggerUrl"],
                                                    max_msg_size=64 * 1024 * 1024)
        self.reader = asyncio.create_task(self.read())
        await self.send("Page.enable")
        await self.send("Runtime.enable")
        # Load events that name their document: a page that failed to open still loads
        # an error page, and its plain load event can come after the next navigation
        # has begun.
        await self.send("Page.setLifecycleEventsEnabled", enabled=True)
        tree = (await self.send("Page.getFrameTree"))["frameTree"]["frame"]
        self.frame = tree["id"]
        self.documents.add(tree["loaderId"])
        return self

    async def __aexit__(self, *exc):
        if self.reader:
            self.reader.cancel()
        if self.socket:
            await self.socket.close()
        if self.session:
            await self.session.close()
        if self.process:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    async def read(self):
        async for message in self.socket:
            data = json.loads(message.data)
            if "id" in data and data["id"] in self.replies:
                self.replies.pop(data["id"]).set_result(data)
            elif "method" in data:
                await self.events.put(data)

    async def send(self, method, **params):
        self.next_id += 1
        reply = asyncio.get_running_loop().create_future()
        self.replies[self.next_id] = reply
        await self.socket.send_str(json.dumps({"id": self.next_id, "method": method,
                                               "params": params}))
        data = await asyncio.wait_for(reply, 30)
        if "error" in data:
            raise RuntimeError(f"{method}: {data['error']}")
        return data["result"]

    async def loaded(self, loader=None):
        """Waits until the main frame's document `loader` has loaded, or without
        `loader`, a document the frame has not had before."""
        while True:
            event = await asyncio.wait_for(self.events.get(), 30)
            if event["method"] != "Page.lifecycleEvent":
                continue
            params = event["params"]
            if params["name"] != "load" or params["frameId"] != self.frame:
                continue
            if params["loaderId"] == loader or (loader is None and
                                                params["loaderId"] not in self.documents):
                self.documents.add(params["loaderId"])
                return

    def drain(self):
        while not self.events.empty():
            self.events.get_nowait()

    async def open(self, url):
        """Navigates and waits for the page; returns the navigation's error text
        (empty when the page loaded)."""
        self.drain()
        result = await self.send("Page.navigate", url=url)
        loader = result.get("loaderId")  # none when only the fragment changed
        if loader:
            self.documents.add(loader)
        if result.get("errorText"):
            return result["errorText"]
        if loader:
            await self.loaded(loader)
        return ""

    async def run(self, expression):
        result = await self.send("Runtime.evaluate", expression=expression,
                                 returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def submit(self, expression):
        """Runs an expression that submits a form and waits for the next page."""
        self.drain()
        await self.run(expression)
        await self.loaded()

    async def text(self):
        return await self.run("document.body.innerText")

    async def url(self):
        return await self.run("location.href")

    async def screenshot(self, path):
        result = await self.send("Page.captureScreenshot", format="png",
                                 captureBeyondViewport=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(result["data"]))
