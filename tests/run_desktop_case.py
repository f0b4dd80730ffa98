#!/usr/bin/env python3
"""The game on a desktop, as it is installed: its entry in the menu, its icon,
what software centres show of it, and the entry's command played in a
terminal window.

usage: run_desktop_case.py --list
       run_desktop_case.py CASE ROOT
       run_desktop_case.py CASE --install BUILD_DIR

ROOT is where the game is installed: / once installed, or an unpacked
package. With --install, BUILD_DIR is installed into a scratch folder first
(cmake --install with DESTDIR). The entry's command is played from under
ROOT, so a package can be tried without installing it.
"""

import configparser
import glob
import io
import os
import re
import shlex
import subprocess
import sys
import tempfile

import common

try:
    import pexpect
except ImportError:  # the cases can still be listed; CMake runs none without pexpect
    pexpect = None

CHANGELOG = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "debian", "changelog")
# What the launcher says once the game is over, while it waits for Enter, in
# the language the game was asked to speak.
CLOSING = {None: "Nacisnij Enter, aby zamknac okno.", "en": "Press Enter to close the window."}
# The entry's action that plays the game in English, and its names.
ENGLISH_ACTION = "Desktop Action english"
ENGLISH_NAMES = {"Name": "Play in English", "Name[pl]": "Zagraj po angielsku"}
QUIET = 1 * common.TIME_FACTOR  # seconds during which the window must stay open


