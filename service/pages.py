"""The pages in the browser: sign-in, device approval ("/?pair=CODE") and the
customisation and community page ("/#make": the user's works, the community works to
adopt, and the choice of the main pet). Plain HTML forms, each with a CSRF token; the
session cookie is HttpOnly, Secure and SameSite=Strict."""

import asyncio
import hmac
import html
import os
import re

from aiohttp import web

from . import customise
from . import store as st

COOKIE = "__Host-session"
STATIC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static")
PAIR_CODE = re.compile(r"^[0-9A-Fa-f]{10}$")
WORK_ID = re.compile(r"^[0-9a-f]{32}$")
PET_TITLES = {"toast": "吐司 · 柯基", "mochi": "糯米 · 垂耳兔", "mint": "薄荷 · 小狸猫"}
STATUS_TEXTS = {"ready": "已完成", "queued": "排队中", "working": "制作中", "failed": "未成功"}
UPLOAD_PATH = "/upload"
UPLOAD_LIMIT = customise.PHOTO_CAP + 64 * 1024  # the photo and the form's few fields
PHOTO_MB = customise.PHOTO_CAP // (1024 * 1024)
# What a refused upload tells the user: what is wrong and what to do, as retrying the
# same form cannot help.
UPLOAD_REFUSALS = {"large": (413, f"照片不能超过 {PHOTO_MB} MB，请换一张小一点的照片。"),
                   "name": (400, "请给作品起一个 1 到 40 个字的名字。"),
                   "photo": (400, "请选一张照片。")}
e = html.escape


def layout(title, body, user=None, csrf=None, status=200):
    account = ""
    if user is not None:
        account = (f'<form class="account" method="post" action="/signout">'
                   f'<span>{e(user["name"])}</span>{csrf_field(csrf)}'
                   f'<button class="quiet" type="submit">退出登录</button></form>')
    page = f"""<!doctype html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{e(title)} · 绒绒湾</title>
<link rel="stylesheet" href="/site.css">
<script src="/site.js" defer></script>
</head>
<body>
<header><a class="brand" href="/"><span class="paw">●</span> 绒绒湾 <small>轻量版</small></a>{account}</header>
<main>
{body}
</main>
<footer>绒绒湾 · 桌面上的小伙伴</footer>
</body>
</html>
"""
    return web.Response(text=page, content_type="text/html", status=status)


def error_page(status, headers=None, text=None):
    texts = {404: "这里什么也没有。", 405: "这个页面不能这样打开。", 403: "页面已过期，请刷新后再试。"}
    text = text or texts.get(status, "请稍后再试。")
    response = layout("出错了", f'<section class="card narrow"><h1>出错了</h1>'
                      f'<p>{e(text)}</p>'
                      f'<p><a href="/">回到首页</a></p></section>', status=status)
    if headers:
        response.headers.update(headers)
    return response


def csrf_field(csrf):
    return f'<input type="hidden" name="csrf" value="{e(csrf)}">'


def set_cookie(response, sid):
    response.set_cookie(COOKIE, sid, httponly=True, secure=True, samesite="Strict",
                        path="/", max_age=int(st.SESSION_LIFETIME))


def session_of(request):
    """The browser's session row, or None."""
    return request.app["store"].session(request.cookies.get(COOKIE, ""))


def page_session(request):
    """The session for a page with forms: (row, new cookie value or None). A visitor
    without one gets an anonymous session, so that the sign-in form has a token."""
    row = session_of(request)
    if row is not None:
        return row, None
    store = request.app["store"]
    sid, _ = store.new_session()
    return store.session(sid), sid


def render(response, new_sid):
    if new_sid:
        set_cookie(response, new_sid)
    return response


async def checked_form(request):
    """The posted form and its session; refuses a missing session or a wrong token."""
    form = await request.post()
    row = session_of(request)
    if row is None or not hmac.compare_digest(str(form.get("csrf", "")), row["csrf"]):
        raise web.HTTPForbidden()
    return form, row


