#!/usr/bin/env python3
"""Plays one recorded game and compares what the game wrote with what it should.

usage: run_transcript.py NAME GAME [ARG...]

The game is given the replies of transcripts/NAME.in and must write exactly
the bytes of NAME.out, exit with status 0, write nothing to standard error and
end by itself in time. GAME may be a wrapper, such as a memory checker,
followed by the game and its arguments.
"""

import sys

import common

TIME_LIMIT_SECONDS = 15


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    case = common.Case(sys.argv[1])
    check = common.Check(f"{case.name} ({case.description})")
    result = common.run(sys.argv[2:], case.replies, TIME_LIMIT_SECONDS)
    if check.ended(result):
        check.same(case.expected, result.stdout, "the game's output")
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
