#!/usr/bin/env python3
"""Plays every transcript from a clone made with core.autocrlf=true, as a
contributor on Windows (or with that setting anywhere) gets it.

usage: run_autocrlf_clone.py SOURCE_DIR GAME [ARG...]

The transcripts are bytes, not text: line ends, trailing blanks and a missing
final line end are what the game writes or the player types, and a clone
must not touch them. The clone is of the last commit.
"""

import os
import subprocess
import sys
import tempfile

import common


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, game = sys.argv[1], sys.argv[2:]
    check = common.Check("a clone with core.autocrlf=true")
    with tempfile.TemporaryDirectory() as folder:
        clone = os.path.join(folder, "rozbitek")
        subprocess.run(["git", "-c", "core.autocrlf=true", "clone", "--quiet", source, clone], check=True)
        driver = os.path.join(clone, "tests", "run_transcript.py")
        for name in common.case_names(os.path.join(clone, "tests", "transcripts")):
            played = subprocess.run([sys.executable, driver, name, *game], capture_output=True, text=True)
            check.that(played.returncode == 0, f"{name} fails:\n{played.stdout}{played.stderr}")
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
