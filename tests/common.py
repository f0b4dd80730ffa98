"""What every test driver of the game shares: its recorded cases, the bytes
the game must write, running the game with a time limit, one command line for
every driver's named cases, and one way of telling a difference. The game's
texts come from the transcripts alone.
"""

import os
import re
import subprocess
import sys

TRANSCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "transcripts")
LINGUAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "po", "LINGUAS")
DESCRIPTION_MARK = b"# "
# How many times longer than on this project's build machine anything may
# take: a slow machine sets more in the environment (a package build sets 10,
# for Debian's slowest build machines). What a test proves stays the same.
TIME_FACTOR = int(os.environ.get("ROZBITEK_TIME_FACTOR") or 1)


def languages():
    """The codes of the languages the game speaks beside Polish, as po/LINGUAS lists them."""
    with open(LINGUAS, encoding="ascii") as listed:
        return [line.strip() for line in listed if line.strip() and not line.startswith("#")]


def language_option(language):
    """What the game is started with to speak LANGUAGE: nothing for Polish, its own."""
    return [f"--lang={language}"] if language else []


class Case:
    """A transcript: NAME.in holds a description line, then the player's keys
    as they are typed; NAME.out holds the exact bytes the game must write in
    Polish, and LANGUAGE/NAME.out in each other language."""

    def __init__(self, name, directory=TRANSCRIPTS, language=None):
        self.name = name
        self.language = language
        self.input_path = os.path.join(directory, name + ".in")
        self.output_path = os.path.join(directory, *([language] if language else []), name + ".out")
        with open(self.input_path, "rb") as recorded:
            first = recorded.readline()
            self.replies = recorded.read()
        # Without its description line a case would lose its first reply unseen.
        if not first.startswith(DESCRIPTION_MARK) or not first.endswith(b"\n"):
            raise ValueError(f"{self.input_path}: the first line must be a description, starting with '# '")
        self.description = first[len(DESCRIPTION_MARK):].decode("ascii").strip()

    @property
    def expected(self):
        with open(self.output_path, "rb") as expected:
            return expected.read()

    def expected_with(self, line_end):
        """The expected bytes where each line end is written as LINE_END: Windows'
        console writes "\r\n" for every "\n" the game writes."""
        return self.expected.replace(b"\n", line_end)


def opening(language=None):
    """What the game shows before it first waits for a reply: the name line, the
    introduction, the menu and the prompt. Two games whose first replies differ
    show the same until then, and part ways after it."""
    return os.path.commonprefix([Case("leave_at_once", language=language).expected,
                                 Case("status_report", language=language).expected])


def prompt(language=None):
    """The prompt, the last line of the opening, written without a line end."""
    return opening(language).rpartition(b"\n")[2]


PROMPT = prompt()


def rule_line():
    """The rule under the game's headings: the line after the name."""
    return opening().split(b"\n")[1]


def farewell(language=None):
    """What the game writes when the player leaves."""
    return Case("leave_at_once", language=language).expected.split(prompt(language))[-1]


def answers_of(name):
    """The game's answers in a transcript, each the text between two prompts with the
    menu that follows every answer left off."""
    menu = Case("search_finds_nothing").expected.split(PROMPT)[1]
    parts = Case(name).expected.split(PROMPT)[1:-1]
    if not all(part.endswith(menu) for part in parts):
        raise ValueError(f"{name}: an answer is not followed by the menu")
    return [part[:-len(menu)] for part in parts]


def texts():
    """Every text of the game a model of its rules needs, from the transcripts: the
    opening up to the first prompt, the menu and prompt after each answer, the answers
    to rest, to a report at full oxygen and after one rest, to building without metal,
    and the farewell."""
    menu = Case("search_finds_nothing").expected.split(PROMPT)[1]
    rest, rested_report = answers_of("rest_then_report")
    return {"opening": opening(), "menu": menu + PROMPT, "prompt": PROMPT, "rest": rest,
            "report": answers_of("status_report")[0], "restedReport": rested_report,
            "refusal": answers_of("build_refused")[0], "farewell": farewell()}


def screen(expected, typed, asked=PROMPT):
    """What a terminal shows of a game: the game's bytes, with what was typed at each
    prompt (ASKED, in the game's language) echoed after it, ended by the Enter that
    sent it. TYPED holds the text typed at each prompt in turn, its lines joined by
    line ends."""
    parts = expected.split(asked)
    shown = parts[0]
    for reply, rest in zip(typed, parts[1:]):
        shown += asked + reply.encode("ascii") + b"\n" + rest
    return shown


