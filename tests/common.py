"""What every test driver of the game shares: its cases, its expected bytes,
running the game with a time limit, skipping and reporting a difference."""

import os
import subprocess
import sys

TRANSCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "transcripts")
DESCRIPTION_MARK = b"# "


class Case:
    """A transcript: NAME.in holds a description line, then the player's keys;
    NAME.out holds the exact bytes the game must write in reply."""

    def __init__(self, name, directory=TRANSCRIPTS):
        self.name = name
        self.input_path = os.path.join(directory, name + ".in")
        self.output_path = os.path.join(directory, name + ".out")
        with open(self.input_path, "rb") as recorded:
            first = recorded.readline()
            self.replies = recorded.read()
        # Without its description line a case would lose its first reply unseen.
        if not first.startswith(DESCRIPTION_MARK) or not first.endswith(b"\n"):
            raise ValueError(f"{self.input_path}: the first line must be a description starting with '# '")
        self.description = first[len(DESCRIPTION_MARK):].decode("ascii").strip()

    @property
    def expected(self):
        with open(self.output_path, "rb") as expected:
            return expected.read()


def case_names(directory=TRANSCRIPTS):
    return sorted(entry[:-3] for entry in os.listdir(directory) if entry.endswith(".in"))


def difference(expected, actual, context=2):
    """Tells where two byte strings first differ, with the lines around it; None if equal."""
    if expected == actual:
        return None
    at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected), len(actual)))
    line = expected.count(b"\n", 0, at) + 1

    def around(data):
        lines = data.split(b"\n")
        first = max(0, line - 1 - context)
        return "\n".join(f"  {n + 1:4}| {text!r}" for n, text in enumerate(lines[first:line + context], first))

    return (
        f"first difference at byte {at} (line {line}): expected {expected[at:at + 1]!r}, got {actual[at:at + 1]!r}"
        f" ({len(expected)} bytes expected, {len(actual)} written)\n"
        f"expected:\n{around(expected)}\nwritten:\n{around(actual)}"
    )


def skip(reason):
    """Leaves the test as skipped, which CTest's summary names; under CI, where
    every tool must be there, as failed."""
    if os.environ.get("CI") == "true":
        print(f"{reason}: CI skips no test")
        sys.exit(1)
    print(f"SKIPPED: {reason}")
    sys.exit(0)


def run(command, replies=b"", time_limit=10, **options):
    """Runs a command on the given replies; None if it did not end in time."""
    try:
        return subprocess.run(command, input=replies, capture_output=True, timeout=time_limit, **options)
    except subprocess.TimeoutExpired:
        return None
