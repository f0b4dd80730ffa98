"""The site served for the page's tests: a copy of it on 127.0.0.1, served as
scripts/site_server.py serves it, with what only tests need beside it: the network
cut, a new version or release published whole or in part, a file held back or
failing, and the log of requests.

usage: served_site.py SITE

serves a copy of SITE until its standard input closes, and prints its address as a
line of JSON, {"url": ...}, once it serves. GET /__requests gives the log of
requests since the last GET /__reset, as JSON: [[path, status, bytes], ...].
"""

import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, os.pardir), os.path.join(HERE, os.pardir, os.pardir, "scripts")]
import common  # noqa: E402
import site_server  # noqa: E402

# How long a file held back waits, at most, to be let go.
HOLD_SECONDS = 240
NEW_VERSION_MARK = "-nowa"
# A file of the same site that is none of the page's own.
OTHER_FILE = "/obcy.txt"


class Site(site_server.SiteHandler):
    """The site's copy, served as scripts/site_server.py serves it, with what the tests
    need: GET /__offline cuts the network (every later request but /__online is
    dropped unanswered); GET /__new_version publishes another version of the same
    site; /__new_game_half publishes a version whose game differs, its WebAssembly
    half uploaded, and /__new_game_whole finishes that upload; /__next_game serves
    the game a page of the next release names (pageOfTheNextGame); /__hold?path=P
    holds P back from then on, until the next /__let_go; a request's "fail" ({path:
    times}) answers each path's first requests 503, as a server mid-deploy, and its "empty"
    ({path: times}) answers them with an empty file, as one created and not yet written. For a random day,
    /__release?number=N&kind=KIND publishes release N (RELEASE_KINDS), and /__reset
    puts back the site as it was built, online."""

    offline = False
    # Paths held back until GET /__let_go: the page's script still on its way
    # on a slow link (dropped if the network is cut meanwhile).
    held = ()
    let_go = None
    # How many more requests for each path fail, and are answered empty.
    failing = {}
    emptied = {}
    # The site as it was built, and the releases published over it since.
    original = None
    releases = None

    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/__online":
            type(self).offline = False
        elif self.offline and path != "/__let_go":
            self.close_connection = True
            return
        publish = {"/__new_version": lambda: publish_new_version(self.site),
                   "/__new_game_half": lambda: publish_new_version(self.site, new_game=True, uploaded=0.5),
                   "/__new_game_whole": lambda: publish_new_version(self.site, new_game=True),
                   "/__offline": lambda: setattr(type(self), "offline", True),
                   "/__online": lambda: None,
                   "/__let_go": lambda: self.let_go.set(),
                   "/__hold": lambda: self.hold(urllib.parse.parse_qs(query)["path"][0]),
                   "/__reset": self.reset,
                   "/__next_game": self.serve_next_game,
                   "/__release": lambda: self.publish_release(urllib.parse.parse_qs(query))}
        if path == "/__requests":
            self.send_bytes(200, {"Content-Type": "application/json"}, json.dumps(self.requests).encode(), body=True)
            return
        if path in publish:
            publish[path]()
            self.send_bytes(204, {}, b"", body=False)
            return
        if path in self.held:
            self.let_go.wait(HOLD_SECONDS * common.TIME_FACTOR)
            # Let go with the network lost meanwhile: never answered.
            if self.offline:
                self.close_connection = True
                return
        if self.failing.get(path, 0) > 0:
            self.failing[path] -= 1
            self.send_bytes(503, {}, b"", body=False)
            return
        if self.emptied.get(path, 0) > 0:
            self.emptied[path] -= 1
            self.send_bytes(200, {"Content-Type": site_server.TYPES[os.path.splitext(path)[1]]}, b"", body=True)
            return
        super().do_GET()

    def hold(self, path):
        type(self).held = (*self.held, path)
        type(self).let_go = threading.Event()

    def reset(self):
        self.requests.clear()
        shutil.rmtree(self.site)
        shutil.copytree(self.original, self.site)
        touch_all(self.site)
        type(self).releases = [{"game": read(self.original, "rozbitek.wasm")}]
        type(self).offline = False

    def serve_next_game(self):
        with open(os.path.join(self.site, "rozbitek.wasm"), "wb") as file:
            file.write(self.next_game)
        touch_all(self.site)

    def publish_release(self, query):
        number, kind = int(query["number"][0]), query["kind"][0]
        releases = type(self).releases
        if number != len(releases) or kind not in RELEASE_KINDS:
            raise ValueError(f"release {number} ({kind}) cannot follow {len(releases) - 1}")
        # Each release is made from the last whole one before it.
        game = next(release for release in reversed(releases) if not release.get("half"))["game"]
        if kind in ("game", "text", "half"):
            if kind == "text":
                game = text_changed(game)
            game = with_custom_section(game, f"wydanie{number}")
        releases.append({"game": game, "half": kind == "half"})
        publish_numbered(self.site, self.original, number, game, uploaded=0.5 if kind == "half" else 1.0)


