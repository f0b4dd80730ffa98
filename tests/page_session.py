"""A browser session over the game's page: a copy of the site served on
127.0.0.1 for the while (web/served_site.py), and tests/web/browser_session.mjs
driving the browser and reporting in JSON."""

import json
import os
import subprocess
import sys
import tempfile
import threading

import common

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "web"))
import served_site  # noqa: E402
from served_site import CHANGED_TEXT, NEW_VERSION_MARK, OTHER_FILE, RELEASE_MARK, site_server  # noqa: E402,F401

TIME_LIMIT_SECONDS = 240


def session(request, site, script, browser, executable, time_limit=TIME_LIMIT_SECONDS):
    """Runs one scenario against a copy of SITE; gives its report (None if it failed),
    what went wrong, and the server's log of requests. The session may take TIME_LIMIT
    seconds on this project's build machine (common.TIME_FACTOR times that here)."""
    with tempfile.TemporaryDirectory() as copy:
        page_names = "another" if request.get("pageOfAnotherGame") else "next" if request.get("pageOfTheNextGame") else None
        served, handler = served_site.copied(site, copy, page_names)
        handler.held = tuple(request.get("hold", ()))
        handler.failing = dict(request.get("fail", {}))
        handler.emptied = dict(request.get("empty", {}))
        with site_server.serve(served, handler=handler, note_requests=True) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            url = f"http://127.0.0.1:{server.server_port}/"
            request = {"url": url, "browser": browser, "executable": executable, "timeFactor": common.TIME_FACTOR,
                       **request}
            try:
                ran = subprocess.run(["node", script], input=json.dumps(request).encode(), capture_output=True,
                                     timeout=time_limit * common.TIME_FACTOR, cwd=os.path.dirname(script))
            except subprocess.TimeoutExpired as late:
                ran = late
            server.shutdown()
            requests = list(server.RequestHandlerClass.requests)
    if isinstance(ran, subprocess.TimeoutExpired) or ran.returncode != 0:
        told = (ran.stderr or b"").decode(errors="replace")[-4000:]
        return None, "the browser session failed: " + ("it did not end in time; " if not hasattr(ran, "returncode")
                                                       else "") + told, requests
    return json.loads(ran.stdout), None, requests
