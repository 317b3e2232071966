"""The desktop program's API under /api/: JSON in, JSON out, keys capitalised, never a
redirect. Status rules: 200 success, 400 malformed body, 401 missing or revoked token,
404 unknown work or pairing, 405 wrong method."""

import json

from aiohttp import web

from . import store as st


def reply(status=200, **fields):
    return web.json_response(fields, status=status)


def fail(status, text):
    return reply(status, Error=text)


async def body_object(request):
    """The request body as a JSON object, or None when it is not one."""
    raw = await request.read()
    try:
        value = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return None
    return value if isinstance(value, dict) else None


def bearer(request):
    """The request's bearer token, or None."""
    kind, _, token = request.headers.get("Authorization", "").partition(" ")
    token = token.strip()
    return token if kind.lower() == "bearer" and token else None


def work_info(request, row):
    """The description of a work that the program needs to download and open it."""
    config = request.app["config"]
    return reply(Name=row["name"], Unlock=row["unlock"], Sha=row["sha"],
                 URL=config.file_url(row["file_host"], row["file_path"]),
                 Design={"Moves": json.loads(row["moves"])})


def job(row):
    return {"ID": row["id"], "Name": row["name"], "Status": row["status"]}


async def device_start(request):
    body = await body_object(request)
    if body is None or not isinstance(body.get("platform"), str) or len(body["platform"]) > 64:
        return fail(400, "platform expected")
    code, secret = request.app["store"].start_pairing(body["platform"])
    return reply(Code=code, Secret=secret)


async def device_poll(request):
    body = await body_object(request)
    if body is None or not isinstance(body.get("secret"), str):
        return fail(400, "secret expected")
    token = request.app["store"].poll_pairing(body["secret"])
    if token is None:
        return fail(404, "no such pairing")
    return reply(Token=token)


def signed_in(handler):
    """Runs the handler with the token's account, or answers 401."""
    async def checked(request):
        token = bearer(request)
        user_id = request.app["store"].token_user(token) if token else None
        if user_id is None:
            return fail(401, "token required")
        return await handler(request, user_id)
    return checked


@signed_in
async def logout(request, user_id):
    body = await body_object(request)
    if body is None:
        return fail(400, "object expected")
    request.app["store"].revoke_token(bearer(request))
    return reply()


@signed_in
async def me(request, user_id):
    store = request.app["store"]
    return reply(Jobs=[job(r) for r in store.own_works(user_id)],
                 Adopted=[job(r) for r in store.adopted_works(user_id)])


@signed_in
async def sync(request, user_id):
    user = request.app["store"].user(user_id)
    return reply(Active=user["active"], Rev=user["rev"])


@signed_in
async def select(request, user_id):
    store = request.app["store"]
    body = await body_object(request)
    if body is None or not isinstance(body.get("id"), str):
        return fail(400, "id expected")
    pet = body["id"]
    if pet not in st.BUILT_IN_PETS and store.user_work(user_id, pet) is None:
        return fail(404, "no such pet")
    store.set_active(user_id, pet)
    return reply()


@signed_in
async def art(request, user_id):
    row = request.app["store"].user_work(user_id, request.match_info["id"])
    if row is None:
        return fail(404, "no such work")
    return work_info(request, row)


async def community(request):
    row = request.app["store"].community_work(request.match_info["id"])
    if row is None:
        return fail(404, "no such work")
    return work_info(request, row)


async def catalog(request):
    pack = request.app["store"].setting("pack")
    if pack is None:
        return fail(404, "no tuning pack published")
    host, path = json.loads(pack)
    return reply(Assets={"Models": request.app["config"].file_url(host, path)})


def routes():
    return [
        web.post("/api/device/start", device_start),
        web.post("/api/device/poll", device_poll),
        web.post("/api/logout", logout),
        web.get("/api/me", me, allow_head=False),
        web.get("/api/sync", sync, allow_head=False),
        web.post("/api/select", select),
        web.get("/api/art/{id}", art, allow_head=False),
        web.get("/api/community/{id}", community, allow_head=False),
        web.get("/api/catalog", catalog, allow_head=False),
    ]
