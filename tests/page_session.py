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
    """The site's copy, served as web/site_server.py serves it; GET /__offline cuts the
    network (every later request is dropped unanswered), GET /__new_version
    publishes another version of the same site."""

    offline = False

    def do_GET(self):
        if self.offline:
            self.close_connection = True
            return
        if self.path in ("/__offline", "/__new_version"):
            if self.path == "/__offline":
                type(self).offline = True
            else:
                publish_new_version(self.site)
            self.send_bytes(204, {}, b"", body=False)
            return
        super().do_GET()


def publish_new_version(site):
    """The same site under another version: its page names it, and its service worker
    keeps it in a cache of its own, with the page's new digest."""
    with open(os.path.join(site, "index.html"), "rb") as page:
        content = re.sub(rb"(<footer>Rozbitek [^<]+)", rb"\g<1>" + NEW_VERSION_MARK.encode(), page.read(), count=1)
    with open(os.path.join(site, "index.html"), "wb") as page:
        page.write(content)
    with open(os.path.join(site, "sw.js")) as worker:
        text = worker.read()
    text = re.sub(r"\['\./', '[0-9a-f]+'\]", f"['./', '{hashlib.sha256(content).hexdigest()}']", text)
    text = re.sub(r"(const CACHE = `[^`]+)", rf"\g<1>{NEW_VERSION_MARK}", text, count=1)
    with open(os.path.join(site, "sw.js"), "w") as worker:
        worker.write(text)


def session(request, site, script, browser, executable):
    """Runs one scenario against a copy of SITE; gives its report (None if it failed),
    what went wrong, and the server's log of requests."""
    with tempfile.TemporaryDirectory() as copy:
        served = os.path.join(copy, "site")
        shutil.copytree(site, served)
        with open(os.path.join(served, OTHER_FILE.lstrip("/")), "w") as other:
            other.write("Plik, ktorego strona nie zna.\n")
        with site_server.serve(served, handler=Site) as server:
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
