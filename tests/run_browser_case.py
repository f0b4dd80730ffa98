#!/usr/bin/env python3
"""Plays the game in its page, in a real browser, headless.

usage: run_browser_case.py --list
       run_browser_case.py CASE SITE SESSION_SCRIPT BROWSER EXECUTABLE

BROWSER is chromium or firefox. Each transcript is a case: its replies are
handed to the game as raw bytes, and the bytes the game wrote and its exit
status must be the transcript's; on the phone layout, one case plays them all
in turn. The other cases play as people do: typed key
by key and read back as a screen reader reads; text that arrives with no key
pressed; a whole game tapped on the keys under the terminal of an emulated
phone, with the terminal dragged back to its start; axe-core's accessibility
rules, on a desktop and on a phone; the game opened again with the network
gone; and a new version of the site taking the place of the one kept. The site
is served on 127.0.0.1 for the while, from a copy; SESSION_SCRIPT drives the
browser and reports in JSON.
"""

import functools
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading

import common

TIME_LIMIT_SECONDS = 150
FIRST_PROMPT_LIMIT_MS = 3000
ROWS = 30
WIDEST_LINE = 97  # the introduction's second line
SMALLEST_KEY_PX = 44
# 2, Enter, 1, Enter, then a 5 taken back with Backspace, 0, Enter.
TYPED_KEYS = ["2", "Enter", "1", "Enter", "5", "Backspace", "0", "Enter"]
TYPED_LINES = ["2", "1", "0"]
TYPED_TRANSCRIPT = "rest_then_report"
# Played on the phone: fifty-one rests, then the report and leaving.
TOUCH_TRANSCRIPT = "many_rests"
SCROLL_AFTER_TURNS = 12
NEW_VERSION_MARK = "-nowa"


class Site(http.server.SimpleHTTPRequestHandler):
    """Serves the site's copy; GET /__offline cuts the network (every later
    request is dropped unanswered), GET /__new_version publishes another
    version of the same site."""

    offline = False

    def log_message(self, *args):
        pass

    def do_GET(self):
        if Site.offline:
            self.close_connection = True
            return
        if self.path in ("/__offline", "/__new_version"):
            if self.path == "/__offline":
                Site.offline = True
            else:
                publish_new_version(self.directory)
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()


def publish_new_version(site):
    """The same site under another version: its page names it, and its service
    worker keeps it in a cache of its own."""
    for name, pattern in (("index.html", r"(<footer>Rozbitek [^<]+)"), ("sw.js", r"(const CACHE = '[^']+)")):
        path = os.path.join(site, name)
        with open(path) as text:
            content = text.read()
        with open(path, "w") as text:
            text.write(re.sub(pattern, rf"\g<1>{NEW_VERSION_MARK}", content, count=1))


def play(site, script, browser, executable, request):
    with tempfile.TemporaryDirectory() as copy:
        served = os.path.join(copy, "site")
        shutil.copytree(site, served)
        Site.offline = False
        with http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Site, directory=served)) as server:
            threading.Thread(target=server.serve_forever, daemon=True).start()
            request = {"url": f"http://127.0.0.1:{server.server_port}/", "browser": browser,
                       "executable": executable, **request}
            ran = common.run(["node", script], json.dumps(request).encode(), TIME_LIMIT_SECONDS,
                             cwd=os.path.dirname(script))
            server.shutdown()
    if ran is None or ran.returncode != 0:
        return None, "the browser session failed: " + ("it did not end in time" if ran is None else
                                                       ran.stderr.decode(errors="replace"))
    return json.loads(ran.stdout), None


def rows_of(text, columns):
    """The rows a terminal COLUMNS wide shows of TEXT, each long line wrapped, as a
    screen reader reads them: without the blanks that end them."""
    rows = []
    for line in text.split("\n"):
        rows += [line[at:at + columns].rstrip() for at in range(0, max(len(line), 1), columns)]
    return rows


