#!/usr/bin/env python3
"""Holds every list of the game's choices to the game's own menu.

usage: check_choices.py --list
       check_choices.py CASE SHOW_MENU

SHOW_MENU is a program that writes the game's whole menu, every choice it can
offer (show_menu.cpp). The README, the manual page and the page's help each
list the choices in the menu's order; every choice is played by some
transcript; and a transcript that plays numbers outside the menu names them in
its description, as "outside the menu (7, -1)", and none of them is a choice.
Other docs point to the game or the manual page instead of listing choices.
"""

import html
import os
import re
import subprocess

import common

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MENU_LINE = re.compile(r"^\[(-?\d+)\] (.*)$")


def menu(show_menu):
    """The game's menu as (number, text) pairs, in its order."""
    written = subprocess.run([show_menu], capture_output=True, check=True).stdout.decode("ascii")
    return [(int(found[1]), found[2]) for found in map(MENU_LINE.match, written.splitlines()) if found]


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as text:
        return text.read()


def between(text, start, end, path):
    """The part of TEXT from START up to END, which must both be there."""
    if start not in text or end not in text[text.index(start):]:
        raise common.UsageError(f"{path}: cannot find the list of choices between {start!r} and {end!r}")
    return text[text.index(start):text.index(end, text.index(start))]


def same_numbers(check, where, listed, choices):
    numbers = [number for number, _ in choices]
    check.that(listed == numbers,
               f"{where} lists the choices {listed}, and the game's menu has {numbers}, in this order")


def readme(check, choices):
    # "`1` shows Brumo's state, `2` rests ..." in the paragraph under "What the game is".
    part = between(read("README.md"), "## What the game is", "\n\n```", "README.md")
    same_numbers(check, "README.md", [int(number) for number in re.findall(r"`(-?\d+)`\s", part)], choices)


def manual(check, choices):
    page = read("rozbitek.6")
    part = between(page, ".SH CHOICES", "\n.SH ", "rozbitek.6")
    same_numbers(check, "rozbitek.6 (CHOICES)", [int(number) for number in re.findall(r"^\.B (-?\d+)$", part, re.M)],
                 choices)
    # Every menu line the page quotes, in its example menu or in the text, is the game's own.
    lines = {f"[{number}] {text}" for number, text in choices}
    for quoted in re.findall(r"\[-?\d+\] [^\"\n]*", page):
        check.that(quoted.strip() in lines, f"rozbitek.6 quotes {quoted.strip()!r}, which is not in the game's menu")


def page_help(check, choices):
    # The help's first paragraph names each choice as a key to type: <kbd>1</kbd> pokazuje ...
    part = between(read("web/index.html.in"), '<details id="help">', "</p>", "web/index.html.in")
    same_numbers(check, "the page's help", [int(html.unescape(number)) for number in re.findall(r"<kbd>(-?\d+)</kbd>",
                                                                                               part)], choices)


def replies(case):
    """The whole-line replies of a transcript, as numbers where they are numbers."""
    return {int(line) for line in case.replies.split(b"\n") if re.fullmatch(rb"[+-]?\d{1,12}", line.strip())}


def every_choice_played(check, choices):
    played = set().union(*(replies(common.Case(name)) for name in common.case_names()))
    for number, text in choices:
        check.that(number in played, f"no transcript plays [{number}] {text}: add a case that does")


def unknown_numbers_outside_menu(check, choices):
    numbers = {number for number, _ in choices}
    named = 0
    for name in common.case_names():
        case = common.Case(name)
        for listed in re.findall(r"outside the menu \(([-\d, ]+)\)", case.description):
            unknown = [int(number) for number in listed.split(",")]
            named += len(unknown)
            taken = sorted(numbers.intersection(unknown))
            check.that(not taken, f"{name} plays {taken} as numbers outside the menu, but the game now offers"
                                  f" them: choose other numbers there, in its replies and its description")
            missing = sorted(set(unknown) - replies(case))
            check.that(not missing, f"{name} names {missing} as outside the menu but does not play them")
    check.that(named > 0, "no transcript names a number outside the menu")


CASES = {"choices_in_readme": readme, "choices_in_manual": manual, "choices_in_page_help": page_help,
         "every_choice_played": every_choice_played, "unknown_numbers_outside_menu": unknown_numbers_outside_menu}


def main():
    def play(check, name, arguments):
        if len(arguments) != 1:
            raise common.UsageError("give the program that shows the menu")
        choices = menu(arguments[0])
        check.that(choices, "the program shows no menu")
        CASES[name](check, choices)

    return common.driver(list(CASES), __doc__, play)


if __name__ == "__main__":
    raise SystemExit(main())
