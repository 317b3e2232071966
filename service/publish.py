"""What the admin puts into the service: works (encrypted on the file host), the tuning
pack, and signed releases in the download area."""

import base64
import hashlib
import io
import json
import os
import re
import secrets
import zipfile

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from PIL import Image

from .store import BUILT_IN_PETS, DEFAULT_MOVES

PLATFORM = "windows-amd64"
MANIFEST_NAME = f"lite-{PLATFORM}.json"
MANIFEST_CAP = 8192
ARCHIVE_CAP = 16 * 1024 * 1024
PACK_CAP = 24000
PICTURE_CAP = 8 * 1024 * 1024 - 28
DEFAULT_FILE_HOST = "eu"


class Refused(ValueError):
    """Input the service will not publish; the text says why."""


LABEL = re.compile(r"^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?(\.[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?)*$")


def check_file_host(label):
    """The program takes files only from lower-case sub-hosts of the file-host domain."""
    if not LABEL.match(label):
        raise Refused(f"the file host label {label!r} is not a lower-case DNS label")


def archive_name(build):
    return f"ToviLite-{PLATFORM}-{build}.zip"


def unguessable(suffix):
    return "/" + secrets.token_urlsafe(24) + suffix


def check_sheet(png):
    """A 2 x 2 sprite sheet as the program draws it: a square PNG of even side, 128 to
    1536 pixels."""
    try:
        with Image.open(io.BytesIO(png)) as picture:
            if picture.format != "PNG":
                raise Refused("the picture is not a PNG")
            width, height = picture.size
            picture.load()
    except Refused:
        raise
    except Exception as e:
        raise Refused(f"the picture cannot be read: {e}")
    if width != height or width % 2 or not 128 <= width <= 1536:
        raise Refused(f"the sheet is {width} x {height}; it must be square, of even "
                      "side, 128 to 1536 pixels")
    if len(png) > PICTURE_CAP:
        raise Refused("the picture is over 8 MiB once encrypted")


def check_moves(moves):
    if not moves or len(set(moves)) != len(moves) or any(
            not isinstance(m, int) or not 1 <= m <= 8 for m in moves):
        raise Refused("the action order needs distinct actions from 1 to 8, at least one")


def seal(work_id, png):
    """The picture file of a work: a 12-byte nonce, then the AES-256-GCM ciphertext
    with its tag, the id's text as additional data. Returns (file, key in hex)."""
    key = AESGCM.generate_key(bit_length=256)
    nonce = os.urandom(12)
    sealed = nonce + AESGCM(key).encrypt(nonce, png, work_id.encode("ascii"))
    return sealed, key.hex()


def add_work(store, png, name, owner_id=None, status="ready", moves=None,
             file_host=DEFAULT_FILE_HOST):
    """Adds a work for a user (owner_id) or to the community (None); returns its id."""
    moves = list(DEFAULT_MOVES if moves is None else moves)
    check_file_host(file_host)
    check_sheet(png)
    check_moves(moves)
    if not name.strip():
        raise Refused("a work needs a name")
    work_id = secrets.token_hex(16)
    sealed, unlock = seal(work_id, png)
    path = unguessable(".bin")
    store.put_file(file_host, path, sealed, "application/octet-stream")
    store.add_work({"id": work_id, "owner_id": owner_id, "name": name.strip(),
                    "status": status, "moves": moves, "unlock": unlock,
                    "sha": hashlib.sha256(png).hexdigest(), "file_host": file_host,
                    "file_path": path, "picture": png})
    return work_id


ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def ascii_lower(text):
    return text.translate(ASCII_LOWER)


def field(record, key):
    """A key as the program reads it: the one of exactly that name, else the first in
    key order that matches without regard to ASCII letter case."""
    if key in record:
        return record[key]
    for k in sorted(record):
        if ascii_lower(k) == ascii_lower(key):
            return record[k]
    return None


