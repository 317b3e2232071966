"""Command line: `python3 -m service serve ...` runs the service,
`python3 -m service admin ...` changes its database."""

import argparse
import asyncio
import logging
import sys

from . import admin, app
from .store import Store


def serve(argv):
    p = argparse.ArgumentParser(prog="python3 -m service serve",
                                description="Runs the account service over HTTPS.")
    p.add_argument("--db", required=True, help="the SQLite database file")
    p.add_argument("--origin", required=True, help="https://HOST, no port, no trailing slash")
    p.add_argument("--file-domain", required=True,
                   help="DNS domain whose sub-hosts serve the hosted files")
    p.add_argument("--cert", required=True, help="PEM certificate chain")
    p.add_argument("--key", required=True, help="PEM private key")
    p.add_argument("--sni-cert", nargs=3, action="append", default=[],
                   metavar=("NAME", "CERT", "KEY"),
                   help="serve this certificate when the client asks for NAME")
    p.add_argument("--host", default="0.0.0.0", help="address to listen on")
    p.add_argument("--port", type=int, action="append", help="port (repeatable; 443)")
    p.add_argument("--test-hooks", action="store_true",
                   help="enable the /test/ hooks and the request log (tests only)")
    p.add_argument("--job-interval", type=float, default=2.0,
                   help="seconds between runs of the customisation jobs (0: never)")
    a = p.parse_args(argv)
    logging.basicConfig(level=logging.INFO, format="%(asctime)s %(message)s")
    config = app.Config(origin=a.origin, file_domain=a.file_domain, test_hooks=a.test_hooks,
                        job_interval=a.job_interval)
    try:
        app.check_config(config)
    except ValueError as e:
        p.error(str(e))
    tls = app.tls_context(a.cert, a.key, a.sni_cert)
    asyncio.run(app.serve(Store(a.db), config, a.host, a.port or [443], tls))


def main(argv):
    if not argv or argv[0] not in ("serve", "admin"):
        print("usage: python3 -m service {serve|admin} ...", file=sys.stderr)
        return 2
    if argv[0] == "serve":
        serve(argv[1:])
        return 0
    return admin.main(argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