class Installed:
    """The desktop files of the game installed under ROOT."""

    PREFIXES = ("usr", "usr/local")

    def __init__(self, root):
        self.root = root
        entries = [path for path in (os.path.join(root, prefix, "share/applications/rozbitek.desktop")
                                     for prefix in self.PREFIXES) if os.path.isfile(path)]
        if len(entries) != 1:
            sys.exit(f"no one desktop entry installed under {root}: {entries}")
        self.entry_path = entries[0]
        self.share = os.path.dirname(os.path.dirname(self.entry_path))
        # Among every package's, the game's metainfo is the one naming its entry.
        launchable = f'<launchable type="desktop-id">{os.path.basename(self.entry_path)}</launchable>'
        found = []
        for path in glob.glob(os.path.join(self.share, "metainfo", "*.xml")):
            with open(path, errors="replace") as metainfo:
                if launchable in metainfo.read():
                    found.append(path)
        if len(found) != 1:
            sys.exit(f"no one metainfo names {os.path.basename(self.entry_path)}: {found}")
        self.metainfo_path = found[0]
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(self.entry_path)
        self.entry = entry["Desktop Entry"]
        self.actions = {name: entry[name] for name in entry.sections() if name.startswith("Desktop Action ")}

    def under_root(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def command(self, action=None):
        """The entry's command, or its ACTION's, as a desktop runs it, from under ROOT."""
        arguments = shlex.split((self.actions[action] if action else self.entry)["Exec"])
        return [self.under_root(arguments[0]), *arguments[1:]]


def validated(check, command, what, faults):
    """Runs a validator; any line of its output that FAULTS matches is a failure."""
    ran = subprocess.run(command, capture_output=True, text=True)
    print(ran.stdout + ran.stderr, end="")
    found = [line for line in (ran.stdout + ran.stderr).splitlines() if re.match(faults, line)]
    check.that(ran.returncode == 0 and not found, f"{what} is not clean: {found or ran.stderr}")


def entry_is_valid(check, installed):
    """desktop-file-validate finds nothing; the entry opens a terminal among the games,
    names and describes the game in Polish and in English, its action plays it in English,
    and its icon and command are installed with it."""
    # It says nothing of a clean entry, and hints at what would be better.
    validated(check, ["desktop-file-validate", installed.entry_path], "the desktop entry", r".")
    entry = installed.entry
    check.that(entry.get("Terminal") == "true", "the entry does not open a terminal")
    categories = entry.get("Categories", "").rstrip(";").split(";")
    check.that("Game" in categories and len(categories) >= 2,
               f"the entry's categories are {categories}, not Game and one more")
    for key in ("Name", "Comment"):
        check.that(entry.get(key) and entry.get(f"{key}[pl]"), f"the entry has no {key} in English and in Polish")
    icon = os.path.join(installed.share, "icons", "hicolor", "scalable", "apps", entry.get("Icon", "") + ".svg")
    check.that(os.path.isfile(icon), f"the entry's icon {entry.get('Icon')!r} is not installed as {icon}")
    launcher = installed.command()[0]
    check.that(os.access(launcher, os.X_OK), f"the entry's command {launcher} is not installed, or cannot be run")
    listed = entry.get("Actions", "").rstrip(";").split(";")
    check.that(listed == [ENGLISH_ACTION.split()[-1]] and ENGLISH_ACTION in installed.actions,
               f"the entry's actions are {listed}, {sorted(installed.actions)}: not one to play in English")
    if ENGLISH_ACTION in installed.actions:
        action = installed.actions[ENGLISH_ACTION]
        for key, name in ENGLISH_NAMES.items():
            check.that(action.get(key) == name, f"the action's {key} is {action.get(key)!r}, not {name!r}")
        check.that(installed.command(ENGLISH_ACTION) == [launcher, "--lang=en"],
                   f"the action runs {installed.command(ENGLISH_ACTION)}, not the launcher with --lang=en")


def metainfo_is_valid(check, installed):
    """appstreamcli finds nothing wrong with what software centres show, which names the
    entry, the game's program, this version and every language the game speaks."""
    # Errors and warnings fail; a note that the reserved .example domain is
    # unknown to it does not.
    validated(check, ["appstreamcli", "validate", "--no-net", installed.metainfo_path], "the metainfo", r"[EW]: ")
    with open(installed.metainfo_path) as metainfo:
        text = metainfo.read()
    component = re.search(r"<id>([^<]+)</id>", text).group(1)
    check.that(os.path.basename(installed.metainfo_path) == f"{component}.metainfo.xml",
               f"{installed.metainfo_path} is not named for its id {component}")
    check.that("<binary>rozbitek</binary>" in text, "the metainfo does not name the game's program")
    with open(CHANGELOG) as changelog:
        version = re.match(r"rozbitek \(([^)]+)\)", changelog.readline()).group(1)
    check.that(f'<release version="{version}"' in text, f"the metainfo's release is not version {version}")
    languages = re.findall(r'<lang percentage="100">([^<]+)</lang>', text)
    check.that(languages == ["pl", *common.languages()], f"the metainfo lists the languages {languages}")


def menu_window_waits_for_enter(check, installed):
    """The entry's command, in a terminal as the menu opens it, plays the game, shows its
    farewell and keeps the window open until Enter is pressed: with the desktop's PATH,
    and with one where no command can be found."""
    for path in (os.environ.get("PATH", ""), "/nonexistent"):
        window_waits(check, installed, {**os.environ, "PATH": path}, f"with PATH={path}")


def english_window_waits_for_enter(check, installed):
    """The entry's action "Play in English" plays the game in English, and its window asks
    for Enter in English too."""
    window_waits(check, installed, os.environ, "playing in English", "en")


def window_waits(check, installed, environment, how, language=None):
    command = installed.command(ENGLISH_ACTION if language == "en" else None)
    window = pexpect.spawn(command[0], command[1:], encoding="ascii", timeout=3 * common.TIME_FACTOR,
                           env=environment)
    window.logfile_read = shown = io.StringIO()
    try:
        window.expect_exact(common.prompt(language).decode("ascii"))
        window.send("0\r")
        window.expect_exact(common.farewell(language).decode("ascii").replace("\n", "\r\n"))
        window.expect_exact(CLOSING[language])
        check.that(window.expect([pexpect.TIMEOUT, pexpect.EOF], timeout=QUIET) == 0,
                   "the window closed without waiting for Enter")
        window.send("\r")
        window.expect(pexpect.EOF)
    except (pexpect.TIMEOUT, pexpect.EOF) as failure:
        check.that(False, f"{how}: {type(failure).__name__} while the window showed {shown.getvalue()!r}")
    window.close()
    check.that(window.exitstatus == 0, f"{how}: the launcher ended with status {window.exitstatus}")


CASES = {case.__name__: case for case in (entry_is_valid, metainfo_is_valid, menu_window_waits_for_enter,
                                          english_window_waits_for_enter)}


def play(check, name, arguments):
    if arguments[:1] == ["--install"] and len(arguments) == 2:
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["cmake", "--install", arguments[1]], env={**os.environ, "DESTDIR": root},
                           check=True, stdout=subprocess.DEVNULL)
            CASES[name](check, Installed(root))
    elif len(arguments) == 1:
        CASES[name](check, Installed(arguments[0]))
    else:
        raise common.UsageError("give ROOT, or --install BUILD_DIR")


def main():
    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
