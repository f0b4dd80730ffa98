"""A browser session over the game's page: a copy of the site served on
127.0.0.1 for the while by web/site_server.py, with what the tests need to cut
the network or publish a new version, and web/browser_session.mjs driving the
browser and reporting in JSON."""

import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import threading

import common

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))
import site_server  # noqa: E402

TIME_LIMIT_SECONDS = 240
NEW_VERSION_MARK = "-nowa"
OTHER_FILE = "/obcy.txt"


class Site(site_server.SiteHandler):
    """The site's copy, served as web/site_server.py serves it, with what the tests
    need: GET /__offline cuts the network (every later request is dropped unanswered);
    GET /__new_version publishes another version of the same site; /__new_game_half
    publishes a version whose game differs, its WebAssembly half uploaded, and
    /__new_game_whole finishes that upload."""

    offline = False

    def do_GET(self):
        if self.offline:
            self.close_connection = True
            return
        publish = {"/__new_version": lambda: publish_new_version(self.site),
                   "/__new_game_half": lambda: publish_new_version(self.site, new_game=True, uploaded=0.5),
                   "/__new_game_whole": lambda: publish_new_version(self.site, new_game=True)}
        if self.path == "/__offline" or self.path in publish:
            if self.path == "/__offline":
                type(self).offline = True
            else:
                publish[self.path]()
            self.send_bytes(204, {}, b"", body=False)
            return
        super().do_GET()


# The new game of each site being published, whole.
NEW_GAMES = {}


def digest(data):
    return hashlib.sha256(data).hexdigest()


def with_custom_section(wasm, name):
    """The same WebAssembly module with a custom section added at its end: other bytes,
    the same game. (The section's size and its name's length each fit one byte.)"""
    encoded = name.encode()
    return wasm + bytes([0, len(encoded) + 1, len(encoded)]) + encoded


def publish_new_version(site, new_game=False, uploaded=1.0):
    """The same site under another version: its page names it, and its service worker
    keeps it in a cache of its own, with the new digests. With NEW_GAME its game's
    bytes differ too, and only the part UPLOADED of its WebAssembly is on the server
    yet, as in the middle of a deploy."""
    def path(name):
        return os.path.join(site, name)

    with open(path("rozbitek.wasm"), "rb") as wasm:
        game = wasm.read()
    if new_game:
        # The whole new game, once made, is what every later upload sends in full or in part.
        game = NEW_GAMES.setdefault(site, with_custom_section(game, NEW_VERSION_MARK))
        with open(path("rozbitek.wasm"), "wb") as wasm:
            wasm.write(game[:int(len(game) * uploaded)])
    with open(path("index.html"), "rb") as page:
        content = page.read()
    if NEW_VERSION_MARK.encode() + b"<" not in content:
        content = re.sub(rb"(<footer>Rozbitek [^<]+)", rb"\g<1>" + NEW_VERSION_MARK.encode(), content, count=1)
    content = re.sub(rb'data-game="[0-9a-f]+"', f'data-game="{digest(game)}"'.encode(), content, count=1)
    content = re.sub(rb'data-release="([0-9a-f]+)"', rb'data-release="\1' + NEW_VERSION_MARK.encode() + b'"', content,
                     count=1) if NEW_VERSION_MARK.encode() + b'"' not in content else content
    with open(path("index.html"), "wb") as page:
        page.write(content)
    with open(path("sw.js")) as worker:
        text = worker.read()
    text = re.sub(r"\['\./', '[0-9a-f]+'\]", f"['./', '{digest(content)}']", text)
    text = re.sub(r"\['rozbitek\.wasm', '[0-9a-f]+'\]", f"['rozbitek.wasm', '{digest(game)}']", text)
    if f"{NEW_VERSION_MARK}`" not in text:
        text = re.sub(r"(const CACHE = `[^`]+)", rf"\g<1>{NEW_VERSION_MARK}", text, count=1)
        text = re.sub(r"(const RELEASE = '[^']+)", rf"\g<1>{NEW_VERSION_MARK}", text, count=1)
    with open(path("sw.js"), "w") as worker:
        worker.write(text)


def session(request, site, script, browser, executable):
    """Runs one scenario against a copy of SITE; gives its report (None if it failed),
    what went wrong, and the server's log of requests."""
    with tempfile.TemporaryDirectory() as copy:
        served = os.path.join(copy, "site")
        shutil.copytree(site, served)
        with open(os.path.join(served, OTHER_FILE.lstrip("/")), "w") as other:
            other.write("Plik, ktorego strona nie zna.\n")
        with site_server.serve(served, handler=Site, note_requests=True) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            url = f"http://127.0.0.1:{server.server_port}/"
            request = {"url": url, "browser": browser, "executable": executable, **request}
            ran = common.run(["node", script], json.dumps(request).encode(), TIME_LIMIT_SECONDS,
                             cwd=os.path.dirname(script))
            server.shutdown()
            requests = list(server.RequestHandlerClass.requests)
    if ran is None or ran.returncode != 0:
        return None, "the browser session failed: " + ("it did not end in time" if ran is None else
                                                       ran.stderr.decode(errors="replace")[-4000:]), requests
    return json.loads(ran.stdout), None, requests