def rows_read(screen):
    """The screen-reader rows as text: an empty row reads as a no-break space."""
    return [row.replace("\xa0", " ").rstrip() for row in screen]


def check_game(check, report, expected, game="the game"):
    check.same(expected, bytes(report["output"]), f"the bytes {game} wrote")
    check.that(report["status"] == 0, f"{game} ended with status {report['status']}")
    check.that(report["errors"] == [], f"{game} wrote to standard error: {bytes(report['errors'])!r}")


def check_page(check, report):
    """What holds for the page on any screen: the input named in Polish and asking for
    digits, and nothing fetched in vain."""
    check.that(report["input"]["label"] and "Terminal" not in report["input"]["label"],
               f"the terminal's input is labelled {report['input']['label']!r}")
    check.that(report["input"]["inputmode"] == "numeric", f"the input's mode is {report['input']['inputmode']!r}")
    check.that(report.get("failedRequests", []) == [], f"requests failed: {report.get('failedRequests')}")


def typed_session(check, play_page):
    """Typed key by key: the game gets the edited lines, the screen shows them echoed, the
    page says the game is over in plain words, and Enter starts a new game."""
    report, problem = play_page({"scenario": "keys", "keys": TYPED_KEYS, "again": True})
    if not check.that(report is not None, problem):
        return
    expected = common.Case(TYPED_TRANSCRIPT).expected
    check_game(check, report, expected)
    check_page(check, report)
    print(f"{report['browserVersion']}: first prompt after {report['firstPromptMs']} ms")
    check.that(report["firstPromptMs"] <= FIRST_PROMPT_LIMIT_MS,
               f"the first prompt showed after {report['firstPromptMs']} ms")
    check.that(report["columns"] >= WIDEST_LINE, f"a wide window gives only {report['columns']} columns")
    left, right = report["terminalMargins"]
    check.that(abs(left - right) <= 2, f"the terminal is not in the middle: {left:.0f} px on its left, {right:.0f} on its right")
    shown = rows_read(report["screen"])
    wanted = rows_of(common.screen(expected, TYPED_LINES).decode("ascii"), report["columns"])[-ROWS:]
    check.that(shown == wanted, f"the screen reads {shown!r}, not {wanted!r}")
    check.that(report["statusLine"].startswith("Koniec gry.") and "kod" not in report["statusLine"],
               f"the page says {report['statusLine']!r}")
    check.that("Rozbitek" in report["title"], f"the page's title is {report['title']!r}")
    check.same(common.opening(), bytes(report["again"]["output"]), "the new game's first screen")


def inserted_text(check, play_page):
    """Text that arrives with no key pressed, as from a phone's suggestions or
    dictation, is typed like keys."""
    report, problem = play_page({"scenario": "inserted", "lines": TYPED_LINES})
    if check.that(report is not None, problem):
        check_game(check, report, common.Case(TYPED_TRANSCRIPT).expected)


