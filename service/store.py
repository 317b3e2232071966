"""All state of the service in one SQLite database (WAL): users, browser sessions,
device tokens, pairings, works, adoptions, hosted files and downloads.

Secrets (tokens, pairing secrets, session ids) are kept only as SHA-256 digests."""

import hashlib
import hmac
import json
import os
import secrets
import sqlite3
import time

BUILT_IN_PETS = ("toast", "mochi", "mint")
# The program polls 100 times, 3 s apart, then gives up: a code is approvable only for
# a little less than that, so that an approval always meets a poll. The row's `expires`
# is the end of this window.
APPROVAL_WINDOW = 290.0
# An approved pairing's token can still be collected until this long after the start,
# so that a poll delayed by a slow network does not lose a last-second approval.
PAIRING_LIFETIME = 600.0
COLLECT_GRACE = PAIRING_LIFETIME - APPROVAL_WINDOW
SESSION_LIFETIME = 30 * 24 * 3600.0
VISITOR_LIFETIME = 24 * 3600.0  # a session that has not signed in yet
DEFAULT_MOVES = [1, 2, 3, 4]

SCHEMA = """
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  password TEXT NOT NULL,
  active TEXT NOT NULL DEFAULT 'toast',
  rev INTEGER NOT NULL DEFAULT 0,
  created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  hash TEXT PRIMARY KEY,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  csrf TEXT NOT NULL,
  expires REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS pairings (
  code TEXT PRIMARY KEY,
  secret_hash TEXT NOT NULL UNIQUE,
  platform TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  expires REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS works (
  id TEXT PRIMARY KEY,
  owner_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  status TEXT NOT NULL,
  moves TEXT NOT NULL,
  unlock TEXT NOT NULL,
  sha TEXT NOT NULL,
  file_host TEXT NOT NULL,
  file_path TEXT NOT NULL,
  picture BLOB NOT NULL,
  created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS adoptions (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  work_id TEXT NOT NULL REFERENCES works(id) ON DELETE CASCADE,
  created REAL NOT NULL,
  PRIMARY KEY (user_id, work_id)
);
CREATE TABLE IF NOT EXISTS photos (
  work_id TEXT PRIMARY KEY REFERENCES works(id) ON DELETE CASCADE,
  photo BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS files (
  host TEXT NOT NULL,
  path TEXT NOT NULL,
  type TEXT NOT NULL,
  body BLOB NOT NULL,
  PRIMARY KEY (host, path)
);
CREATE TABLE IF NOT EXISTS downloads (
  name TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  body BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
"""


def digest(secret):
    """The stored form of a secret: SHA-256 of its text, in hexadecimal."""
    return hashlib.sha256(secret.encode()).hexdigest()


def new_secret():
    """32 random bytes as 64 hexadecimal digits."""
    return secrets.token_hex(32)


def hash_password(password, salt=None):
    salt = salt if salt is not None else os.urandom(16)
    n, r, p = 2 ** 14, 8, 1
    key = hashlib.scrypt(password.encode(), salt=salt, n=n, r=r, p=p, dklen=32)
    return f"scrypt${n}${r}${p}${salt.hex()}${key.hex()}"


