#!/usr/bin/python3
"""Approves a device pairing the way a user does: opens the pairing page the program
opened, signs in and presses the approve button, in headless Chromium.

    approve.py URL USER PASSWORD   (inside scripts/testbed; Debian's python3)"""

import asyncio
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

from service.tests.chromium import Chromium  # noqa: E402


async def approve(url, user, password):
    async with Chromium(os.environ["TOVI_TESTBED_CA"]) as page:
        error = await page.open(url)
        if error:
            raise SystemExit(f"the pairing page did not open: {error}")
        await page.submit(f"""
            document.querySelector('input[name=user]').value = {json.dumps(user)};
            document.querySelector('input[name=password]').value = {json.dumps(password)};
            document.querySelector('form[action="/signin"]').requestSubmit();""")
        await page.submit("document.getElementById('approve').click()")
        text = await page.text()
        if "已批准" not in text:
            raise SystemExit(f"not approved: {text}")


if __name__ == "__main__":
    asyncio.run(approve(*sys.argv[1:4]))
