#!/usr/bin/env python3
"""Measures the game against the floors, side by side.

usage: run_bench.py GAME FLOOR STDIO_FLOOR DYNAMIC_GAME WINDOWS_GAME PEAK_MEMORY WORK_DIR [TURNS]

The game and the floors play the same generated session and must write
identical bytes. Then: wall time (hyperfine medians) on the session and on a
start-and-leave session, user-space instructions a turn (callgrind, exact and
repeatable), against the floor and against the floor on the C library's
streams, and peak resident memory on the session and on a 64 MiB reply. Each
has a target, a ratio to a floor; the exit status is 1 when the game misses
one. Last, the sizes of the game as built here (the C++ runtime linked in), as
Debian builds it (the runtime shared, stripped) and for Windows (stripped, as
in its zip; if WINDOWS_GAME has been built), each beside its size before the
console left the C++ streams.
"""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_session import session  # noqa: E402

# The most the game may take, as a multiple of the floor's figure in the same
# run: times and counts vary with the machine and the day, their ratio far less.
# Against the floor on the C library's streams, what is left is the game's own
# state and its report's numbers, formatted where the floor pastes them.
TARGETS = {"turns": 1.5, "leave": 1.6, "instructions": 16, "memory": 2.5, "stdio instructions": 1.05}
# The sizes in bytes while the console read and wrote through the C++ streams
# (1.0.0, on this project's build machine: Debian 12, g++ 12, MinGW-w64 12).
SIZES_BEFORE = {"static": 1367512, "dynamic": 26848, "windows": 956928}


def write(path, data):
    with open(path, "wb") as out:
        out.write(data)
    return path


def output_of(program, session_path):
    with open(session_path, "rb") as replies:
        return subprocess.run([program], stdin=replies, capture_output=True, check=True).stdout


def median_seconds(programs, session_path, runs, work):
    """Medians of both, run by turns. Without a session, each starts with no
    input, so it shows the game and leaves, and runs with no shell around it."""
    report = os.path.join(work, "hyperfine.json")
    if session_path:
        commands = [f"{program} < {session_path}" for program in programs]
    else:
        commands = ["-N", *programs]
    subprocess.run(
        ["hyperfine", "--style", "none", "--warmup", "20", "--runs", str(runs), "--output", "pipe",
         "--export-json", report, *commands],
        check=True,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    with open(report) as results:
        return [result["median"] for result in json.load(results)["results"]]


def instructions(program, session_path):
    with open(session_path, "rb") as replies:
        run = subprocess.run(
            ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program],
            stdin=replies,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
            check=True,
        )
    return int(re.search(r"Collected : (\d+)", run.stderr).group(1))


def peak_mib(peak_memory, program, session_path):
    with open(session_path, "rb") as replies:
        run = subprocess.run(
            [peak_memory, program], stdin=replies, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, text=True, check=True,
        )
    return int(run.stderr.split()[1]) / 1024


def stripped_size(program, work, strip):
    """The size of PROGRAM once stripped as a package strips it."""
    copy = os.path.join(work, "stripped-" + os.path.basename(program))
    subprocess.run([strip, "-o", copy, program], check=True)
    return os.path.getsize(copy)


def size_row(label, size, before):
    print(f"{label:<40}{size:>12,} {before:>12,} {size / before:>8.2f}")


def row(label, game, floor, unit, target):
    """Prints a line of the table; tells whether the game met its target."""
    ratio = game / floor
    met = ratio <= target
    print(f"{label:<26}{game:>14,.2f} {unit:<5}{floor:>14,.2f} {unit:<5}{ratio:>8.2f}"
          f"   ratio <= {target}: {'met' if met else 'MISSED'}")
    return met


def main():
    game, floor, stdio_floor, dynamic_game, windows_game, peak_memory, work = sys.argv[1:8]
    turns = int(sys.argv[8]) if len(sys.argv) > 8 else 100_000
    os.makedirs(work, exist_ok=True)
    turns_path = write(os.path.join(work, "session.txt"), session(turns).encode())
    leave_path = write(os.path.join(work, "leave.txt"), b"0\n")
    huge_path = write(os.path.join(work, "huge.txt"), b" " * (64 << 20) + b"1\n0\n")

    for path in (turns_path, leave_path, huge_path):
        game_output = output_of(game, path)
        if game_output != output_of(floor, path) or game_output != output_of(stdio_floor, path):
            print(f"the game and the floors write different bytes on {path}")
            return 1
        print(f"{os.path.basename(path)}: the game and the floors write the same {len(game_output):,} bytes")
    print()

    game_turns, floor_turns = median_seconds([game, floor], turns_path, 20, work)
    game_leave, floor_leave = median_seconds([game, floor], None, 1000, work)
    game_ir = (instructions(game, turns_path) - instructions(game, leave_path)) / turns
    floor_ir = (instructions(floor, turns_path) - instructions(floor, leave_path)) / turns
    stdio_ir = (instructions(stdio_floor, turns_path) - instructions(stdio_floor, leave_path)) / turns

    print(f"{'':<26}{'game':>20}{'floor':>20}{'ratio':>8}")
    met = [
        row(f"wall, {turns:,} turns", game_turns * 1e3, floor_turns * 1e3, "ms", TARGETS["turns"]),
        row("wall, start and leave", game_leave * 1e3, floor_leave * 1e3, "ms", TARGETS["leave"]),
        row("instructions a turn", game_ir, floor_ir, "", TARGETS["instructions"]),
        row("  against the stdio floor", game_ir, stdio_ir, "", TARGETS["stdio instructions"]),
    ]
    for label, path in ((f"peak memory, {turns:,} turns", turns_path), ("peak memory, 64 MiB reply", huge_path)):
        met.append(row(label, peak_mib(peak_memory, game, path), peak_mib(peak_memory, floor, path), "MiB",
                       TARGETS["memory"]))

    print(f"\n{'size in bytes':<40}{'now':>12} {'before':>12} {'ratio':>8}")
    size_row("as built here, the C++ runtime linked in", os.path.getsize(game), SIZES_BEFORE["static"])
    size_row("as Debian builds it, stripped", stripped_size(dynamic_game, work, "strip"), SIZES_BEFORE["dynamic"])
    if os.path.isfile(windows_game):
        size_row("for Windows, stripped", stripped_size(windows_game, work, "x86_64-w64-mingw32-strip"),
                 SIZES_BEFORE["windows"])
    else:
        print(f"for Windows: not built ({windows_game}; make windows builds it)")
    if not all(met):
        print("the game missed a target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