def check_password(password, stored):
    try:
        kind, n, r, p, salt, key = stored.split("$")
        if kind != "scrypt":
            return False
        got = hashlib.scrypt(password.encode(), salt=bytes.fromhex(salt), n=int(n),
                             r=int(r), p=int(p), dklen=len(key) // 2)
    except (ValueError, TypeError):
        return False
    return hmac.compare_digest(got.hex(), key)


NO_PASSWORD = "scrypt$16384$8$1$" + "00" * 16 + "$" + "00" * 32


class Store:
    """One open database. `clock` gives the time in seconds (replaceable in tests)."""

    def __init__(self, path, clock=time.time):
        self.path = path
        self.clock = clock
        self.db = sqlite3.connect(path, isolation_level=None, check_same_thread=False)
        self.db.row_factory = sqlite3.Row
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA foreign_keys=ON")
        self.db.execute("PRAGMA busy_timeout=5000")
        self.db.executescript(SCHEMA)

    def close(self):
        self.db.close()

    def one(self, sql, *args):
        return self.db.execute(sql, args).fetchone()

    def all(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def run(self, sql, *args):
        return self.db.execute(sql, args)

    # users

    def add_user(self, name, password):
        cur = self.run("INSERT INTO users (name, password, created) VALUES (?, ?, ?)",
                       name, hash_password(password), self.clock())
        return cur.lastrowid

    def set_password(self, name, password):
        return self.run("UPDATE users SET password = ? WHERE name = ?",
                        hash_password(password), name).rowcount == 1

    def user_by_name(self, name):
        return self.one("SELECT * FROM users WHERE name = ?", name)

    def user(self, user_id):
        return self.one("SELECT * FROM users WHERE id = ?", user_id)

    def password_of(self, name):
        """(user row or None, stored password hash). For a missing user the hash is
        one that no password matches after the same scrypt work, so a sign-in takes
        as long whether or not the user exists."""
        row = self.user_by_name(name)
        return row, row["password"] if row is not None else NO_PASSWORD

    def set_active(self, user_id, pet_id):
        """Makes pet_id the account's main pet; every choice is a new revision."""
        self.run("UPDATE users SET active = ?, rev = rev + 1 WHERE id = ?", pet_id, user_id)

    # browser sessions

    def new_session(self, user_id=None):
        """A fresh session; returns (cookie value, csrf token)."""
        sid, csrf = new_secret(), new_secret()
        lifetime = SESSION_LIFETIME if user_id is not None else VISITOR_LIFETIME
        self.run("DELETE FROM sessions WHERE expires < ?", self.clock())
        self.run("INSERT INTO sessions (hash, user_id, csrf, expires) VALUES (?, ?, ?, ?)",
                 digest(sid), user_id, csrf, self.clock() + lifetime)
        return sid, csrf

    def session(self, sid):
        if not sid:
            return None
        return self.one("SELECT * FROM sessions WHERE hash = ? AND expires >= ?",
                        digest(sid), self.clock())

    def end_session(self, sid):
        self.run("DELETE FROM sessions WHERE hash = ?", digest(sid))

    # device tokens

    def new_token(self, user_id):
        token = new_secret()
        self.run("INSERT INTO tokens (hash, user_id, created) VALUES (?, ?, ?)",
                 digest(token), user_id, self.clock())
        return token

    def token_user(self, token):
        row = self.one("SELECT user_id FROM tokens WHERE hash = ?", digest(token))
        return row["user_id"] if row else None

    def revoke_token(self, token):
        self.run("DELETE FROM tokens WHERE hash = ?", digest(token))

    def revoke_user_tokens(self, user_id):
        return self.run("DELETE FROM tokens WHERE user_id = ?", user_id).rowcount

    # pairings

    def live_pairings(self):
        """The SQL condition, and its arguments, for a pairing that is still of use:
        approvable, or approved and its token not yet collected."""
        now = self.clock()
        return ("(expires >= ? OR (user_id IS NOT NULL AND expires >= ?))",
                (now, now - COLLECT_GRACE))

    def start_pairing(self, platform):
        """A new pairing; returns (code, secret). The code is unique among the kept
        pairings; those past their grace are forgotten first."""
        now = self.clock()
        self.run("DELETE FROM pairings WHERE expires < ?", now - COLLECT_GRACE)
        secret = new_secret()
        while True:
            code = secrets.token_hex(5).upper()
            try:
                self.run("INSERT INTO pairings (code, secret_hash, platform, expires) "
                         "VALUES (?, ?, ?, ?)", code, digest(secret), platform,
                         now + APPROVAL_WINDOW)
                return code, secret
            except sqlite3.IntegrityError:
                continue

    def live_pairing(self, code):
        live, args = self.live_pairings()
        return self.one(f"SELECT * FROM pairings WHERE code = ? AND {live}", code.upper(), *args)

    def approve_pairing(self, code, user_id):
        """Approves a pairing within its approval window and not yet approved; False
        when there is none."""
        return self.run("UPDATE pairings SET user_id = ? WHERE code = ? AND expires >= ? "
                        "AND user_id IS NULL", user_id, code.upper(), self.clock()).rowcount == 1

    def poll_pairing(self, secret):
        """None for an unknown or spent pairing, one unapproved past its window or
        approved past its grace; "" while it waits, else the new token. Handing out the
        token spends the pairing."""
        live, args = self.live_pairings()
        row = self.one(f"SELECT * FROM pairings WHERE secret_hash = ? AND {live}",
                       digest(secret), *args)
        if row is None:
            return None
        if row["user_id"] is None:
            return ""
        with self.db:
            self.run("BEGIN IMMEDIATE")
            spent = self.run("DELETE FROM pairings WHERE code = ? AND secret_hash = ?",
                             row["code"], row["secret_hash"]).rowcount
            if spent != 1:
                return None
            return self.new_token(row["user_id"])

    # works

    def add_work(self, work):
        self.run("INSERT INTO works (id, owner_id, name, status, moves, unlock, sha, "
                 "file_host, file_path, picture, created) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?)", work["id"], work["owner_id"], work["name"], work["status"],
                 json.dumps(work["moves"]), work["unlock"], work["sha"],
                 work["file_host"], work["file_path"], work["picture"], self.clock())

    def work(self, work_id):
        return self.one("SELECT * FROM works WHERE id = ?", work_id)

    def set_work_status(self, work_id, status):
        return self.run("UPDATE works SET status = ? WHERE id = ?",
                        status, work_id).rowcount == 1

    def own_works(self, user_id):
        return self.all("SELECT * FROM works WHERE owner_id = ? ORDER BY created, rowid", user_id)

    def adopted_works(self, user_id):
        return self.all("SELECT w.* FROM works w JOIN adoptions a ON a.work_id = w.id "
                        "WHERE a.user_id = ? ORDER BY a.created, a.rowid", user_id)

    def community_works(self):
        return self.all("SELECT * FROM works WHERE owner_id IS NULL ORDER BY created, rowid")

    def adopt(self, user_id, work_id):
        """Adopts a ready community work; False when there is none by that id."""
        row = self.work(work_id)
        if row is None or row["owner_id"] is not None or row["status"] != "ready":
            return False
        self.run("INSERT OR IGNORE INTO adoptions (user_id, work_id, created) VALUES (?, ?, ?)",
                 user_id, work_id, self.clock())
        return True

    def user_work(self, user_id, work_id):
        """A ready work the user may wear: made for them or adopted by them."""
        row = self.one("SELECT w.* FROM works w WHERE w.id = ? AND w.status = 'ready' AND "
                       "(w.owner_id = ? OR EXISTS (SELECT 1 FROM adoptions a WHERE "
                       "a.work_id = w.id AND a.user_id = ?))", work_id, user_id, user_id)
        return row

    def community_work(self, work_id):
        return self.one("SELECT * FROM works WHERE id = ? AND owner_id IS NULL AND "
                        "status = 'ready'", work_id)

    # customisation jobs: a queued work whose photo waits for its sheet

    def add_job(self, user_id, name, photo):
        work_id = secrets.token_hex(16)
        with self.db:
            self.run("BEGIN IMMEDIATE")
            self.add_work({"id": work_id, "owner_id": user_id, "name": name,
                           "status": "queued", "moves": DEFAULT_MOVES, "unlock": "",
                           "sha": "", "file_host": "", "file_path": "", "picture": b""})
            self.run("INSERT INTO photos (work_id, photo) VALUES (?, ?)", work_id, photo)
        return work_id

    def waiting_jobs(self):
        return self.all("SELECT p.work_id, p.photo FROM photos p JOIN works w ON "
                        "w.id = p.work_id ORDER BY w.created, w.id")

    def finish_job(self, work_id, png, sealed, unlock, file_host, file_path):
        """Publishes the job's sheet and marks its work ready, all at once."""
        with self.db:
            self.run("BEGIN IMMEDIATE")
            self.put_file(file_host, file_path, sealed, "application/octet-stream")
            self.run("UPDATE works SET status = 'ready', unlock = ?, sha = ?, file_host = ?, "
                     "file_path = ?, picture = ? WHERE id = ?", unlock,
                     hashlib.sha256(png).hexdigest(), file_host, file_path, png, work_id)
            self.run("DELETE FROM photos WHERE work_id = ?", work_id)

    def fail_job(self, work_id):
        with self.db:
            self.run("BEGIN IMMEDIATE")
            self.run("UPDATE works SET status = 'failed' WHERE id = ?", work_id)
            self.run("DELETE FROM photos WHERE work_id = ?", work_id)

    # hosted files and downloads

    def put_file(self, host, path, body, content_type):
        self.run("INSERT OR REPLACE INTO files (host, path, type, body) VALUES (?, ?, ?, ?)",
                 host, path, content_type, body)

    def file(self, host, path):
        return self.one("SELECT type, body FROM files WHERE host = ? AND path = ?", host, path)

    def put_download(self, name, body, content_type):
        self.run("INSERT OR REPLACE INTO downloads (name, type, body) VALUES (?, ?, ?)",
                 name, content_type, body)

    def download(self, name):
        return self.one("SELECT type, body FROM downloads WHERE name = ?", name)

    def set_setting(self, key, value):
        self.run("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)", key, value)

    def setting(self, key):
        row = self.one("SELECT value FROM settings WHERE key = ?", key)
        return row["value"] if row else None
