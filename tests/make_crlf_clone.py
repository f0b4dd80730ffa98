#!/usr/bin/env python3
"""Clones the tree as it stands, with core.autocrlf=true, as a contributor on
Windows (or with that setting anywhere) gets it: the transcripts in DEST must
then be byte for byte what the game writes and the player types.

usage: make_crlf_clone.py SOURCE_DIR DEST

What the clone holds is the work tree, committed or not (new files that git
does not ignore included), so that a changed text tests before its commit:
it is written as a commit of its own into SOURCE_DIR's objects, which moves
no branch and touches neither its index nor its work tree.
"""

import os
import shutil
import subprocess
import sys
import tempfile


def git(*arguments, env=None):
    done = subprocess.run(["git", *arguments], capture_output=True, text=True, env=env)
    if done.returncode != 0:
        sys.exit(f"git {' '.join(arguments)}: {done.stderr.strip()}")
    return done.stdout.strip()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, dest = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as scratch:
        index = {**os.environ, "GIT_INDEX_FILE": os.path.join(scratch, "index")}
        git("-C", source, "read-tree", "HEAD", env=index)
        git("-C", source, "add", "--all", env=index)
        tree = git("-C", source, "write-tree", env=index)
    # A fresh machine has no name for git to sign with, and this commit needs none.
    signer = {**os.environ, **{f"GIT_{role}_{part}": value for role in ("AUTHOR", "COMMITTER")
                              for part, value in (("NAME", "rozbitek tests"), ("EMAIL", "tests@rozbitek.invalid"))}}
    commit = git("-C", source, "commit-tree", tree, "-p", "HEAD", "-m", "The tree as it stands", env=signer)
    shutil.rmtree(dest, ignore_errors=True)
    # Shared, the clone reads the source's objects, that commit among them.
    git("clone", "--quiet", "--shared", "--no-checkout", source, dest)
    git("-C", dest, "config", "core.autocrlf", "true")
    git("-C", dest, "checkout", "--quiet", commit)


if __name__ == "__main__":
    main()