# The new game of each site being published, whole.
NEW_GAMES = {}
# What a random day may publish: the same game in a new page, a new build of the
# same game (other bytes, the same texts), a game whose text differs, and a new
# game half uploaded.
RELEASE_KINDS = ("page", "game", "text", "half")
# The text that differs in a release of kind "text": the introduction's first
# line, written in capitals, or back again.
CHANGED_TEXT = (lambda line: (line, line.upper()))(common.opening().split(b"\n")[2])
RELEASE_MARK = "-wydanie{}"


def text_changed(game):
    """GAME with the text that differs in a release of kind "text" written otherwise."""
    line, changed = CHANGED_TEXT if game.count(CHANGED_TEXT[0]) else CHANGED_TEXT[::-1]
    if game.count(line) != 1:
        raise ValueError(f"the game holds {line!r} {game.count(line)} times, not once")
    return game.replace(line, changed)


def read(site, name):
    with open(os.path.join(site, name), "rb") as file:
        return file.read()


def touch_all(site):
    """Every file of SITE dated a second later than any before, so that no browser takes
    a file written within the same second as the one it keeps for the same."""
    stamp = max(time.time(), getattr(touch_all, "last", 0) + 1)
    touch_all.last = stamp
    for name in os.listdir(site):
        os.utime(os.path.join(site, name), (stamp, stamp))


def publish_numbered(site, original, number, game, uploaded):
    """Release NUMBER of the site built in ORIGINAL: its page and worker name it, with
    GAME for its WebAssembly, of which only the part UPLOADED is on the server yet."""
    mark = RELEASE_MARK.format(number)
    page = read(original, "index.html")
    page = re.sub(rb"(<footer>Rozbitek [^<]+)", rb"\g<1>" + mark.encode(), page, count=1)
    page = re.sub(rb'data-game="[0-9a-f]+"', f'data-game="{digest(game)}"'.encode(), page, count=1)
    page = re.sub(rb'data-release="([0-9a-f]+)"', rb'data-release="\1' + mark.encode() + b'"', page, count=1)
    worker = read(original, "sw.js").decode()
    worker = re.sub(r"\['\./', '[0-9a-f]+'\]", f"['./', '{digest(page)}']", worker)
    worker = re.sub(r"\['rozbitek\.wasm', '[0-9a-f]+'\]", f"['rozbitek.wasm', '{digest(game)}']", worker)
    worker = re.sub(r"(const CACHE = `[^`]+)", rf"\g<1>{mark}", worker, count=1)
    worker = re.sub(r"(const RELEASE = '[^']+)", rf"\g<1>{mark}", worker, count=1)
    for name, data in (("rozbitek.wasm", game[:int(len(game) * uploaded)]), ("index.html", page),
                       ("sw.js", worker.encode())):
        with open(os.path.join(site, name), "wb") as file:
            file.write(data)
    touch_all(site)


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



def copied(site, into, page_names=None):
    """SITE copied INTO a folder of its own, as it is served ("site") and as it was
    built ("original"), with a file of the same host that is none of the page's; with
    PAGE_NAMES ("another" or "next"), the page names a game other than the one served
    beside it, as a page and a game of two releases: another game altogether, or the
    next release's, whose text differs (/__next_game serves it). Gives the handler."""
    served = os.path.join(into, "site")
    shutil.copytree(site, served)
    with open(os.path.join(served, OTHER_FILE.lstrip("/")), "w") as other:
        other.write("Plik, ktorego strona nie zna.\n")
    next_game = None
    if page_names:
        page = read(served, "index.html")
        next_game = text_changed(read(served, "rozbitek.wasm"))
        named = next_game if page_names == "next" else b"another game"
        page = re.sub(rb'data-game="[0-9a-f]+"', f'data-game="{digest(named)}"'.encode(), page, count=1)
        with open(os.path.join(served, "index.html"), "wb") as file:
            file.write(page)
    original = os.path.join(into, "original")
    shutil.copytree(site, original)
    return served, type("Site", (Site,), {"original": original, "releases": [{"game": read(site, "rozbitek.wasm")}],
                                          "next_game": next_game, "offline": False, "held": (), "failing": {},
                                          "emptied": {}, "let_go": threading.Event()})


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory() as copy:
        served, handler = copied(sys.argv[1], copy)
        with site_server.serve(served, handler=handler, note_requests=True) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            print(json.dumps({"url": f"http://127.0.0.1:{server.server_port}/"}), flush=True)
            sys.stdin.read()
            server.shutdown()


if __name__ == "__main__":
    main()
