"""The pages in the browser."""

from aiohttp import web


def error_page(status, headers=None):
    return web.Response(status=status, text=f"{status}", headers=headers)


async def home(request):
    return web.Response(text="<!doctype html><title>绒绒湾</title>", content_type="text/html")


def routes():
    return [web.get("/", home)]
