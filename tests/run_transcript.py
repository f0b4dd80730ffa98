#!/usr/bin/env python3
r"""Plays one recorded game and compares what the game wrote with what it should.

usage: run_transcript.py [--crlf] [--transcripts DIR] [--time-limit S] [--lang CODE] NAME GAME [ARG...]
       run_transcript.py [--crlf] [--transcripts DIR] [--time-limit S] [--lang CODE] --every GAME [ARG...]
       run_transcript.py --list
       run_transcript.py --bless [NAME...] -- GAME [ARG...]

The game is given the replies of transcripts/NAME.in and must write exactly
the bytes of NAME.out, exit with status 0, write nothing to standard error and
end by itself in time (15 s unless said, on this project's build machine).
With --every, every transcript is played in turn, and each that fails is told.
GAME is any command that plays the game on its standard streams: the game, or
a wrapper such as a memory checker, an emulator or a browser, followed by the
game and its arguments. With --crlf, each line end of NAME.out is expected as
"\r\n", as Windows' console writes it; nothing else may differ. With
--transcripts, the transcripts are taken from DIR (a clone, say). With
--lang, the game is started with --lang=CODE after its arguments, and must
write CODE/NAME.out for the replies of NAME.in.

With --bless, each NAME.out (every one, if no NAME is given), and its
CODE/NAME.out in every language of po/LINGUAS, is rewritten from what the
game writes, for a text that changed on purpose or a case that is new, and
what changed is shown: the new files are only as right as the game,
so each must be read, and corrected by hand where the game is wrong, before
it is committed.
"""

import difflib
import os
import shlex
import sys

import common

TIME_LIMIT_SECONDS = 15


def show_change(path, before, after):
    """A unified diff of an expected file's bytes, as `git diff` would show it;
    bytes outside ASCII shown as escapes."""
    def lines(data):
        return data.decode("ascii", "backslashreplace").splitlines(keepends=True)

    for line in difflib.unified_diff(lines(before), lines(after), path + " (before)", path):
        sys.stdout.write(line if line.endswith("\n") else line + "\n\\ No newline at end of file\n")


def bless(names, game):
    failed = 0
    for language in [None, *common.languages()]:
        for name in names or common.case_names():
            case = common.Case(name, language=language)
            result = common.run(game + common.language_option(language), case.replies, TIME_LIMIT_SECONDS)
            check = common.Check(f"blessing {case.output_path}")
            if check.ended(result):
                before = case.expected if os.path.exists(case.output_path) else b""
                if before != result.stdout:
                    show_change(case.output_path, before, result.stdout)
                os.makedirs(os.path.dirname(case.output_path), exist_ok=True)
                with open(case.output_path, "wb") as expected:
                    expected.write(result.stdout)
            failed |= check.result()
    print(f"rewrote the transcripts' expected output from {shlex.join(game)}:"
          " read their diff before committing it")
    return failed


def play_one(play, name, game):
    """Plays one transcript as PLAY does; tells whether it failed."""
    check = common.Check(name)
    play(check, name, game)
    return check.result()


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--bless"]:
        if "--" not in arguments or arguments.index("--") == len(arguments) - 1:
            sys.exit(__doc__)
        split = arguments.index("--")
        return bless(arguments[1:split], arguments[split + 1:])
    # The driver's options come before the transcript's name; what follows it is the game's.
    line_end, transcripts, time_limit, language = b"\n", common.TRANSCRIPTS, TIME_LIMIT_SECONDS, None
    while arguments[:1] in (["--crlf"], ["--transcripts"], ["--time-limit"], ["--lang"]):
        option = arguments.pop(0)
        if option == "--crlf":
            line_end = b"\r\n"
        elif not arguments:
            sys.exit(__doc__)
        elif option == "--transcripts":
            transcripts = arguments.pop(0)
        elif option == "--lang":
            language = arguments.pop(0)
        else:
            time_limit = float(arguments.pop(0))

    def play(check, name, game):
        if not game:
            raise common.UsageError("no game to play")
        case = common.Case(name, transcripts, language)
        check.name = f"{name} ({case.description})" + (f" in {language}" if language else "")
        result = common.run(game + common.language_option(language), case.replies, time_limit)
        if check.ended(result):
            check.same(case.expected_with(line_end), result.stdout, "the game's output")

    if arguments[:1] == ["--every"]:
        if len(arguments) == 1:
            sys.exit(__doc__)
        names = common.case_names(transcripts)
        failed = [name for name in names if play_one(play, name, arguments[1:])]
        print(f"{len(names) - len(failed)} of {len(names)} transcripts played as written"
              + (f"; failed: {', '.join(failed)}" if failed else ""))
        return 1 if failed else 0
    return common.driver(common.case_names(transcripts), __doc__, play, arguments)


if __name__ == "__main__":
    sys.exit(main())