def sign_in_page(csrf, next_path, code=None, failed=False):
    note = ""
    if code:
        note = (f'<p class="lead">登录后即可批准桌面宠物的配对码 '
                f'<b class="code small">{e(code.upper())}</b>。</p>')
    warning = '<p class="warn" role="alert">用户名或密码不对，请再试一次。</p>' if failed else ""
    return f"""<section class="card narrow">
<h1>登录绒绒湾</h1>
{note}{warning}
<form method="post" action="/signin" class="stack" data-once>
{csrf_field(csrf)}
<input type="hidden" name="next" value="{e(next_path)}">
<input type="hidden" name="hash" value="">
<label>用户名<input name="user" autocomplete="username" required autofocus></label>
<label>密码<input name="password" type="password" autocomplete="current-password" required></label>
<button type="submit">登录</button>
</form>
<p class="hint">账号由服务的管理员创建。</p>
</section>"""


def safe_next(path, fragment=""):
    """Only the pages of this site: the home page or a pairing."""
    if path.startswith("/?pair=") and PAIR_CODE.match(path[len("/?pair="):]):
        return path
    return "/#make" if fragment == "#make" else "/"


async def home(request):
    row, new_sid = page_session(request)
    store = request.app["store"]
    code = request.query.get("pair")
    user = store.user(row["user_id"]) if row["user_id"] is not None else None
    if user is None:
        next_path = f"/?pair={code}" if code is not None else "/"
        return render(layout("登录", sign_in_page(row["csrf"], safe_next(next_path),
                                                  code if code and PAIR_CODE.match(code)
                                                  else None)), new_sid)
    if code is not None:
        return render(pair_page(request, user, row["csrf"], code), new_sid)
    return render(make_page(request, user, row["csrf"]), new_sid)


async def sign_in(request):
    form, row = await checked_form(request)
    store = request.app["store"]
    next_path = safe_next(str(form.get("next", "/")), str(form.get("hash", "")))
    user, stored = store.password_of(str(form.get("user", "")))
    # scrypt takes a while: it runs beside the event loop, not in it.
    right = await asyncio.get_running_loop().run_in_executor(
        None, st.check_password, str(form.get("password", "")), stored)
    if user is None or not right:
        code = next_path[len("/?pair="):] if next_path.startswith("/?pair=") else None
        return layout("登录", sign_in_page(row["csrf"], next_path, code, failed=True),
                      status=401)
    # A new session at sign-in, so a session id planted before it is worth nothing.
    store.end_session(request.cookies.get(COOKIE, ""))
    sid, _ = store.new_session(user["id"])
    response = web.HTTPSeeOther(next_path)
    set_cookie(response, sid)
    raise response


async def sign_out(request):
    _, row = await checked_form(request)
    request.app["store"].end_session(request.cookies.get(COOKIE, ""))
    response = web.HTTPSeeOther("/")
    response.del_cookie(COOKIE, path="/")
    raise response


def pair_page(request, user, csrf, code, approved=False):
    store = request.app["store"]
    if not PAIR_CODE.match(code):
        return layout("连接桌面宠物", '<section class="card narrow"><h1>配对码不对</h1>'
                      '<p>配对码是 10 位数字和字母。请从桌面宠物的菜单重新选择「连接网页账号」。</p>'
                      '</section>', user, csrf, status=404)
    pairing = store.live_pairing(code)
    if pairing is None:
        return layout("连接桌面宠物", '<section class="card narrow"><h1>配对码已失效</h1>'
                      '<p>这个配对码不存在或已经过期。请在桌面宠物的菜单里重新选择「连接网页账号」。</p>'
                      '<p><a href="/">回到首页</a></p></section>', user, csrf, status=404)
    shown = e(pairing["code"])
    if approved or pairing["user_id"] is not None:
        mine = pairing["user_id"] == user["id"]
        text = ("桌面宠物几秒钟之内就会连上你的账号，它会说「已连接绒绒湾」。" if mine
                else "这个配对码已经被另一个账号批准了。")
        return layout("连接桌面宠物", f'<section class="card narrow done"><h1>已批准</h1>'
                      f'<p class="code">{shown}</p><p>{text}</p>'
                      f'<p><a href="/#make">去看看我的宠物</a></p></section>', user, csrf)
    # Seconds rather than a time of day: the browser's clock may be wrong.
    left = max(0, int(pairing["expires"] - store.clock()))
    body = f"""<section class="card narrow">
<h1>连接桌面宠物</h1>
<p class="lead">一台 {e(pairing["platform"])} 电脑想连接账号 <b>{e(user["name"])}</b>。</p>
<p class="code" aria-label="配对码">{shown}</p>
<p>请核对：桌面宠物气泡里的配对码和上面的一样，才点「批准连接」。</p>
<p class="hint" data-left="{left}"></p>
<form method="post" action="/pair" class="row" data-once>
{csrf_field(csrf)}
<input type="hidden" name="code" value="{shown}">
<button type="submit" id="approve">批准连接</button>
<a class="quiet button" href="/">不是我发起的</a>
</form>
</section>"""
    return layout("连接桌面宠物", body, user, csrf)


