"""The game's opening written into each page at build time is the game's: the text of
the page's first paragraph and prompt, byte for byte, is what the game writes before it
first waits in the page's language (the transcripts' opening). So is each answer the page
draws ahead to a first reply, where a transcript starts with that reply: the prompt, the
reply echoed, and all the game writes until it waits again. A page built with another
game's texts fails.

usage: check_opening.py SITE"""

import html
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import common  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    failed = 0
    for language in [None, *common.languages()]:
        path = os.path.join(sys.argv[1], *([language] if language else []), "index.html")
        with open(path, encoding="utf-8") as page:
            text = page.read()
        paragraph = re.search(r'<div id="log" role="log"><p data-opening[^>]*>(.*?)</p></div>', text, re.S)
        prompt = re.search(r'<label id="prompt" for="reply">(.*?)</label>', text, re.S)
        if not paragraph or not prompt:
            print(f"check_opening: {path} holds no opening and prompt")
            failed = 1
            continue
        shown = html.unescape(re.sub(r"<[^>]*>", "", paragraph.group(1) + prompt.group(1)))
        expected = common.opening(language).decode("ascii")
        if shown != expected:
            print(f"check_opening: {path} opens with\n{shown!r}\nand the game with\n{expected!r}")
            failed = 1
        else:
            print(f"{path}: the page's opening is the game's: {len(expected)} characters")
        failed |= check_answers_ahead(path, text, language)
    return failed


def answers_in_transcripts(language):
    """The game's answer to each first reply a transcript starts with, by that reply:
    all it writes after its opening until it waits again, the next prompt last."""
    opening = common.opening(language)
    asked = common.prompt(language)
    answers = {}
    for name in common.case_names():
        case = common.Case(name, language=language)
        first, ended, _ = case.replies.partition(b"\n")
        after = case.expected[len(opening):]
        if ended and asked in after:
            answers[first.decode("latin-1")] = after[:after.index(asked) + len(asked)].decode("ascii")
    return answers


def check_answers_ahead(path, text, language):
    drawn = re.findall(r'<div data-reply="([^"]*)"><p data-ahead[^>]*>(.*?)</p><span>(.*?)</span></div>', text, re.S)
    if not drawn:
        print(f"check_opening: {path} holds no answers ahead")
        return 1
    known = answers_in_transcripts(language)
    asked = common.prompt(language).decode("ascii")
    failed = 0
    checked = []
    for reply, paragraph, prompt in drawn:
        if reply not in known:
            continue
        shown = html.unescape(re.sub(r"<[^>]*>", "", paragraph + prompt))
        expected = f"{asked}{reply}\n{known[reply]}"
        if shown != expected:
            print(f"check_opening: {path} answers {reply!r} ahead with\n{shown!r}\nand the game with\n{expected!r}")
            failed = 1
        checked.append(reply)
    if not checked:
        print(f"check_opening: no transcript starts with a reply {path} answers ahead")
        return 1
    if not failed:
        print(f"{path}: the answers ahead to {', '.join(checked)} are the game's;"
              f" {len(drawn) - len(checked)} more with no transcript to check them by")
    return failed


if __name__ == "__main__":
    sys.exit(main())
