#!/usr/bin/env python3
"""Serves the site on this machine as a host on the web serves it: each file
with its type, compressed with gzip for a browser that takes it, checked
again by its digest and date rather than kept blindly, and with the headers a host
should send (docs/web.md): the page's security policy, with the framing it
cannot say itself, and no guessing of types. A request it cannot take is
answered 400, a file it does not have 404, and a connection idle for
IDLE_SECONDS is closed.

usage: site_server.py SITE [--port PORT] [--slow-link]

With --slow-link, the site is served as a phone on a slow network receives
it: every request waits a round trip, and every response shares one link.
"""

import argparse
import email.utils
import functools
import gzip
import hashlib
import http.server
import os
import re
import sys
import threading
import time
import urllib.parse

# Lighthouse's phone on a slow network: a round trip of 150 ms, 1.6 Mbit/s down.
SLOW_ROUND_TRIP_SECONDS = 0.150
SLOW_LINK_BITS_PER_SECOND = 1.6e6
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
}
# Already compressed, or too small to gain from it.
UNCOMPRESSED = {".png"}
# How long a connection may send nothing, half a request or between two.
IDLE_SECONDS = 10
# Sent with every file.
COMMON_HEADERS = {
    # The files have the same names from one version to the next: each use
    # asks the server whether the one kept is still the one served.
    "Cache-Control": "no-cache",
    "X-Content-Type-Options": "nosniff",
    "Referrer-Policy": "no-referrer",
}


@functools.lru_cache(maxsize=8)
def page_policy(page, modified):
    """The page's own Content-Security-Policy, as its meta element says it, and that
    no other site may frame it, which only a header can say."""
    with open(page, encoding="utf-8") as html:
        found = re.search(r'http-equiv="Content-Security-Policy" content="([^"]+)"', html.read())
    return f"{found.group(1)}; frame-ancestors 'none'" if found else None


class Link:
    """One link that every response shares: the bytes of all of them go through it one
    slice after another, at its rate."""

    SLICE = 4096

    def __init__(self, bits_per_second, round_trip):
        self.bytes_per_second = bits_per_second / 8
        self.round_trip = round_trip
        self.lock = threading.Lock()
        self.free_at = 0.0

    def send(self, out, data):
        for at in range(0, len(data), self.SLICE):
            piece = data[at:at + self.SLICE]
            with self.lock:
                self.free_at = max(time.monotonic(), self.free_at) + len(piece) / self.bytes_per_second
                through = self.free_at
            time.sleep(max(0.0, through - time.monotonic()))
            out.write(piece)


class SiteHandler(http.server.BaseHTTPRequestHandler):
    """Serves the files of `site`; `link`, if any, shapes every response. Where
    `requests` is a list (for the tests and the benchmark), each request is noted in it
    as (path, status, bytes of body sent)."""

    protocol_version = "HTTP/1.1"
    timeout = IDLE_SECONDS
    site = None
    link = None
    requests = None
    compressed = {}

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.respond(body=True)

    def do_HEAD(self):
        self.respond(body=False)

    def file_asked(self):
        """The file a request asks for; None if the site has none such. A path that names
        no file at all (a NUL byte, bytes that are not UTF-8) is a ValueError."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="strict")
        if "\0" in path:
            raise ValueError("a NUL byte in the path")
        name = path.lstrip("/")
        if name == "" or name.endswith("/"):
            name += "index.html"
        file = os.path.realpath(os.path.join(self.site, name))
        inside = os.path.commonpath([file, os.path.realpath(self.site)]) == os.path.realpath(self.site)
        return file if inside and os.path.isfile(file) else None

    def respond(self, body):
        if self.link:
            time.sleep(self.link.round_trip)
        try:
            file = self.file_asked()
        except ValueError:
            self.send_bytes(400, {"Content-Type": "text/plain; charset=utf-8"}, b"Niepoprawne zapytanie.\n", body)
            return
        if file is None:
            self.send_bytes(404, {"Content-Type": "text/plain; charset=utf-8"}, b"Nie ma takiego pliku.\n", body)
            return
        stat = os.stat(file)
        modified = int(stat.st_mtime)
        with open(file, "rb") as served:
            data = served.read()
        # A file replaced within the same second as the copy a browser keeps
        # has the same date: its digest tells them apart.
        tag = f'"{hashlib.sha256(data).hexdigest()[:32]}"'
        if self.unchanged(tag, modified):
            self.send_bytes(304, {"ETag": tag}, b"", body)
            return
        extension = os.path.splitext(file)[1]
        headers = {
            "Content-Type": TYPES.get(extension, "application/octet-stream"),
            "Last-Modified": email.utils.formatdate(modified, usegmt=True),
            "ETag": tag,
            "Vary": "Accept-Encoding",
        }
        if extension == ".html" and page_policy(file, stat.st_mtime_ns):
            headers["Content-Security-Policy"] = page_policy(file, stat.st_mtime_ns)
        if extension not in UNCOMPRESSED and "gzip" in self.headers.get("Accept-Encoding", ""):
            key = (file, tag)
            if key not in self.compressed:
                self.compressed[key] = gzip.compress(data, 9, mtime=0)
            data = self.compressed[key]
            headers["Content-Encoding"] = "gzip"
        self.send_bytes(200, headers, data, body)

    def unchanged(self, tag, modified):
        """Whether the copy the browser keeps is the file served: by its digest where the
        browser names one, and by its date otherwise."""
        tags = self.headers.get("If-None-Match")
        if tags is not None:
            return tag in [candidate.strip() for candidate in tags.split(",")] or tags.strip() == "*"
        since = self.headers.get("If-Modified-Since")
        try:
            return bool(since) and email.utils.parsedate_to_datetime(since).timestamp() >= modified
        except (TypeError, ValueError):
            return False

    def send_bytes(self, status, headers, data, body):
        self.send_response(status)
        for name, value in {**COMMON_HEADERS, **headers}.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)) if status != 304 else "0")
        self.end_headers()
        sent = data if body and status != 304 else b""
        if self.link:
            self.link.send(self.wfile, sent)
        else:
            self.wfile.write(sent)
        if self.requests is not None:
            self.requests.append((urllib.parse.urlsplit(self.path).path, status, len(sent)))


class SiteServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser drops connections all the time (a tab closed, a page gone
        # offline, a download no longer wanted): that is no fault to report.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def serve(site, port=0, slow_link=False, handler=SiteHandler, note_requests=False, idle_seconds=IDLE_SECONDS):
    """A server of SITE on 127.0.0.1, not yet started; port 0 takes a free one. With
    NOTE_REQUESTS, its handler's `requests` notes every request."""
    attributes = {"site": site, "requests": [] if note_requests else None, "compressed": {},
                  "timeout": idle_seconds,
                  "link": Link(SLOW_LINK_BITS_PER_SECOND, SLOW_ROUND_TRIP_SECONDS) if slow_link else None}
    return SiteServer(("127.0.0.1", port), type("Site", (handler,), attributes))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("site")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--slow-link", action="store_true")
    args = parser.parse_args()
    with serve(args.site, args.port, args.slow_link) as server:
        print(f"Rozbitek: http://127.0.0.1:{server.server_port}/ (Ctrl-C stops the server)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