async def approve(request):
    form, row = await checked_form(request)
    store = request.app["store"]
    user = store.user(row["user_id"]) if row["user_id"] is not None else None
    if user is None:
        raise web.HTTPSeeOther("/")
    code = str(form.get("code", ""))
    approved = PAIR_CODE.match(code) is not None and store.approve_pairing(code, user["id"])
    return pair_page(request, user, row["csrf"], code, approved)


# In place of the sheet of a customisation job that is still waiting for its photo.
WAITING = '<span class="sheet waiting"></span>'


def sheet(work_id, name):
    return (f'<span class="sheet"><img src="/picture/{work_id}" alt="{e(name)}" '
            f'loading="lazy"></span>')


def choice(csrf, pet_id, name, face, active):
    if active:
        action = '<span class="badge">当前主宠物</span>'
    else:
        action = (f'<form method="post" action="/choose" data-once>{csrf_field(csrf)}'
                  f'<input type="hidden" name="id" value="{e(pet_id)}">'
                  f'<button type="submit" class="small">设为主宠物</button></form>')
    chosen = " chosen" if active else ""
    return f'<li class="pet{chosen}">{face}<span class="name">{e(name)}</span>{action}</li>'


def make_page(request, user, csrf):
    store = request.app["store"]
    own = store.own_works(user["id"])
    adopted = store.adopted_works(user["id"])
    adopted_ids = {r["id"] for r in adopted}
    active = user["active"]

    choices = [choice(csrf, pet, title, f'<span class="face {pet}"></span>', pet == active)
               for pet, title in PET_TITLES.items()]
    seen = set()
    for r in list(own) + list(adopted):
        if r["status"] == "ready" and r["id"] not in seen:
            seen.add(r["id"])
            choices.append(choice(csrf, r["id"], r["name"], sheet(r["id"], r["name"]),
                                  r["id"] == active))

    if own:
        mine = "".join(
            f'<li class="pet">{sheet(r["id"], r["name"]) if r["picture"] else WAITING}'
            f'<span class="name">{e(r["name"])}'
            f'</span><span class="badge {e(r["status"])}">'
            f'{e(STATUS_TEXTS.get(r["status"], r["status"]))}</span></li>' for r in own)
        mine = f'<ul class="pets">{mine}</ul>'
    else:
        mine = '<p class="hint">还没有定制作品。我们用你的照片做好的宠物会出现在这里。</p>'

    community = []
    for r in store.community_works():
        if r["status"] != "ready":
            continue
        if r["id"] in adopted_ids:
            action = '<span class="badge">已领养</span>'
        else:
            action = (f'<form method="post" action="/adopt" data-once>{csrf_field(csrf)}'
                      f'<input type="hidden" name="id" value="{r["id"]}">'
                      f'<button type="submit" class="small">领养</button></form>')
        community.append(f'<li class="pet">{sheet(r["id"], r["name"])}<span class="name">'
                         f'{e(r["name"])}</span>{action}</li>')
    community = (f'<ul class="pets">{"".join(community)}</ul>' if community
                 else '<p class="hint">社区里暂时没有作品。</p>')

    body = f"""<div id="make">
<h1 class="page">照片定制和宠物社区</h1>
<section class="card">
<h2>主宠物</h2>
<p class="hint">桌面上的第一只宠物会跟着这里的选择变。</p>
<ul class="pets">{"".join(choices)}</ul>
</section>
<section class="card">
<h2>我的定制作品</h2>
{mine}
<form method="post" action="{UPLOAD_PATH}" enctype="multipart/form-data" class="stack" data-once>
{csrf_field(csrf)}
<label>名字<input name="name" maxlength="40" required></label>
<label>照片<input name="photo" type="file" accept="image/*" required></label>
<p class="hint">照片不能超过 {PHOTO_MB} MB。</p>
<button type="submit">上传照片，做成宠物</button>
</form>
</section>
<section class="card">
<h2>宠物社区</h2>
<p class="hint">领养的作品可以在桌面宠物的「添加宠物」菜单里找到。</p>
{community}
</section>
</div>"""
    return layout("照片定制和宠物社区", body, user, csrf)


