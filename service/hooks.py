"""Test hooks, present only when the service runs with its test flag: a log of every
request received, scripted answers for the next requests of a path, and shortcuts
that stand in for a user in the browser (approve a pairing, revoke tokens, choose the
active pet)."""

import asyncio
import json

from aiohttp import web

from . import pages

LOG_LIMIT = 5000  # the oldest entries go first


class Hooks:
    def __init__(self):
        self.log = []
        self.scripts = []

    def record(self, request, body):
        if len(self.log) >= LOG_LIMIT:
            del self.log[0]
        self.log.append({
            "Host": request.headers.get("Host", ""),
            "Method": request.method,
            "Path": request.rel_url.raw_path,
            "Query": request.rel_url.raw_query_string,
            "Headers": [[k.decode("latin-1"), v.decode("latin-1")]
                        for k, v in request.raw_headers],
            "Body": body.decode("utf-8", "replace"),
        })

    def take_script(self, request):
        """The scripted answer for this request, if one is waiting; each use counts."""
        host = request.headers.get("Host", "").lower()
        host = host.rsplit(":", 1)[0] if not host.endswith("]") else host
        for script in self.scripts:
            if script["path"] != request.rel_url.raw_path:
                continue
            if script.get("host") is not None and script["host"].lower() != host:
                continue
            script["count"] -= 1
            if script["count"] <= 0:
                self.scripts.remove(script)
            return script
        return None


def parse_script(body):
    """Checks a script request; returns the script or raises ValueError."""
    if not isinstance(body, dict):
        raise ValueError("object expected")
    path, status = body.get("path"), body.get("status")
    if not isinstance(path, str) or not path.startswith("/"):
        raise ValueError("path expected")
    if not isinstance(status, int) or not 200 <= status <= 599:
        raise ValueError("status between 200 and 599 expected")
    script = {"path": path, "status": status, "host": body.get("host"),
              "count": body.get("count", 1), "headers": body.get("headers") or {},
              "trickle_ms": body.get("trickle_ms"), "trickle_bytes": body.get("trickle_bytes", 1)}
    if "body" in body and body["body"] is not None:
        if not isinstance(body["body"], str):
            raise ValueError("body must be text")
        script["data"] = body["body"].encode()
    else:
        size = body.get("size", 0)
        if not isinstance(size, int) or not 0 <= size <= 64 * 1024 * 1024:
            raise ValueError("size out of range")
        script["data"] = b"a" * size
    if script["host"] is not None and not isinstance(script["host"], str):
        raise ValueError("host must be text")
    if not isinstance(script["count"], int) or script["count"] < 1:
        raise ValueError("count must be positive")
    if not isinstance(script["headers"], dict) or not all(
            isinstance(k, str) and isinstance(v, str) for k, v in script["headers"].items()):
        raise ValueError("headers must map text to text")
    for key in ("trickle_ms", "trickle_bytes"):
        if script[key] is not None and (not isinstance(script[key], int) or script[key] < 1):
            raise ValueError(key + " must be a positive integer")
    return script


async def answer(request, script):
    """Sends a scripted answer, trickling the body when asked to."""
    headers = dict(script["headers"])
    data = script["data"]
    if not script["trickle_ms"]:
        if not any(k.lower() == "content-type" for k in headers):
            headers["Content-Type"] = "text/plain; charset=utf-8"
        return web.Response(status=script["status"], body=data, headers=headers)
    response = web.StreamResponse(status=script["status"], headers=headers)
    response.content_length = len(data)
    if not any(k.lower() == "content-type" for k in headers):
        response.content_type = "text/plain"
    await response.prepare(request)
    step = script["trickle_bytes"]
    try:
        for at in range(0, len(data), step):
            await response.write(data[at:at + step])
            await asyncio.sleep(script["trickle_ms"] / 1000)
        await response.write_eof()
    except (ConnectionError, RuntimeError):
        pass  # the client gave up, which is what a trickle usually tests
    return response


@web.middleware
async def recorder(request, handler):
    """Logs every request except the hooks' own, then plays a scripted answer if one
    waits for its path."""
    if request.rel_url.raw_path.startswith("/test/"):
        return await handler(request)
    hooks = request.app["hooks"]
    if request.rel_url.raw_path == pages.UPLOAD_PATH:
        # A photo is streamed to its form handler, past the limit of other bodies.
        hooks.record(request, b"")
        return await handler(request)
    try:
        body = await request.read()
    except web.HTTPRequestEntityTooLarge:
        hooks.record(request, b"")
        raise
    hooks.record(request, body)
    script = hooks.take_script(request)
    if script is not None:
        return await answer(request, script)
    return await handler(request)


async def json_body(request):
    try:
        return json.loads(await request.read())
    except ValueError:
        raise web.HTTPBadRequest(text="JSON expected")


def hook_user(request, body):
    store = request.app["store"]
    user = store.user_by_name(body.get("user", "")) if isinstance(body, dict) else None
    if user is None:
        raise web.HTTPNotFound(text="no such user")
    return user


async def script(request):
    try:
        entry = parse_script(await json_body(request))
    except ValueError as e:
        raise web.HTTPBadRequest(text=str(e))
    request.app["hooks"].scripts.append(entry)
    return web.json_response({})


async def log(request):
    return web.json_response({"Requests": request.app["hooks"].log})


async def reset(request):
    hooks = request.app["hooks"]
    hooks.log.clear()
    hooks.scripts.clear()
    return web.json_response({})


async def approve(request):
    body = await json_body(request)
    user = hook_user(request, body)
    code = body.get("code")
    if not isinstance(code, str) or not request.app["store"].approve_pairing(code, user["id"]):
        raise web.HTTPNotFound(text="no such pairing")
    return web.json_response({})


async def revoke(request):
    user = hook_user(request, await json_body(request))
    count = request.app["store"].revoke_user_tokens(user["id"])
    return web.json_response({"Revoked": count})


async def active(request):
    body = await json_body(request)
    user = hook_user(request, body)
    if not isinstance(body.get("id"), str):
        raise web.HTTPBadRequest(text="id expected")
    store = request.app["store"]
    store.set_active(user["id"], body["id"])
    return web.json_response({"Rev": store.user(user["id"])["rev"]})


def routes():
    return [
        web.post("/test/script", script),
        web.get("/test/log", log),
        web.post("/test/reset", reset),
        web.post("/test/approve", approve),
        web.post("/test/revoke", revoke),
        web.post("/test/active", active),
    ]