def strict_json(data):
    """The document as the program reads it: UTF-8 (ill-formed sequences as U+FFFD),
    no NaN or Infinity, and no object with two members of the same name."""
    def refuse_constant(name):
        raise ValueError(f"{name} is not a JSON number")

    def members(pairs):
        names = [name for name, _ in pairs]
        if len(set(names)) != len(names):
            raise ValueError("an object has two members of the same name")
        return dict(pairs)

    return json.loads(data.decode("utf-8-sig", errors="replace"),
                      parse_constant=refuse_constant, object_pairs_hook=members)


def check_pack(data):
    """The tuning pack rules the program applies; a pack that breaks one would be
    ignored by every client, so it is refused here."""
    if len(data) > PACK_CAP:
        raise Refused(f"the pack has {len(data)} bytes; at most {PACK_CAP}")
    try:
        pack = strict_json(data)
    except ValueError as e:
        raise Refused(f"the pack is not JSON: {e}")
    version = field(pack, "Version") if isinstance(pack, dict) else None
    if type(version) is not int or version != 1:
        raise Refused("the pack needs Version 1")
    pets = field(pack, "Pets")
    if not isinstance(pets, list) or len(pets) != len(BUILT_IN_PETS):
        raise Refused("the pack needs exactly three Pets")
    for pet_id, pet in zip(BUILT_IN_PETS, pets):
        if not isinstance(pet, dict) or field(pet, "ID") != pet_id:
            raise Refused(f"the pets must be {', '.join(BUILT_IN_PETS)} in this order")
        for key in ("Coat", "Accent"):
            value = field(pet, key)
            if type(value) is not int or not 0 <= value <= 0xFFFFFF:
                raise Refused(f"{pet_id}: {key} must be a colour from 0 to 16777215")
        for key, low in (("Tilt", -0.32), ("Waving", 0), ("Ear", 0)):
            value = field(pet, key)
            if type(value) not in (int, float) or not low <= value <= 0.32:
                raise Refused(f"{pet_id}: {key} must lie between {low} and 0.32")


def publish_pack(store, data, file_host=DEFAULT_FILE_HOST):
    """Publishes a tuning pack under a new unguessable path and links it from the
    catalogue; returns the path."""
    check_pack(data)
    check_file_host(file_host)
    path = unguessable(".json")
    store.put_file(file_host, path, data, "application/json")
    store.set_setting("pack", json.dumps([file_host, path]))
    return path


def make_keys(private_path):
    """Writes a new Ed25519 private key (PKCS#8 PEM, readable by the owner only) and
    returns the public key in standard base64 (44 characters)."""
    key = Ed25519PrivateKey.generate()
    pem = key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                            serialization.NoEncryption())
    fd = os.open(private_path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(fd, "wb") as out:
        out.write(pem)
    return public_key(key)


def public_key(key):
    raw = key.public_key().public_bytes(serialization.Encoding.Raw,
                                        serialization.PublicFormat.Raw)
    return base64.b64encode(raw).decode()


def load_key(private_path):
    with open(private_path, "rb") as f:
        key = serialization.load_pem_private_key(f.read(), password=None)
    if not isinstance(key, Ed25519PrivateKey):
        raise Refused("the key file does not hold an Ed25519 private key")
    return key


def signed_message(build, sha):
    return f"tovi-lite:{PLATFORM}:{build}:{sha}".encode()


def publish_release(store, key, build, archive):
    """Puts the archive and its signed manifest into the download area; returns the
    manifest's bytes."""
    if type(build) is not int or build < 1:
        raise Refused("the build number must be positive")
    if len(archive) > ARCHIVE_CAP:
        raise Refused(f"the archive has {len(archive)} bytes; at most {ARCHIVE_CAP}")
    if not zipfile.is_zipfile(io.BytesIO(archive)):
        raise Refused("the archive is not a zip file")
    sha = hashlib.sha256(archive).hexdigest()
    signature = key.sign(signed_message(build, sha))
    manifest = json.dumps({"Build": build, "SHA": sha,
                           "Sig": base64.b64encode(signature).decode()}).encode()
    assert len(manifest) <= MANIFEST_CAP
    with store.db:
        store.run("BEGIN IMMEDIATE")
        store.put_download(archive_name(build), archive, "application/zip")
        store.put_download(MANIFEST_NAME, manifest, "application/json")
    return manifest
