#!/usr/bin/env python3
"""The test drivers' shared helper holds the transcripts' format and tells
differences: a fault in it would pass or fail every driver at once."""

import io
import os
import subprocess
import sys
import tempfile
import time
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402


def write_case(folder, name, recorded, expected=b""):
    with open(os.path.join(folder, name + ".in"), "wb") as replies:
        replies.write(recorded)
    with open(os.path.join(folder, name + ".out"), "wb") as output:
        output.write(expected)


class ReadingACase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def test_description_is_not_typed(self):
        write_case(self.folder.name, "rest", b"# Resting once\n2\n0\n", b"bytes")
        case = common.Case("rest", self.folder.name)
        self.assertEqual(case.description, "Resting once")
        self.assertEqual(case.replies, b"2\n0\n")
        self.assertEqual(case.expected, b"bytes")

    def test_replies_keep_every_byte(self):
        write_case(self.folder.name, "odd", b"# Odd bytes\n\r\n\0\xff 1\t")
        self.assertEqual(common.Case("odd", self.folder.name).replies, b"\r\n\0\xff 1\t")

    def test_case_without_description_is_refused(self):
        for recorded in (b"2\n0\n", b"#2\n0\n", b"# no line end", b""):
            with self.subTest(recorded=recorded):
                write_case(self.folder.name, "bare", recorded)
                with self.assertRaises(ValueError):
                    common.Case("bare", self.folder.name)

    def test_every_transcript_reads(self):
        names = common.case_names()
        self.assertIn("leave_at_once", names)
        for name in names:
            with self.subTest(name=name):
                self.assertTrue(common.Case(name).description)


class TellingADifference(unittest.TestCase):
    def test_equal_bytes_have_none(self):
        self.assertIsNone(common.difference(b"a\nb\n", b"a\nb\n"))

    def test_first_differing_byte_and_its_line(self):
        told = common.difference(b"one\ntwo\nthree\n", b"one\ntwX\nthree\n")
        self.assertIn("byte 6, line 2: expected b'o', written b'X'", told)
        self.assertIn("b'twX'", told)

    def test_missing_tail(self):
        told = common.difference(b"one\ntwo\n", b"one\n")
        self.assertIn("byte 4, line 2: expected b't', written b''", told)

    def test_line_end_that_differs(self):
        self.assertIn("expected b'\\n', written b'\\r'", common.difference(b"a\n", b"a\r\n"))


class TextsFromTranscripts(unittest.TestCase):
    def test_opening_ends_with_the_prompt(self):
        self.assertTrue(common.PROMPT)
        self.assertNotIn(b"\n", common.PROMPT)
        self.assertTrue(common.opening().endswith(b"\n" + common.PROMPT))
        self.assertEqual(common.Case("empty_input").expected, common.opening() + common.farewell())

    def test_screen_echoes_each_reply_after_its_prompt(self):
        prompt = common.PROMPT
        game = b"menu\n" + prompt + b"answer\n" + prompt + b"bye\n"
        self.assertEqual(common.screen(game, ["2", "\n1"]),
                         b"menu\n" + prompt + b"2\nanswer\n" + prompt + b"\n1\nbye\n")


class DriverCommandLine(unittest.TestCase):
    """Every driver's command line: its cases listed, one played, its result the exit status."""

    @staticmethod
    def drive(argv, play=lambda check, name, arguments: None):
        printed = io.StringIO()
        with redirect_stdout(printed), redirect_stderr(io.StringIO()):
            status = common.driver({"first": None, "second": None}, "usage: driver CASE", play, argv)
        return status, printed.getvalue()

    def test_list_prints_every_name(self):
        self.assertEqual(self.drive(["--list"]), (0, "first\nsecond\n"))

    def test_a_case_is_played_with_its_arguments(self):
        played = []
        self.assertEqual(self.drive(["second", "a", "b"], lambda check, *given: played.append(given))[0], 0)
        self.assertEqual(played, [("second", ["a", "b"])])

    def test_failures_and_wrong_command_lines_tell_in_the_status(self):
        def fails(check, name, arguments):
            check.that(False, "broken")

        def refuses(check, name, arguments):
            raise common.UsageError("no game")

        for argv, play, status in ((["first"], fails, 1), (["first"], refuses, 2), (["third"], fails, 2),
                                   ([], fails, 2)):
            with self.subTest(argv=argv, play=play.__name__):
                self.assertEqual(self.drive(argv, play)[0], status)


class StreamDriverTimeLimit(unittest.TestCase):
    """A game that hangs fails its case once the time limit passes, not when it ends; a
    slow machine's factor stretches the limit."""

    def test_hanging_game_is_killed_at_the_limit(self):
        driver = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_stream_case.py")
        for factor in (1, 3):
            with self.subTest(factor=factor):
                started = time.monotonic()
                ran = subprocess.run([sys.executable, driver, "stdin_null", "--time-limit", "1", "--",
                                      "sh", "-c", "sleep 30"], capture_output=True, text=True, timeout=60,
                                     env={**os.environ, "ROZBITEK_TIME_FACTOR": str(factor)})
                self.assertLess(time.monotonic() - started, factor + 9)
                self.assertNotEqual(ran.returncode, 0)
                self.assertIn(f"did not end within {float(factor)} s", ran.stdout)


if __name__ == "__main__":
    unittest.main()
