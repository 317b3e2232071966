"""Start-up: the configuration, the application with its sites and middlewares, and
the TLS servers."""

import asyncio
import dataclasses
import logging
import signal
import ssl

from aiohttp import abc, web

from . import api, customise, files, hooks, pages
from .store import Store

BODY_LIMIT = 64 * 1024
log = logging.getLogger("tovi.service")


@dataclasses.dataclass
class Config:
    origin: str             # "https://" + host, no port, no trailing slash
    file_domain: str        # the file host serves LABEL + "." + file_domain
    test_hooks: bool = False
    job_interval: float = 0  # seconds between runs of the customisation jobs; 0: none

    @property
    def origin_host(self):
        return self.origin[len("https://"):]

    def file_url(self, label, path):
        return f"https://{label}.{self.file_domain}{path}"

    def site(self, host):
        """("origin", None), ("files", label) or (None, None) for a Host header."""
        host = host.lower()
        if host.startswith("["):
            return None, None
        host = host.split(":", 1)[0]
        if host == self.origin_host:
            return "origin", None
        suffix = "." + self.file_domain
        if host.endswith(suffix) and len(host) > len(suffix):
            return "files", host[:-len(suffix)]
        return None, None


def check_config(config):
    if not config.origin.startswith("https://") or "/" in config.origin_host or \
            ":" in config.origin_host or not config.origin_host:
        raise ValueError("the origin must be https:// followed by a host name only")
    if not config.file_domain or config.file_domain != config.file_domain.lower() or \
            config.file_domain.startswith(".") or "/" in config.file_domain:
        raise ValueError("the file-host domain must be a lower-case DNS name")


class AccessLogger(abc.AbstractAccessLogger):
    """Method, host, path and status; never the query, headers or bodies."""

    def log(self, request, response, time):
        self.logger.info("%s %s %s %s %.3fs", request.method, request.host,
                         request.rel_url.raw_path, response.status, time)


def sni_name(request):
    ssl_object = request.transport.get_extra_info("ssl_object") if request.transport else None
    return getattr(ssl_object, "tovi_server_name", None)


SECURITY_HEADERS = {
    "Content-Security-Policy": "default-src 'none'; style-src 'self'; script-src 'self'; "
                               "img-src 'self'; form-action 'self'; frame-ancestors 'none'; "
                               "base-uri 'none'",
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
    "Strict-Transport-Security": "max-age=31536000",
    "Cache-Control": "no-store",
}


@web.middleware
async def sites(request, handler):
    """Chooses the site by the Host header (which must agree with the TLS server
    name), refuses large bodies, and keeps API errors JSON and free of redirects."""
    config = request.app["config"]
    site, label = config.site(request.headers.get("Host", ""))
    sni = sni_name(request)
    if site is None or (sni is not None and sni.lower() != request.headers["Host"].lower()
                        .split(":", 1)[0]):
        return web.json_response({"Error": "unknown host"}, status=421)
    path = request.rel_url.raw_path
    # The upload form's reader refuses a large photo itself, with a page the user can read.
    upload = site == "origin" and path == pages.UPLOAD_PATH
    if not upload and request.content_length is not None and request.content_length > BODY_LIMIT:
        return web.json_response({"Error": "body too large"}, status=413)
    if site == "files":
        try:
            return await files.file_host(request, label)
        except web.HTTPException as e:
            return web.json_response({"Error": e.reason}, status=e.status,
                                     headers={"Allow": e.headers["Allow"]}
                                     if "Allow" in e.headers else None)
    is_api = path.startswith("/api/")
    try:
        response = await handler(request)
    except web.HTTPException as e:
        headers = {"Allow": e.headers["Allow"]} if "Allow" in e.headers else None
        if is_api or path.startswith("/test/"):
            status = e.status if e.status >= 400 else 500  # the API never redirects
            response = web.json_response({"Error": e.text or e.reason}, status=status,
                                         headers=headers)
        elif e.status < 400:
            raise  # the pages' own See Other after a form
        else:
            response = pages.error_page(e.status, headers)
    if not is_api:
        for key, value in SECURITY_HEADERS.items():
            response.headers.setdefault(key, value)
    return response


def make_app(store, config):
    check_config(config)
    middlewares = [hooks.recorder, sites] if config.test_hooks else [sites]
    # aiohttp refuses a body that reaches client_max_size; one of exactly BODY_LIMIT passes.
    app = web.Application(middlewares=middlewares, client_max_size=BODY_LIMIT + 1)
    app["store"] = store
    app["config"] = config
    app.add_routes(api.routes())
    app.add_routes(files.routes())
    app.add_routes(pages.routes())
    if config.test_hooks:
        app["hooks"] = hooks.Hooks()
        app.add_routes(hooks.routes())
    if config.job_interval > 0:
        app.cleanup_ctx.append(job_runner)
    return app


async def job_runner(app):
    task = asyncio.create_task(customise.run_forever(app["store"], app["config"].job_interval))
    yield
    task.cancel()


def tls_context(cert, key, extra=()):
    """A TLS server context for cert/key; `extra` lists (server name, cert, key)
    served instead when the client asks for that name."""
    def context(cert, key):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(cert, key)
        return ctx
    main = context(cert, key)
    others = {name.lower(): context(c, k) for name, c, k in extra}

    def pick(ssl_object, server_name, _ctx):
        ssl_object.tovi_server_name = server_name
        if server_name and server_name.lower() in others:
            ssl_object.context = others[server_name.lower()]
        return None
    main.sni_callback = pick
    return main


async def serve(store, config, host, ports, tls):
    app = make_app(store, config)
    runner = web.AppRunner(app, access_log_class=AccessLogger, handle_signals=False)
    await runner.setup()
    for port in ports:
        # A scripted trickle may still be sending at shutdown; it is not waited for long.
        await web.TCPSite(runner, host, port, ssl_context=tls, reuse_address=True,
                          shutdown_timeout=1.0).start()
        log.info("serving %s on %s:%d", config.origin, host, port)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGINT, signal.SIGTERM):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    await runner.cleanup()
    store.close()
