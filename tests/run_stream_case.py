#!/usr/bin/env python3
"""Plays the game with standard streams that a transcript cannot describe.

usage: run_stream_case.py [--platform P] --list
       run_stream_case.py [--platform P] CASE [--peak-memory PEAK_MEMORY] [--time-limit S]
                          [--huge-time-limit S] [--memory-limit-mib M] -- GAME [ARG...]

Huge replies are generated here, never stored. Where the game's output is
checked, it must equal a transcript's expected output. Where the console fails, the game
must say why in one line on standard error and exit with status 1.

The platform is the one the game was built for: linux, or wasm (under node)
or wine (a Windows build). Each case says where it makes sense; elsewhere the
game runs under an emulator, which words a system error in its own way and
has no SIGPIPE.
"""

import argparse
import errno
import os
import pty
import re
import signal
import subprocess
import sys
import threading
import time

import common

MIB = 1 << 20


def feed(pipe, chunks):
    """Writes the chunks to the game until they end or the game stops reading."""
    try:
        for chunk in chunks:
            pipe.write(chunk)
        pipe.close()
    except (BrokenPipeError, ValueError):
        pass


def huge(filler, size, tail):
    chunk = filler * MIB
    for _ in range(size // MIB):
        yield chunk
    yield tail


def endless(reply=b"2\n"):
    chunk = reply * 4096
    while True:
        yield chunk


def on(*platforms):
    """Marks the platforms where a case makes sense (only Linux, unmarked)."""
    def mark(case):
        case.platforms = platforms
        return case
    return mark


class Run:
    """One run of the game, fed from a generator where replies are given."""

    def __init__(self, args, check):
        self.args = args
        self.check = check

    @property
    def line_end(self):
        """Windows' console writes "\r\n" for each "\n" the game writes."""
        return b"\r\n" if self.args.platform == "wine" else b"\n"

    def expected(self, transcript):
        """A transcript's expected bytes, with the line ends of this platform."""
        return common.Case(transcript).expected_with(self.line_end)

    def failure_line(self, doing, error):
        """The one line the game writes when its console fails; under an emulator,
        in whatever words its C library has for the cause."""
        if self.args.platform == "linux":
            return f"rozbitek: {doing}: {os.strerror(error)}\n".encode()
        return re.compile(re.escape(f"rozbitek: {doing}: ".encode()) + rb"[^\n]+\r?\n")

    def start(self, chunks=None, stdin=None, stdout=subprocess.PIPE, preexec_fn=None, measure=False,
              huge=False):
        self.measured = measure
        self.time_limit = (self.args.huge_time_limit if huge else self.args.time_limit) * common.TIME_FACTOR
        self.started = time.monotonic()
        self.game = subprocess.Popen(
            [self.args.peak_memory, *self.args.game] if measure else self.args.game,
            stdin=subprocess.PIPE if chunks is not None else stdin,
            stdout=stdout,
            stderr=subprocess.PIPE,
            preexec_fn=preexec_fn,
            # In a group of its own, so that whatever the game started dies with it.
            start_new_session=True,
        )
        if chunks is not None:
            # The feeder alone writes the replies and closes them when they end.
            threading.Thread(target=feed, args=(self.game.stdin, chunks), daemon=True).start()
            self.game.stdin = None
        return self.game

    def finish(self, status, stderr=b""):
        """Waits for the game's end, within the time limit from its start, reading what it
        writes meanwhile; a game still running then is killed. Gives what it wrote,
        checking its status and standard error."""
        remaining = self.time_limit - (time.monotonic() - self.started)
        try:
            output, errors = self.game.communicate(timeout=max(remaining, 0))
            ended = True
        except subprocess.TimeoutExpired:
            os.killpg(self.game.pid, signal.SIGKILL)
            output, errors = self.game.communicate()
            ended = False
        self.seconds = time.monotonic() - self.started
        if not self.check.that(ended, f"did not end within {self.time_limit} s, and was killed"):
            return output or b""
        print(f"ended after {self.seconds:.2f} s")
        if self.measured:
            errors = self.peak_memory(errors)
        self.check.ended(subprocess.CompletedProcess(self.game.args, self.game.returncode, output, errors),
                         status, stderr)
        return output or b""

    def peak_memory(self, errors):
        """Takes peak_memory's own last line off standard error and holds the game to the limit."""
        game_errors, _, report = errors.removesuffix(b"\n").rpartition(b"\n")
        if self.check.that(report.startswith(b"peak_kib "), f"no memory figure: {errors!r}"):
            peak_kib = int(report.split()[1])
            print(f"peak resident memory: {peak_kib / 1024:.1f} MiB")
            limit = self.args.memory_limit_mib
            self.check.that(not limit or peak_kib <= limit * 1024, f"peak memory above {limit} MiB")
        return game_errors + b"\n" if game_errors else b""


def play_huge_reply(run, filler, tail, transcript):
    run.start(chunks=huge(filler, 64 * MIB, tail), measure=run.args.peak_memory is not None, huge=True)
    output = run.finish(status=0)
    print(f"64 MiB of {filler!r} played")
    run.check.same(run.expected(transcript), output, "the game's output")


@on("linux", "wasm", "wine")
def huge_digits(run):
    """64 MiB of digits is one number past the range: ignored, then the game leaves."""
    play_huge_reply(run, b"7", b"\n1\n", "out_of_range")


@on("linux", "wasm", "wine")
def huge_blanks(run):
    """64 MiB of blanks before a choice write nothing; the choice is then played."""
    play_huge_reply(run, b" ", b"1", "end_of_input")


@on("linux", "wasm", "wine")
def stdin_null(run):
    """Standard input that is empty from the start: the game leaves at once."""
    run.start(stdin=subprocess.DEVNULL)
    run.check.same(run.expected("empty_input"), run.finish(status=0), "the game's output")


def read_fails(run, cause, **how):
    """A read error ends the game as the end of input does, but is told, with status 1."""
    run.start(**how)
    output = run.finish(status=1, stderr=run.failure_line("cannot read a reply", cause))
    run.check.same(run.expected("empty_input"), output, "the game's output")


@on("linux", "wasm", "wine")
def stdin_closed(run):
    """Standard input closed altogether cannot be read: told, and the game ends. Node opens
    an empty input in its place before the game starts, so there the game sees no replies."""
    if run.args.platform == "wasm":
        run.start(stdin=None, preexec_fn=lambda: os.close(0))
        run.check.same(run.expected("empty_input"), run.finish(status=0), "the game's output")
        return
    read_fails(run, errno.EBADF, preexec_fn=lambda: os.close(0))


@on("linux", "wasm")
def stdin_directory(run):
    """Standard input that is a directory cannot be read: told, and the game ends."""
    directory = os.open("/", os.O_RDONLY)
    read_fails(run, errno.EISDIR, stdin=directory)
    os.close(directory)


@on("linux", "wasm")
def stdin_nonblocking_empty(run):
    """Non-blocking standard input with nothing typed yet is not the end of input: told, status 1."""
    reader, writer = os.pipe()
    os.set_blocking(reader, False)
    read_fails(run, errno.EAGAIN, stdin=reader)
    os.close(reader)
    os.close(writer)


@on("linux", "wasm", "wine")
def stdout_full(run):
    """Output that cannot be written ends the game at once, endless replies or not."""
    with open("/dev/full", "wb") as full:
        run.start(chunks=endless(), stdout=full)
        run.finish(status=1, stderr=run.failure_line("cannot write", errno.ENOSPC))


def stdout_closed(run):
    """Standard output closed altogether: told on standard error, status 1."""
    run.start(chunks=endless(), stdout=None, preexec_fn=lambda: os.close(1))
    run.finish(status=1, stderr=run.failure_line("cannot write", errno.EBADF))


def reader_leaves(run, ignore_sigpipe):
    """The reader takes the first line and goes; gives that line."""
    run.start(chunks=endless(),
              preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignore_sigpipe else None)
    first_line = run.game.stdout.readline()
    run.game.stdout.close()
    run.game.stdout = None
    name_line = common.opening().split(b"\n")[0] + run.line_end
    run.check.that(first_line == name_line, f"first line {first_line!r}, not {name_line!r}")


def stdout_reader_leaves(run):
    """A reader that goes away ends the game through the broken pipe signal."""
    reader_leaves(run, ignore_sigpipe=False)
    run.finish(status=-signal.SIGPIPE)


@on("linux", "wasm", "wine")
def stdout_reader_leaves_signal_ignored(run):
    """With the broken pipe signal ignored, the failed write alone ends the game, and is told."""
    reader_leaves(run, ignore_sigpipe=True)
    run.finish(status=1, stderr=run.failure_line("cannot write", errno.EPIPE))


def terminal_hangs_up(run, stdin=None):
    """Plays in a pseudo-terminal until the prompt shows, then closes the terminal; gives
    the game's end of the pipe for its replies if it reads from one."""
    terminal, game_side = pty.openpty()
    replies_reader, replies_writer = os.pipe() if stdin == "pipe" else (game_side, None)
    run.start(stdin=replies_reader, stdout=game_side)
    for descriptor in {game_side, replies_reader}:
        os.close(descriptor)
    shown = b""
    while not shown.endswith(common.PROMPT):
        shown += os.read(terminal, 4096)
    os.close(terminal)
    run.check.same(common.opening().replace(b"\n", b"\r\n"), shown, "the screen before the terminal went")
    return replies_writer


def terminal_hangs_up_while_waiting(run):
    """The terminal goes away while the game waits for a reply. Whether the system then
    reads the terminal as ended or as failed, the farewell cannot be shown: told, status 1."""
    terminal_hangs_up(run)
    run.finish(status=1, stderr=(run.failure_line("cannot read a reply", errno.EIO),
                                 run.failure_line("cannot write", errno.EIO)))


def stdout_terminal_hangs_up(run):
    """The terminal goes away while the game waits, and the player's 0 comes: the farewell
    fails, though the C library's line-buffered write reports success, and is told."""
    replies = terminal_hangs_up(run, stdin="pipe")
    os.write(replies, b"0\n")
    os.close(replies)
    run.finish(status=1, stderr=run.failure_line("cannot write", errno.EIO))


CASES = {
    case.__name__: case
    for case in (
        huge_digits,
        huge_blanks,
        stdin_null,
        stdin_closed,
        stdin_directory,
        stdin_nonblocking_empty,
        stdout_full,
        stdout_closed,
        stdout_reader_leaves,
        stdout_reader_leaves_signal_ignored,
        stdout_terminal_hangs_up,
        terminal_hangs_up_while_waiting,
    )
}


def main():
    argv = sys.argv[1:]
    platform = "linux"
    if argv[:1] == ["--platform"]:
        platform, argv = argv[1], argv[2:]
    cases = {name: case for name, case in CASES.items() if platform in getattr(case, "platforms", ("linux",))}
    parser = argparse.ArgumentParser(add_help=False, exit_on_error=False)
    parser.add_argument("--peak-memory", help="the program that measures the game's peak memory")
    parser.add_argument("--time-limit", type=float, default=10, help="in seconds, times ROZBITEK_TIME_FACTOR")
    parser.add_argument("--huge-time-limit", type=float, default=10, help="the same for the 64 MiB replies")
    parser.add_argument("--memory-limit-mib", type=float, default=16, help="0 for no limit")
    parser.add_argument("game", nargs="+", help="after --: the game and what runs it")

    def play(check, name, arguments):
        try:
            args = parser.parse_args(arguments)
        except (argparse.ArgumentError, SystemExit) as error:
            raise common.UsageError(f"cannot take {arguments}: {error}") from None
        args.platform = platform
        cases[name](Run(args, check))

    return common.driver(cases, __doc__, play, argv)


if __name__ == "__main__":
    sys.exit(main())
