#!/usr/bin/env python3
"""Writes each transcript's replies to FOLDER, one file a case, for the fuzzer
to start from.

usage: write_corpus.py FOLDER
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import common  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name in common.case_names():
        with open(os.path.join(sys.argv[1], name), "wb") as replies:
            replies.write(common.Case(name).replies)


if __name__ == "__main__":
    main()
