#!/usr/bin/env python3
"""Plays the game in its page, in a real browser, as a program plays it: the
replies on standard input are handed to the game as a pipe would hand them
(with no echo, as a terminal shows none of a pipe), the file that "Zapisz"
saves at the end goes to standard output, what the game writes to its
standard error goes to standard error, and the exit status is the game's. So
any driver can play the page as it plays the game, and every transcript holds
the saved file to the game's bytes.

usage: play_page.py SITE SESSION_SCRIPT BROWSER EXECUTABLE [--lang=CODE] < REPLIES

BROWSER is chromium or firefox. With --lang=CODE, as the game itself is
given it, the page in that language is played (the site's CODE/). When the
browser itself fails, that is told on standard error and the exit status is
125.
"""

import base64
import os
import sys

from page_session import session


def main():
    arguments = sys.argv[1:]
    page = {}
    if len(arguments) == 5 and arguments[4].startswith("--lang="):
        page = {"page": arguments.pop()[len("--lang="):] + "/"}
    if len(arguments) != 4:
        sys.exit(__doc__)
    site, script, browser, executable = arguments
    report, problem, _ = session({"scenario": "piped", "replies": list(sys.stdin.buffer.read()), **page},
                                 os.path.abspath(site), os.path.abspath(script), browser, executable)
    if report is None:
        print(f"play_page.py: {problem}", file=sys.stderr)
        return 125
    sys.stdout.buffer.write(base64.b64decode(report["saved"]["bytes"]))
    sys.stderr.buffer.write(base64.b64decode(report["errors"]))
    return report["status"] if isinstance(report["status"], int) else 125


if __name__ == "__main__":
    sys.exit(main())
