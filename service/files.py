"""The file host (encrypted pictures and the tuning pack, on sub-hosts of the
file-host domain) and the download area /downloads/ on the origin (the release
manifest and archives). Both serve stored bytes to anybody who knows the path."""

import re

from aiohttp import web

DOWNLOAD_NAME = re.compile(r"^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$")


def stored(row, request):
    if row is None:
        raise web.HTTPNotFound(text="not found")
    headers = {"Cache-Control": "no-store", "X-Content-Type-Options": "nosniff"}
    return web.Response(body=bytes(row["body"]), content_type=row["type"], headers=headers)


async def file_host(request, label):
    """A request on the file host `label` + "." + the file-host domain."""
    if request.method not in ("GET", "HEAD"):
        raise web.HTTPMethodNotAllowed(request.method, ["GET", "HEAD"])
    return stored(request.app["store"].file(label, request.rel_url.raw_path), request)


async def download(request):
    name = request.match_info["name"]
    if not DOWNLOAD_NAME.match(name):
        raise web.HTTPNotFound(text="not found")
    return stored(request.app["store"].download(name), request)


def routes():
    return [web.get("/downloads/{name}", download)]