def phone_touch_game(check, play_page):
    """On a phone, a whole game is played by tapping the keys under the terminal, and a
    finger dragged down the terminal brings back its start; the terminal wraps at the
    screen's width, every key is large enough, and the help speaks of touch."""
    case = common.Case(TOUCH_TRANSCRIPT)
    lines = case.replies.decode("ascii").split()
    report, problem = play_page({"scenario": "touch", "phone": True, "lines": lines,
                                 "scrollAfter": SCROLL_AFTER_TURNS})
    if not check.that(report is not None, problem):
        return
    check_game(check, report, case.expected)
    check_page(check, report)
    columns = report["columns"]
    check.that(columns < WIDEST_LINE, f"the phone's terminal has {columns} columns")
    check.that(report["terminalCutPx"] == 0, f"the terminal is {report['terminalCutPx']:.0f} px wider than its place")
    check.that(report["pageWidth"] <= report["windowWidth"],
               f"the page is {report['pageWidth']} px wide in a window of {report['windowWidth']}: it scrolls sideways")
    for key in report["keys"]:
        check.that(key["width"] >= SMALLEST_KEY_PX and key["height"] >= SMALLEST_KEY_PX,
                   f"the key {key['label']!r} is {key['width']:.0f} by {key['height']:.0f} px")
    check.that(report["coarsePointer"], "the phone has no coarse pointer")
    check.that("Ctrl+D" not in report["help"], f"the help on a phone speaks of Ctrl+D: {report['help']!r}")
    check.that(report["focused"] != "TEXTAREA", "tapping the keys opened the phone's keyboard")
    scrolled = report["scrolled"]
    check.that(scrolled["drags"][0] > 0, f"after {SCROLL_AFTER_TURNS} turns the start was still in view")
    check.that(scrolled["firstVisibleRow"] == 0, f"dragging stopped at row {scrolled['firstVisibleRow']}")
    played = common.screen(case.expected, lines[:SCROLL_AFTER_TURNS]).decode("ascii")
    wanted = rows_of(played, columns)[:ROWS]
    check.that(rows_read(scrolled["screen"]) == wanted,
               f"scrolled back, the screen reads {rows_read(scrolled['screen'])!r}, not {wanted!r}")


def phone_every_transcript(check, play_page):
    """On the phone layout, every transcript in turn, byte for byte, a tap on "Nowa gra"
    starting each new game."""
    names = common.case_names()
    report, problem = play_page({"scenario": "games", "phone": True,
                                 "games": [list(common.Case(name).replies) for name in names]})
    if not check.that(report is not None, problem):
        return
    for name, played in zip(names, report["played"]):
        check_game(check, played, common.Case(name).expected, f"the game of {name}")
    check.that(len(report["played"]) == len(names), f"{len(report['played'])} games played of {len(names)}")


def accessible(phone):
    def check_rules(check, play_page):
        report, problem = play_page({"scenario": "axe", "phone": phone})
        if not check.that(report is not None, problem):
            return
        check_page(check, report)
        check.that(not report.get("installability"), f"the page cannot be installed: {report.get('installability')}")
        for violation in report["violations"]:
            check.that(False, f"axe: {violation['id']}: {violation['help']}: {violation['nodes']}")
    check_rules.__doc__ = f"axe-core finds nothing against the page on a {'phone' if phone else 'desktop'}."
    return check_rules


def offline(check, play_page):
    """Once opened, the page opens and plays again with the network gone."""
    case = common.Case("status_report")
    report, problem = play_page({"scenario": "offline", "replies": list(case.replies)})
    if check.that(report is not None, problem):
        check_game(check, report, case.expected)


def new_version(check, play_page):
    """A new version of the site replaces the one kept for play without the network."""
    report, problem = play_page({"scenario": "update"})
    if check.that(report is not None, problem):
        check.that(report["seen"] and report["seen"][-1] == report["before"] + NEW_VERSION_MARK,
                   f"the page showed {report['seen']} after {report['before']!r} was replaced")


def transcript(name):
    def play_transcript(check, play_page):
        case = common.Case(name)
        report, problem = play_page({"scenario": "replies", "replies": list(case.replies)})
        if check.that(report is not None, problem):
            check_game(check, report, case.expected)
    return play_transcript


CASES = {
    "typed_session": typed_session,
    "inserted_text": inserted_text,
    "phone_touch_game": phone_touch_game,
    "phone_every_transcript": phone_every_transcript,
    "accessible_desktop": accessible(phone=False),
    "accessible_phone": accessible(phone=True),
    "offline": offline,
    "new_version": new_version,
    **{name: transcript(name) for name in common.case_names()},
}


def main():
    name = common.named_case(CASES)
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    site, script = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    browser, executable = sys.argv[4], sys.argv[5]
    check = common.Check(f"{name} in {browser}")
    CASES[name](check, functools.partial(play, site, script, browser, executable))
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
