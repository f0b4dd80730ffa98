#!/usr/bin/env python3
"""The server `make play-web` runs (scripts/site_server.py), as a browser and as a
careless or hostile client meet it: it answers every request it cannot take
with 400 or 404 and carries on, closes a connection that sends nothing or only
half a request, keeps nothing of the requests it served, and sends the headers
a host should (docs/web.md).

usage: run_server_case.py --list
       run_server_case.py CASE SITE
"""

import contextlib
import http.client
import io
import os
import socket
import struct
import sys
import threading
import time

import common

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
import site_server  # noqa: E402

# How long the server under test lets a connection idle; how long beyond that a
# test waits for it to close (ten times that on a slow machine).
IDLE_SECONDS = 1
GRACE_SECONDS = 5 * common.TIME_FACTOR
# Requests the server cannot take, and what it must answer to each.
BAD_REQUESTS = [
    ("/%00", 400),
    ("/index.html%00.txt", 400),
    ("/%ff%fe", 400),
    ("/../../etc/passwd", 404),
    ("/%2e%2e/%2e%2e/etc/passwd", 404),
    ("/nie-ma-mnie.js", 404),
    ("/" + "a" * 70000, 414),
]


class Server:
    """The site served on 127.0.0.1 for the while, in a thread of its own."""

    def __init__(self, site):
        self.server = site_server.serve(site, idle_seconds=IDLE_SECONDS)
        self.port = self.server.server_port

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *error):
        self.server.shutdown()
        self.server.server_close()

    def get(self, path, connection=None):
        connection = connection or http.client.HTTPConnection("127.0.0.1", self.port, timeout=GRACE_SECONDS)
        connection.request("GET", path, headers={"Accept-Encoding": "gzip"})
        response = connection.getresponse()
        response.read()
        return response


def bad_requests(check, site):
    """Each request the server cannot take is answered as it should be, on one
    connection after another, and the site is still served after them all."""
    with Server(site) as server:
        for path, status in BAD_REQUESTS:
            try:
                answered = server.get(path).status
            except (OSError, http.client.HTTPException) as error:
                answered = f"no answer ({error})"
            check.that(answered == status, f"GET {path[:40]} was answered {answered}, not {status}")
        check.that(server.get("/").status == 200, "the page was not served after the bad requests")
        check.that(server.server.RequestHandlerClass.requests is None, "the server keeps its requests")


def closes_when_idle(how, sent):
    def closed(check, site):
        with Server(site) as server, socket.create_connection(("127.0.0.1", server.port)) as client:
            client.settimeout(IDLE_SECONDS + GRACE_SECONDS)
            client.sendall(sent)
            started = time.monotonic()
            try:
                answer = client.recv(4096)
            except socket.timeout:
                answer = None
            waited = time.monotonic() - started
            check.that(answer == b"", f"a connection that {how} was not closed: it got {answer!r}")
            print(f"closed after {waited:.1f} s")
            check.that(server.get("/").status == 200, "the page was not served afterwards")
    closed.__doc__ = f"A connection that {how} is closed once it has idled for the server's time."
    return closed


def quiet_when_client_leaves(check, site):
    """A browser that drops a connection mid-request (a tab closed, a page gone
    offline) is nothing to report: the server says nothing and carries on."""
    said = io.StringIO()
    with contextlib.redirect_stderr(said), Server(site) as server:
        for _ in range(3):
            with socket.create_connection(("127.0.0.1", server.port)) as client:
                client.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                # Closed at once with a reset, as a browser closes a tab's connection.
                client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        time.sleep(IDLE_SECONDS / 2)
        check.that(server.get("/").status == 200, "the page was not served afterwards")
    check.that(said.getvalue() == "", f"the server reported a client that left:\n{said.getvalue()[-1500:]}")


def host_headers(check, site):
    """The page comes with its own security policy as a header, with no framing by
    another site; every file with its type and no guessing of types, asked anew each
    time; and the game with the WebAssembly type, which lets it compile as it comes."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as page:
        meta = page.read().split('http-equiv="Content-Security-Policy" content="', 1)[1].split('"', 1)[0]
    with Server(site) as server:
        page = server.get("/")
        check.that(page.getheader("Content-Security-Policy") == f"{meta}; frame-ancestors 'none'",
                   f"the page's policy header is {page.getheader('Content-Security-Policy')!r}")
        for path in ("/", "/sw.js", "/rozbitek.wasm", "/page.js"):
            response = server.get(path)
            check.that(response.getheader("X-Content-Type-Options") == "nosniff", f"{path} lets types be guessed")
            check.that(response.getheader("Cache-Control") == "no-cache", f"{path} is cached blindly")
        wasm = server.get("/rozbitek.wasm").getheader("Content-Type")
        check.that(wasm == "application/wasm", f"the game is served as {wasm}")


CASES = {
    "bad_requests": bad_requests,
    "closes_idle_connection": closes_when_idle("sends nothing", b""),
    "closes_half_request": closes_when_idle("sends half a request", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"),
    "host_headers": host_headers,
    "quiet_when_client_leaves": quiet_when_client_leaves,
}


def play(check, name, arguments):
    if len(arguments) != 1:
        raise common.UsageError("give SITE")
    CASES[name](check, arguments[0])


def main():
    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