async def signed_in_form(request):
    form, row = await checked_form(request)
    if row["user_id"] is None:
        raise web.HTTPSeeOther("/")
    return form, row["user_id"]


async def adopt(request):
    form, user_id = await signed_in_form(request)
    if not request.app["store"].adopt(user_id, str(form.get("id", ""))):
        raise web.HTTPNotFound()
    raise web.HTTPSeeOther("/#make")


async def choose(request):
    form, user_id = await signed_in_form(request)
    store = request.app["store"]
    pet = str(form.get("id", ""))
    if pet not in st.BUILT_IN_PETS and store.user_work(user_id, pet) is None:
        raise web.HTTPNotFound()
    store.set_active(user_id, pet)
    raise web.HTTPSeeOther("/#make")


async def read_upload(request):
    """The fields of a multipart form, text fields as text and the photo as bytes; at
    most UPLOAD_LIMIT bytes in all, however the body is sent."""
    if request.content_length is not None and request.content_length > UPLOAD_LIMIT:
        raise web.HTTPRequestEntityTooLarge(UPLOAD_LIMIT, request.content_length)
    fields, total = {}, 0
    try:
        reader = await request.multipart()
        while (part := await reader.next()) is not None:
            data = b""
            while chunk := await part.read_chunk(65536):
                total += len(chunk)
                if total > UPLOAD_LIMIT:
                    raise web.HTTPRequestEntityTooLarge(UPLOAD_LIMIT, total)
                data += chunk
            if part.name in ("csrf", "name"):
                fields[part.name] = data.decode("utf-8", "replace")
            elif part.name == "photo":
                fields["photo"] = data
    except (AssertionError, ValueError, KeyError):
        raise web.HTTPBadRequest()
    return fields


def upload_refused(problem):
    status, text = UPLOAD_REFUSALS[problem]
    return error_page(status, text=text)


async def upload(request):
    """A photo for a customisation job of the signed-in user."""
    try:
        fields = await read_upload(request)
    except web.HTTPRequestEntityTooLarge:
        return upload_refused("large")
    row = session_of(request)
    if row is None or not hmac.compare_digest(str(fields.get("csrf", "")), row["csrf"]):
        raise web.HTTPForbidden()
    if row["user_id"] is None:
        raise web.HTTPSeeOther("/")
    try:
        customise.submit(request.app["store"], row["user_id"], fields.get("photo", b""),
                         fields.get("name", ""))
    except customise.JobRefused as refused:
        return upload_refused(refused.problem)
    raise web.HTTPSeeOther("/#make")


async def picture(request):
    """A work's sprite sheet for the signed-in user: their own, adopted or community."""
    row = session_of(request)
    work_id = request.match_info["id"]
    if row is None or row["user_id"] is None or not WORK_ID.match(work_id):
        raise web.HTTPNotFound()
    store = request.app["store"]
    work = store.work(work_id)
    if work is None or not work["picture"] or not (work["owner_id"] == row["user_id"] or
                            store.community_work(work_id) is not None or
                            store.user_work(row["user_id"], work_id) is not None):
        raise web.HTTPNotFound()
    return web.Response(body=bytes(work["picture"]), content_type="image/png",
                        headers={"Cache-Control": "private, max-age=3600"})


def static(name, content_type):
    with open(os.path.join(STATIC, name), "rb") as f:
        data = f.read()

    async def handler(request):
        return web.Response(body=data, content_type=content_type,
                            headers={"Cache-Control": "max-age=300"})
    return handler


def routes():
    return [
        web.get("/", home),
        web.post("/signin", sign_in),
        web.post("/signout", sign_out),
        web.post("/pair", approve),
        web.post("/adopt", adopt),
        web.post("/choose", choose),
        web.post(UPLOAD_PATH, upload),
        web.get("/picture/{id}", picture),
        web.get("/site.css", static("site.css", "text/css")),
        web.get("/site.js", static("site.js", "text/javascript")),
    ]
