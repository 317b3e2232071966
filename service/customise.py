"""Customisation jobs: a photo a user uploads becomes a 2 x 2 sprite sheet of four poses,
made with plain image operations. A job is a work in the "queued" state with its photo
waiting beside it; `run_pending` turns each waiting photo into its sheet, seals the sheet
on the file host and marks the work "ready". A photo that cannot be read marks it
"failed"."""

import asyncio
import io
import logging

from PIL import Image, ImageDraw, ImageEnhance, ImageFilter, ImageOps

from . import publish
from .publish import Refused

CELL = 256                    # side of one pose; the sheet is twice as wide
PHOTO_CAP = 8 * 1024 * 1024   # the largest photo accepted
PHOTO_PIXELS = 40_000_000     # refuse decompression bombs before decoding
log = logging.getLogger("tovi.service")


def cutout(photo):
    """The photo's centre as a round RGBA cut-out, CELL - 32 pixels across."""
    with Image.open(io.BytesIO(photo)) as picture:
        if picture.width * picture.height > PHOTO_PIXELS:
            raise Refused("the photo has too many pixels")
        picture = ImageOps.exif_transpose(picture).convert("RGBA")
    side = CELL - 32
    square = ImageOps.fit(picture, (side, side), Image.LANCZOS)
    mask = Image.new("L", (side * 4, side * 4), 0)
    ImageDraw.Draw(mask).ellipse((8, 8, side * 4 - 8, side * 4 - 8), fill=255)
    mask = mask.resize((side, side), Image.LANCZOS).filter(ImageFilter.GaussianBlur(1))
    alpha = Image.composite(square.getchannel("A"), Image.new("L", square.size, 0), mask)
    square.putalpha(alpha)
    return square


def standing(figure, lift=0):
    """A cell with the figure standing on its floor, `lift` pixels above it."""
    cell = Image.new("RGBA", (CELL, CELL), (0, 0, 0, 0))
    x = (CELL - figure.width) // 2
    y = CELL - 8 - figure.height - lift
    cell.alpha_composite(figure, (x, max(0, y)))
    return cell


def poses(figure):
    """Idle, signature pose, sleeping and jump, in the sheet's cell order."""
    side = figure.width
    idle = standing(figure)
    proud = standing(figure.resize((side + 8, side + 8), Image.LANCZOS)
                     .rotate(12, resample=Image.BICUBIC, expand=True))
    sleepy = ImageEnhance.Brightness(figure).enhance(0.8)
    sleeping = standing(sleepy.resize((side + 24, side * 3 // 4), Image.LANCZOS))
    jump = standing(ImageOps.mirror(figure).resize((side * 15 // 16, side), Image.LANCZOS),
                    lift=20)
    return [idle, proud, sleeping, jump]


def make_sheet(photo):
    """The PNG of a 2 x 2 sprite sheet made from a photo (any format Pillow reads)."""
    if len(photo) > PHOTO_CAP:
        raise Refused("the photo is over 8 MiB")
    try:
        figure = cutout(photo)
    except Refused:
        raise
    except Exception as e:
        raise Refused(f"the photo cannot be read: {e}")
    sheet = Image.new("RGBA", (CELL * 2, CELL * 2), (0, 0, 0, 0))
    for cell, pose in enumerate(poses(figure)):
        sheet.alpha_composite(pose, ((cell % 2) * CELL, (cell // 2) * CELL))
    out = io.BytesIO()
    sheet.save(out, "PNG", optimize=True)
    return out.getvalue()


class JobRefused(Refused):
    """A job that cannot be queued. `problem` ("photo", "large" or "name") lets the make
    page tell the user in their own words what to change."""

    def __init__(self, problem, text):
        super().__init__(text)
        self.problem = problem


def submit(store, user_id, photo, name):
    """Queues a customisation job for the user; returns the work's id."""
    if not photo:
        raise JobRefused("photo", "a job needs a photo")
    if len(photo) > PHOTO_CAP:
        raise JobRefused("large", "the photo is over 8 MiB")
    name = name.strip()
    if not name or len(name) > 40:
        raise JobRefused("name", "a work needs a name of 1 to 40 characters")
    return store.add_job(user_id, name, photo)


def run_pending(store):
    """Makes the sheet of every waiting job; returns the ids of the works now ready."""
    ready = []
    for job in store.waiting_jobs():
        try:
            png = make_sheet(bytes(job["photo"]))
        except Refused as e:
            log.info("job %s failed: %s", job["work_id"], e)
            store.fail_job(job["work_id"])
            continue
        sealed, unlock = publish.seal(job["work_id"], png)
        store.finish_job(job["work_id"], png, sealed, unlock,
                         publish.DEFAULT_FILE_HOST, publish.unguessable(".bin"))
        ready.append(job["work_id"])
    return ready


async def run_forever(store, interval):
    """Runs the waiting jobs every `interval` seconds while the service runs."""
    while True:
        await asyncio.sleep(interval)
        try:
            run_pending(store)
        except Exception:
            log.exception("customisation jobs")
