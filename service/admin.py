"""The admin command line: python3 -m service admin --db FILE COMMAND ...

It works on the service's database directly, also while the service runs."""

import argparse
import getpass
import os
import sqlite3
import sys

from . import customise, publish
from .publish import Refused
from .store import Store

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_password(a):
    if a.password_stdin:
        return sys.stdin.readline().rstrip("\n")
    first = getpass.getpass("密码: ")
    if first != getpass.getpass("再输一次: "):
        raise Refused("the two passwords differ")
    return first


def cmd_user(store, a):
    password = read_password(a)
    if len(password) < 8:
        raise Refused("a password needs at least 8 characters")
    try:
        store.add_user(a.name, password)
    except sqlite3.IntegrityError:
        raise Refused(f"there already is a user {a.name}")
    print(f"user {a.name} created")


def cmd_password(store, a):
    password = read_password(a)
    if len(password) < 8:
        raise Refused("a password needs at least 8 characters")
    if not store.set_password(a.name, password):
        raise Refused(f"there is no user {a.name}")
    print(f"password of {a.name} changed")


def parse_moves(text):
    try:
        return [int(m) for m in text.split(",")]
    except ValueError:
        raise Refused("the action order is a comma-separated list such as 1,2,3,4")


def cmd_work(store, a):
    owner = None
    if a.user is not None:
        row = store.user_by_name(a.user)
        if row is None:
            raise Refused(f"there is no user {a.user}")
        owner = row["id"]
    with open(a.png, "rb") as f:
        png = f.read()
    work_id = publish.add_work(store, png, a.name, owner_id=owner, status=a.status,
                               moves=parse_moves(a.moves), file_host=a.file_host)
    print(work_id)


def cmd_photo(store, a):
    row = store.user_by_name(a.user)
    if row is None:
        raise Refused(f"there is no user {a.user}")
    with open(a.photo, "rb") as f:
        print(customise.submit(store, row["id"], f.read(), a.name))


def cmd_jobs(store, a):
    for work_id in customise.run_pending(store):
        print(work_id)


def cmd_status(store, a):
    if not store.set_work_status(a.id, a.status):
        raise Refused(f"there is no work {a.id}")
    print(f"work {a.id} is {a.status}")


def cmd_works(store, a):
    for row in store.all("SELECT w.id, w.name, w.status, u.name AS owner FROM works w "
                         "LEFT JOIN users u ON u.id = w.owner_id ORDER BY w.created"):
        print(row["id"], row["status"], row["owner"] or "(community)", row["name"], sep="\t")


def cmd_pack(store, a):
    with open(a.file, "rb") as f:
        path = publish.publish_pack(store, f.read(), file_host=a.file_host)
    print(f"tuning pack published at {a.file_host}.<file-host domain>{path}")


def inside_repo(path):
    real = os.path.realpath(path)
    return real == REPO or real.startswith(REPO + os.sep)


def cmd_keygen(store, a):
    if inside_repo(a.out):
        raise Refused("keep the private key outside the repository")
    try:
        print(publish.make_keys(a.out))
    except FileExistsError:
        raise Refused(f"{a.out} exists already; it is never overwritten")


def cmd_release(store, a):
    with open(a.archive, "rb") as f:
        archive = f.read()
    publish.publish_release(store, publish.load_key(a.key), a.build, archive)
    print(f"build {a.build} published as /downloads/{publish.archive_name(a.build)} "
          f"with /downloads/{publish.MANIFEST_NAME}")


def parser():
    p = argparse.ArgumentParser(prog="python3 -m service admin",
                                description="Changes the account service's database.")
    p.add_argument("--db", required=True, help="the service's SQLite database file")
    sub = p.add_subparsers(dest="command", required=True)

    s = sub.add_parser("user", help="create a user (the password is asked for)")
    s.add_argument("name")
    s.add_argument("--password-stdin", action="store_true",
                   help="read the password from the first line of standard input")
    s.set_defaults(run=cmd_user)

    s = sub.add_parser("password", help="set a user's password")
    s.add_argument("name")
    s.add_argument("--password-stdin", action="store_true")
    s.set_defaults(run=cmd_password)

    s = sub.add_parser("work", help="add a work from a 2 x 2 sprite-sheet PNG; prints its id")
    s.add_argument("png")
    s.add_argument("--name", required=True, help="the name users see")
    who = s.add_mutually_exclusive_group(required=True)
    who.add_argument("--user", help="the user the work was made for")
    who.add_argument("--community", action="store_true", help="a community work to adopt")
    s.add_argument("--status", default="ready", help="the job's state: ready, queued, ...")
    s.add_argument("--moves", default="1,2,3,4", help="default action order, e.g. 1,5,3")
    s.add_argument("--file-host", default=publish.DEFAULT_FILE_HOST,
                   help="sub-host label of the file host (default eu)")
    s.set_defaults(run=cmd_work)

    s = sub.add_parser("photo", help="queue a customisation job: a photo that becomes a "
                       "sprite sheet; prints the work's id")
    s.add_argument("photo")
    s.add_argument("--user", required=True, help="the user the work is made for")
    s.add_argument("--name", required=True, help="the name users see")
    s.set_defaults(run=cmd_photo)

    s = sub.add_parser("jobs", help="make the sheets of the waiting customisation jobs now; "
                       "prints the ids of the works made ready")
    s.set_defaults(run=cmd_jobs)

    s = sub.add_parser("status", help="set the state of a work")
    s.add_argument("id")
    s.add_argument("status")
    s.set_defaults(run=cmd_status)

    s = sub.add_parser("works", help="list the works")
    s.set_defaults(run=cmd_works)

    s = sub.add_parser("pack", help="publish a tuning pack (JSON) and link it from the catalogue")
    s.add_argument("file")
    s.add_argument("--file-host", default=publish.DEFAULT_FILE_HOST)
    s.set_defaults(run=cmd_pack)

    s = sub.add_parser("keygen", help="make an Ed25519 key pair for releases; prints the "
                       "public key in base64")
    s.add_argument("--out", required=True, help="new file for the private key, outside the repo")
    s.set_defaults(run=cmd_keygen)

    s = sub.add_parser("release", help="publish a signed release manifest and its archive")
    s.add_argument("archive", help="the zip archive of the build")
    s.add_argument("--build", type=int, required=True, help="the build number, above 1 to "
                   "be offered as an update")
    s.add_argument("--key", required=True, help="the private key file from keygen")
    s.set_defaults(run=cmd_release)
    return p


def main(argv):
    a = parser().parse_args(argv)
    store = Store(a.db) if a.run is not cmd_keygen else None  # a key needs no database
    try:
        a.run(store, a)
    except (Refused, OSError, ValueError) as e:
        print(f"admin: {e}", file=sys.stderr)
        return 1
    finally:
        if store is not None:
            store.close()
    return 0
