#!/usr/bin/env python3
"""Plays the game in a pseudo-terminal, as a person at the keyboard does.

usage: run_terminal_case.py --list
       run_terminal_case.py CASE GAME [ARG...]

GAME may be an emulator followed by the game.

Each reply is typed only once the prompt is on screen, and every expectation
has a short timeout, so a prompt left unflushed fails fast instead of hanging.
The screen shows line ends as CR LF and echoes what is typed; what it must show
comes from the transcripts.
"""

import io
import signal
import sys

import common

try:
    import pexpect
except ImportError:  # the cases can still be listed; CMake runs none without pexpect
    pexpect = None

PROMPT = common.PROMPT.decode("ascii")
WAIT = 3 * common.TIME_FACTOR  # seconds for anything the game should show at once
QUIET = 0.5 * common.TIME_FACTOR  # seconds during which the game must show nothing


def on_screen(data):
    return data.replace(b"\n", b"\r\n")


class Terminal:
    def __init__(self, command, check, args=()):
        self.check = check
        self.shown = io.StringIO()
        # A job started in the background may inherit SIGINT ignored; a person's
        # terminal gives the game the default handling, so the test does too.
        self.child = pexpect.spawn(
            command[0],
            command[1:] + list(args),
            encoding="ascii",
            timeout=WAIT,
            echo=True,
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL),
        )
        self.child.logfile_read = self.shown

    def wait_for_prompt(self):
        self.child.expect_exact(PROMPT)

    def type(self, reply):
        self.child.send(reply + "\r")

    def play(self, typed):
        """Types each reply once the prompt shows, its lines one by one."""
        for reply in typed:
            self.wait_for_prompt()
            for line in reply.split("\n"):
                self.type(line)

    def ends(self):
        self.child.expect(pexpect.EOF)
        self.child.close()
        return self.child.exitstatus, self.child.signalstatus

    def ends_with_status(self, status, signal_number=None):
        ended = self.ends()
        self.check.that(ended == (status, signal_number),
                        f"the game ended with status and signal {ended}, expected {(status, signal_number)}")

    def showed(self, expected, what):
        """The whole screen, from the start, must be EXPECTED (the game's bytes as the
        terminal shows them)."""
        self.check.same(on_screen(expected), self.shown.getvalue().encode("ascii"), what)


def transcript_played(transcript, typed):
    """Typed reply by reply, the game shows the transcript with each reply echoed, and
    ends with status 0."""
    def play(term):
        term.play(typed)
        term.ends_with_status(0)
        term.showed(common.screen(common.Case(transcript).expected, typed), "the screen")
    play.__doc__ = f"{common.Case(transcript).description} Typed at the keyboard."
    return play


def prompt_before_reply(term):
    """The prompt is on screen while the game waits, before any key is pressed, and
    nothing follows it."""
    term.wait_for_prompt()
    term.check.that(term.child.expect([pexpect.TIMEOUT, ".+"], timeout=QUIET) == 0,
                    "the game wrote more without a reply")
    term.showed(common.opening(), "the screen before the first reply")


def ctrl_d_leaves(term):
    """Ctrl-D at the prompt ends the game with the farewell and status 0."""
    term.wait_for_prompt()
    term.child.sendeof()
    term.ends_with_status(0)
    term.showed(common.opening() + common.farewell(), "the screen")


def ctrl_c_interrupts(term):
    """Ctrl-C at the prompt ends the game by the default handling of SIGINT."""
    term.wait_for_prompt()
    term.child.sendintr()
    term.ends_with_status(None, signal.SIGINT)


CASES = {
    "rest_then_report": transcript_played("rest_then_report", ["2", "1", "0"]),
    # Blank lines at the prompt write nothing, and the game still waits for a number.
    "blank_line_waits": transcript_played("status_report", ["\n   \n1", "0"]),
    "zero_ends_at_once": transcript_played("leave_at_once", ["0"]),
    # Arguments on the command line change nothing.
    "arguments_change_nothing": transcript_played("leave_at_once", ["0"]),
    "prompt_before_reply": prompt_before_reply,
    "ctrl_d_leaves": ctrl_d_leaves,
    "ctrl_c_interrupts": ctrl_c_interrupts,
}

ARGUMENTS = {"arguments_change_nothing": ("--help", "-v", "0", "Zorv", "")}


def play(check, name, game):
    if not game:
        raise common.UsageError("no game to play")
    term = Terminal(game, check, ARGUMENTS.get(name, ()))
    try:
        CASES[name](term)
    except (pexpect.TIMEOUT, pexpect.EOF) as failure:
        check.that(False, f"{type(failure).__name__} while the screen showed {term.shown.getvalue()!r}")
    finally:
        term.child.close(force=True)


def main():
    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
