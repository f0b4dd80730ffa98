#!/usr/bin/env python3
"""What a Windows player meets: the game double-clicked through Zagraj.cmd, or
in English through "Play in English.cmd", waits for a key before its window
closes; rozbitek.exe itself never waits.

usage: run_launcher_case.py --list
       run_launcher_case.py CASE FOLDER EMULATOR...

FOLDER holds rozbitek.exe and the launchers side by side, as the zip does;
EMULATOR is what runs a Windows program here (wine, with its prefix).
"""

import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import common  # noqa: E402

WAIT_SECONDS = 30 * common.TIME_FACTOR  # for anything that should come at once, under an emulator
STILL_SECONDS = 3  # during which a window waiting for a key must stay open


class Running:
    """A program started with its replies on a pipe that stays open until closed here."""

    def __init__(self, command, folder):
        self.process = subprocess.Popen(command, cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
        self.output = b""
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for chunk in iter(lambda: self.process.stdout.read1(4096), b""):
            self.output += chunk

    def type(self, keys):
        self.process.stdin.write(keys)
        self.process.stdin.flush()

    def shows(self, text, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while text not in self.output and time.monotonic() < deadline:
            time.sleep(0.1)
        return text in self.output

    def ended(self, seconds):
        try:
            self.process.wait(timeout=seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 9)
        self.process.wait()
        self.reader.join(5)


def double_clicked(launcher, language=None):
    def case(check, folder, emulator):
        game = Running([*emulator, "cmd", "/c", launcher], folder)
        try:
            game.type(b"0\r\n")
            farewell = common.farewell(language).replace(b"\n", b"\r\n")
            if (check.that(game.shows(farewell), f"the game did not say goodbye; it showed {game.output!r}")
                    and check.that(not game.ended(STILL_SECONDS), "the window closed without waiting for a key")):
                game.type(b"x\r\n")
                check.that(game.ended(WAIT_SECONDS), "a key did not close the window")
                check.that(game.process.returncode == 0, f"{launcher} ended with status {game.process.returncode}")
            expected = common.Case("leave_at_once", language=language).expected_with(b"\r\n")
            check.that(game.output.startswith(expected),
                       f"the window did not show the game as it plays: {game.output!r}")
        finally:
            game.stop()
    case.__doc__ = (f"Through {launcher} the game plays as always{' in English' if language else ''},"
                    " then its window waits for a key.")
    return case


def piped_game_does_not_wait(check, folder, emulator):
    """rozbitek.exe itself ends with the farewell, its input still open: it waits for nothing."""
    game = Running([*emulator, "rozbitek.exe"], folder)
    try:
        game.type(b"0\n")
        check.that(game.ended(WAIT_SECONDS), "the game waited after its farewell")
        game.reader.join(5)
        check.same(common.Case("leave_at_once").expected_with(b"\r\n"), game.output, "the game's output")
    finally:
        game.stop()


CASES = {"double_click_waits_for_a_key": double_clicked("Zagraj.cmd"),
         "english_double_click_waits_for_a_key": double_clicked("Play in English.cmd", "en"),
         "piped_game_does_not_wait": piped_game_does_not_wait}


def play(check, name, arguments):
    if len(arguments) < 2:
        raise common.UsageError("give the folder and the wine command")
    CASES[name](check, arguments[0], arguments[1:])


def main():
    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
