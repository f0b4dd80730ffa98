#!/usr/bin/env python3
"""Writes the floor program's texts, as a C header, from the transcripts: the
same bytes as the game's, a line a string, so that a text changed in the game
(and blessed into the transcripts) is the floor's too.

usage: floor_texts.py OUTPUT

OUTPUT is written whole or not at all: a header cut short by a failure here
would otherwise look up to date to the build, and break every later one.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests"))
import common  # noqa: E402

# The oxygen a game starts with, and what a rest takes: the game's rules,
# which the floor plays itself.
STARTING_OXYGEN = b"100"
OXYGEN_AFTER_A_REST = b"98"


def answer(transcript, reply=1):
    """What the game writes after the REPLY-th reply of a transcript, up to the next prompt."""
    return common.Case(transcript).expected.split(common.PROMPT)[reply]


def lines(text):
    return text.splitlines(keepends=True)


def c_array(name, texts):
    literals = ",\n".join(f"    {{{c_string(text)}, {len(text)}}}" for text in texts)
    return f"static const struct text {name}[] = {{\n{literals},\n}};\n"


def c_string(text):
    return '"' + "".join("\\n" if byte == 10 else chr(byte) if 32 <= byte < 127 and byte not in b'"\\'
                         else f"\\{byte:03o}" for byte in text) + '"'


def header_text():
    # Searching writes nothing: after it comes the menu alone.
    menu = answer("search_finds_nothing")
    opening = common.opening()
    introduction = opening[:-len(menu + common.PROMPT)]
    report = answer("status_report")[:-len(menu)]
    rested_report = answer("rest_then_report", 2)[:-len(menu)]
    [oxygen] = [line for line, rested in zip(lines(report), lines(rested_report)) if line != rested]
    before, after = oxygen.split(STARTING_OXYGEN)
    if before + OXYGEN_AFTER_A_REST + after not in lines(rested_report):
        sys.exit("floor_texts: the report's oxygen line is not where the rules say")
    at = lines(report).index(oxygen)
    return ("/* The game's texts, from its transcripts (bench/floor_texts.py). */\n"
            "struct text {\n    const char* bytes;\n    unsigned long size;\n};\n\n"
            + c_array("introduction", lines(introduction))
            + c_array("menu", lines(menu) + [common.PROMPT])
            + c_array("farewell", lines(common.farewell()))
            + c_array("report_before_oxygen", lines(report)[:at])
            + c_array("report_after_oxygen", lines(report)[at + 1:])
            + c_array("oxygen_line", [before, after])
            + c_array("rest", lines(answer("rest_then_report")[:-len(menu)]))
            + c_array("refusal", lines(answer("build_refused")[:-len(menu)])))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    header = header_text()
    with open(sys.argv[1] + ".new", "w") as written:
        written.write(header)
    os.replace(sys.argv[1] + ".new", sys.argv[1])
