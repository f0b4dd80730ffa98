#!/usr/bin/env python3
"""Plays the game in its page, in headless Chromium.

usage: run_browser_case.py --list
       run_browser_case.py CASE SITE SESSION_SCRIPT CHROMIUM

Each transcript is a case: its replies are handed to the game as raw bytes,
and the bytes the game wrote and its exit status must be the transcript's.
`typed_session` types a game key by key, as a player does, and reads the
screen back as a screen reader does; `narrow_window` plays in a window
narrower than the game's lines. The site is served on 127.0.0.1 for the
while; SESSION_SCRIPT drives the browser and reports in JSON.
"""

import functools
import http.server
import json
import os
import subprocess
import sys
import threading

import common

TIME_LIMIT_SECONDS = 90
FIRST_PROMPT_LIMIT_MS = 3000
ROWS = 30
# 2, Enter, 1, Enter, then a 5 taken back with Backspace, 0, Enter.
TYPED_KEYS = ["2", "Enter", "1", "Enter", "5", "Backspace", "0", "Enter"]
TYPED_LINES = ["2", "1", "0"]
TYPED_TRANSCRIPT = "rest_then_report"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def play(site, script, chromium, request):
    handler = functools.partial(QuietHandler, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        request = {"url": f"http://127.0.0.1:{server.server_port}/", "chromium": chromium, **request}
        ran = common.run(["node", script], json.dumps(request).encode(), TIME_LIMIT_SECONDS,
                         cwd=os.path.dirname(script))
        server.shutdown()
    if ran is None or ran.returncode != 0:
        return None, "the browser session failed: " + ("it did not end in time" if ran is None else
                                                       ran.stderr.decode(errors="replace"))
    return json.loads(ran.stdout), None


def screen_of(output, typed_lines):
    """The terminal's screen after a game: its last ROWS rows."""
    return common.screen(output, typed_lines).decode("ascii").split("\n")[-ROWS:]


def rows_read(screen):
    """The screen-reader rows as text: an empty row reads as a no-break space."""
    return [row.replace("\xa0", " ").rstrip() for row in screen]


def check_game(check, report, expected):
    check.same(expected, bytes(report["output"]), "the bytes the game wrote")
    check.that(report["status"] == 0, f"the game ended with status {report['status']}")
    check.that(report["errors"] == [], f"the game wrote to standard error: {bytes(report['errors'])!r}")
    print(f"first prompt after {report['firstPromptMs']} ms")


def typed_session(check, play_page):
    """Typed key by key: the game gets the edited lines, the screen shows them echoed, and
    Enter after the end starts a new game in the same page."""
    report, problem = play_page({"keys": TYPED_KEYS, "again": True})
    if not check.that(report is not None, problem):
        return
    expected = common.Case(TYPED_TRANSCRIPT).expected
    check_game(check, report, expected)
    check.that(report["firstPromptMs"] <= FIRST_PROMPT_LIMIT_MS,
               f"the first prompt showed after {report['firstPromptMs']} ms")
    shown, wanted = rows_read(report["screen"]), screen_of(expected, TYPED_LINES)
    check.that(shown == wanted, f"the screen reads {shown!r}, not {wanted!r}")
    check.that(report["statusLine"].startswith("Koniec gry"), f"the page says {report['statusLine']!r}")
    check.that("Rozbitek" in report["title"], f"the page's title is {report['title']!r}")
    check.same(common.opening(), bytes(report["again"]["output"]), "the new game's first screen")


def narrow_window(check, play_page):
    """In a window narrower than the game's lines, the terminal keeps its width and scrolls
    sideways: no line is cut off or folded."""
    case = common.Case("leave_at_once")
    report, problem = play_page({"replies": list(case.replies), "viewport": [400, 700]})
    if not check.that(report is not None, problem):
        return
    check_game(check, report, case.expected)
    layout = report["layout"]
    check.that(layout["clientWidth"] < layout["terminalWidth"], f"the window is not narrower: {layout}")
    check.that(layout["overflowX"] in ("auto", "scroll") and layout["scrollWidth"] >= layout["terminalWidth"],
               f"the terminal cannot be scrolled to its right edge: {layout}")


def transcript(name):
    def play_transcript(check, play_page):
        case = common.Case(name)
        report, problem = play_page({"replies": list(case.replies)})
        if check.that(report is not None, problem):
            check_game(check, report, case.expected)
    return play_transcript


CASES = {"typed_session": typed_session, "narrow_window": narrow_window, **{name: transcript(name) for name in common.case_names()}}


def main():
    name = common.named_case(CASES)
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    site, script, chromium = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), sys.argv[4]
    check = common.Check(name)
    CASES[name](check, functools.partial(play, site, script, chromium))
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