def case_names(directory=TRANSCRIPTS):
    return sorted(entry[:-3] for entry in os.listdir(directory) if entry.endswith(".in"))


def difference(expected, actual, context=2):
    """Where two byte strings first differ, with the lines around it; None if they are equal."""
    if expected == actual:
        return None
    at = next((i for i, pair in enumerate(zip(expected, actual)) if pair[0] != pair[1]),
              min(len(expected), len(actual)))
    line = expected.count(b"\n", 0, at)

    def around(data):
        lines = data.split(b"\n")
        first = max(0, line - context)
        return "\n".join(f"  {number + 1:5}| {text!r}"
                         for number, text in enumerate(lines[first:line + context + 1], first))

    return (f"first difference at byte {at}, line {line + 1}: expected {expected[at:at + 1]!r},"
            f" written {actual[at:at + 1]!r} ({len(expected)} bytes expected, {len(actual)} written)\n"
            f"expected:\n{around(expected)}\nwritten:\n{around(actual)}")


def run(command, replies=b"", time_limit=10, **options):
    """Runs a command on the given replies, capturing what it writes; None if it did not end in
    time (TIME_LIMIT seconds on this project's build machine, TIME_FACTOR times that here)."""
    try:
        return subprocess.run(command, input=replies, capture_output=True, timeout=time_limit * TIME_FACTOR,
                               **options)
    except subprocess.TimeoutExpired:
        return None


class Check:
    """Gathers what went wrong in a case and reports it all at the end."""

    def __init__(self, name):
        self.name = name
        self.failures = []

    def that(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def same(self, expected, actual, what):
        problem = difference(expected, actual)
        return self.that(problem is None, f"{what} differs from what it should be: {problem}")

    def ended(self, result, status=0, stderr=b"", what="the game"):
        """A finished run: its exit status and its standard error must be these.
        The standard error may also be given as a tuple of what it may be, or as
        a pattern that it must match whole."""
        if not self.that(result is not None, f"{what} did not end in time"):
            return False
        self.that(result.returncode == status, f"{what} exited with status {result.returncode}, expected {status}")
        if isinstance(stderr, tuple):
            return self.that(result.stderr in stderr, f"{what}'s standard error is {result.stderr!r}, not one of {stderr}")
        if isinstance(stderr, re.Pattern):
            return self.that(stderr.fullmatch(result.stderr) is not None,
                             f"{what}'s standard error {result.stderr!r} does not match {stderr.pattern!r}")
        return self.same(stderr, result.stderr, f"{what}'s standard error")

    def result(self):
        for failure in self.failures:
            print(f"{self.name}: {failure}")
        return 1 if self.failures else 0


class UsageError(Exception):
    """A command line that a driver cannot take."""


def driver(cases, usage, play, argv=None):
    """The command line of every driver: `--list` prints the names of its CASES, one a
    line, for CMake to register each as a test; `CASE ARGUMENT...` plays that case, as
    PLAY(check, case, arguments) does, and gives the exit status: 0 when the case
    passed, 1 when it failed, 2 (with USAGE) when the command line was wrong."""
    argv = sys.argv[1:] if argv is None else argv
    if argv == ["--list"]:
        print("\n".join(cases))
        return 0
    if argv and argv[0] in cases:
        check = Check(argv[0])
        try:
            play(check, argv[0], argv[1:])
            return check.result()
        except UsageError as error:
            print(f"{os.path.basename(sys.argv[0])}: {error}", file=sys.stderr)
    print(f"{usage.strip()}\n\ncases: {', '.join(cases)}", file=sys.stderr)
    return 2


def as_json():
    """Every transcript and the texts of the game's model, for the page's tests, which
    read them from here rather than again: each case's replies and the bytes it must
    write in every language, as text whose characters are the bytes (Latin-1)."""
    text = lambda data: data.decode("latin-1")
    cases = {}
    for name in case_names():
        case = Case(name)
        cases[name] = {"description": case.description, "replies": text(case.replies),
                       "expected": {language or "pl": text(Case(name, language=language).expected)
                                    for language in [None, *languages()]}}
    return {"languages": ["pl", *languages()], "cases": cases,
            "prompts": {language or "pl": text(prompt(language)) for language in [None, *languages()]},
            "texts": {name: text(value) for name, value in texts().items()}}


if __name__ == "__main__":
    import json

    if sys.argv[1:] != ["--json"]:
        sys.exit("usage: common.py --json")
    json.dump(as_json(), sys.stdout)
