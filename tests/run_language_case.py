#!/usr/bin/env python3
"""Plays the game with the languages it is asked for, and with what must not
choose one.

usage: run_language_case.py --list
       run_language_case.py [--crlf] CASE GAME [ARG...]

Polish is the game's own language, and only --lang=CODE (or --lang CODE)
chooses another: the locale and the environment never do, so every Polish
transcript is played under environments that ask for English, and must come
out byte for byte as it stands. A --lang naming no language of the game is
told in one line on standard error, with exit status 2 and nothing written to
standard output. Every other argument is left alone. With --crlf, every
line end is expected as "\r\n", as Windows' console writes it.
"""

import os
import sys

import common

# The exit status of a command line the game cannot follow.
USAGE_ERROR = 2
# What must not choose the game's language: the locale's variables, and
# gettext's own, which outranks the locale where a program lets it.
ENVIRONMENTS = {
    "environment_lang": {"LANG": "en_US.UTF-8"},
    "environment_language": {"LANGUAGE": "en"},
    "environment_lc_all_language": {"LC_ALL": "C.UTF-8", "LANGUAGE": "pl:en"},
    "environment_lc_messages": {"LANG": "C", "LC_MESSAGES": "en_US.UTF-8"},
}
# A short game in each language, told by its transcript.
SHORT_GAME = "rest_then_report"
# How the game's console ends a line: "\r\n" on Windows.
LINE_END = [b"\n"]


def languages_played(check, game, what, arguments, language):
    """ARGUMENTS given to the game must have it play LANGUAGE (None for Polish)."""
    case = common.Case(SHORT_GAME, language=language)
    result = common.run(game + arguments, case.replies)
    if check.ended(result, what=f"the game given {arguments}"):
        check.same(case.expected_with(LINE_END[0]), result.stdout, f"what the game given {arguments} wrote ({what})")


def option_forms(check, game):
    """The forms of the option, where it stands, and what else stands beside it."""
    for language in common.languages():
        for arguments, what in (([f"--lang={language}"], "the option with its value"),
                                (["--lang", language], "the option, then its value"),
                                (["--lang=pl", f"--lang={language}"], "the last option counts"),
                                (["spare", f"--lang={language}", "-x", "--help"], "other arguments left alone")):
            languages_played(check, game, what, arguments, language)
        for arguments, what in (([], "no option: Polish"), (["--lang=pl"], "Polish asked for"),
                                ([f"--lang={language}", "--lang=pl"], "Polish asked for last"),
                                (["--", f"--lang={language}"], "no option after --"),
                                ([f"--language={language}", f"-l{language}", language], "not the option")):
            languages_played(check, game, what, arguments, None)


def unknown_language(check, game):
    """A --lang that names no language of the game: one line on standard error, nothing
    more, exit status 2, whatever the replies."""
    codes = ", ".join(["pl", *common.languages()])
    for arguments, value in ((["--lang=xx"], '"xx"'), (["--lang=EN"], '"EN"'), (["--lang=en_US"], '"en_US"'),
                             (["--lang=pl", "--lang=de"], '"de"'), (["--lang="], None), (["--lang"], None)):
        result = common.run(game + arguments, b"2\n0\n")
        asked = f"no language {value} for --lang" if value else "no language given for --lang"
        told = f"rozbitek: {asked}: choose one of {codes}".encode() + LINE_END[0]
        if check.ended(result, status=USAGE_ERROR, stderr=told, what=f"the game given {arguments}"):
            check.same(b"", result.stdout, f"what the game given {arguments} wrote to standard output")


def environment(variables):
    def case(check, game):
        environment = {**os.environ, **variables}
        for name in common.case_names():
            played = common.Case(name)
            result = common.run(game, played.replies, env=environment)
            if check.ended(result, what=f"the game playing {name}"):
                check.same(played.expected_with(LINE_END[0]), result.stdout,
                           f"what the game wrote for {name} under {variables}")
    case.__doc__ = f"Every Polish transcript, byte for byte, under {variables}."
    return case


CASES = {
    "option_forms": option_forms,
    "unknown_language": unknown_language,
    **{name: environment(variables) for name, variables in ENVIRONMENTS.items()},
}


def main():
    def play(check, name, game):
        if not game:
            raise common.UsageError("no game to play")
        CASES[name](check, game)

    argv = sys.argv[1:]
    if argv[:1] == ["--crlf"]:
        LINE_END[0] = b"\r\n"
        argv = argv[1:]
    return common.driver(CASES, __doc__, play, argv)


if __name__ == "__main__":
    sys.exit(main())
