#!/usr/bin/env python3
"""Plays one recorded game and compares what the game wrote with what it should.

usage: run_transcript.py [--crlf] NAME GAME [ARG...]
       run_transcript.py --bless NAME GAME [ARG...]

The game is given the replies of transcripts/NAME.in and must write exactly
the bytes of NAME.out, exit with status 0, write nothing to standard error and
end by itself in time. GAME may be a wrapper, such as a memory checker or an
emulator, followed by the game and its arguments. With --crlf, each line end
of NAME.out is expected as "\r\n", as Windows' console writes it; nothing
else may differ.

With --bless, NAME.out is rewritten from what the game writes, for a text
that changed on purpose: the new file is only as right as the game, so its
diff must be read before it is committed.
"""

import sys

import common

TIME_LIMIT_SECONDS = 15


def bless(case, game):
    result = common.run(game, case.replies, TIME_LIMIT_SECONDS)
    check = common.Check(f"blessing {case.name}")
    if check.ended(result):
        with open(case.output_path, "wb") as expected:
            expected.write(result.stdout)
        print(f"wrote {case.output_path}: read its diff before committing it")
    return check.result()


def main():
    arguments = sys.argv[1:]
    line_end = b"\n"
    option = arguments[0] if arguments[:1] in (["--crlf"], ["--bless"]) else None
    if option:
        arguments = arguments[1:]
    if len(arguments) < 2:
        sys.exit(__doc__)
    case = common.Case(arguments[0])
    if option == "--bless":
        return bless(case, arguments[1:])
    if option == "--crlf":
        line_end = b"\r\n"
    check = common.Check(f"{case.name} ({case.description})")
    result = common.run(arguments[1:], case.replies, TIME_LIMIT_SECONDS)
    if check.ended(result):
        check.same(case.expected_with(line_end), result.stdout, "the game's output")
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
