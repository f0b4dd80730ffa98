#!/usr/bin/env python3
"""Holds the translations to the game they translate.

usage: check_translations.py --list
       check_translations.py CASE

Every translation's transcripts line up with the Polish ones line by line and
carry the same numbers on each line, in the same order: a counter dropped or
put in another place, or a menu's number changed, is caught here, where
msgfmt lets a translation that keeps its marks through. The catalogues pass
msgfmt --check and Debian's i18nspector, and the templates are those the
sources give (scripts/update-po --check).
"""

import glob
import os
import re
import subprocess
import sys

import common

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
NUMBER = re.compile(rb"-?[0-9]+")
# The project has no address of its own yet: its catalogues name the one
# debian/control names, under the .example name reserved for that, which
# i18nspector rightly knows to be no real one. Nothing else it says is let by.
NO_ADDRESS_YET = [["invalid-report-msgid-bugs-to"], ["invalid-last-translator"], ["invalid-language-team"]]


def numbers_line_by_line(check):
    for language in common.languages():
        for name in common.case_names():
            polish = common.Case(name).expected.split(b"\n")
            translated = common.Case(name, language=language).expected.split(b"\n")
            where = f"transcripts/{language}/{name}.out"
            if not check.that(len(polish) == len(translated),
                              f"{where} has {len(translated)} lines, the Polish one {len(polish)}"):
                continue
            for number, (ours, theirs) in enumerate(zip(polish, translated), 1):
                check.that(NUMBER.findall(ours) == NUMBER.findall(theirs),
                           f"{where}:{number}: {theirs!r} carries the numbers {NUMBER.findall(theirs)},"
                           f" its Polish line {ours!r} {NUMBER.findall(ours)}")


def catalogues():
    return sorted(glob.glob(os.path.join(TOP, "po", "*.po")) + glob.glob(os.path.join(TOP, "web", "po", "*.po")))


def catalogues_clean(check):
    """msgfmt --check and i18nspector find nothing to say of any catalogue."""
    found = catalogues()
    check.that(len(found) == 2 * len(common.languages()), f"the catalogues are {found}: two for every language")
    for catalogue in found:
        checked = subprocess.run(["msgfmt", "--check", "--output-file=" + os.devnull, catalogue],
                                 capture_output=True, text=True)
        check.that(checked.returncode == 0 and not checked.stderr,
                   f"msgfmt --check on {catalogue}: {checked.stderr.strip()}")
    inspected = subprocess.run(["i18nspector", *found], capture_output=True, text=True)
    said = [line for line in inspected.stdout.splitlines() if line.split(" ")[2:3] not in NO_ADDRESS_YET]
    check.that(inspected.returncode == 0 and not said and not inspected.stderr.strip(),
               f"i18nspector says:\n" + "\n".join(said) + inspected.stderr)


def templates_current(check):
    """The templates hold every text the sources have, as they have it."""
    checked = subprocess.run([os.path.join(TOP, "scripts", "update-po"), "--check"], capture_output=True, text=True)
    check.that(checked.returncode == 0, f"scripts/update-po --check: {checked.stdout}{checked.stderr}")


CASES = {"numbers_line_by_line": numbers_line_by_line, "catalogues_clean": catalogues_clean,
         "templates_current": templates_current}


def main():
    def play(check, name, arguments):
        if arguments:
            raise common.UsageError(f"no arguments, not {arguments}")
        CASES[name](check)

    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
