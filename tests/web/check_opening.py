"""The game's opening written into each page at build time is the game's: the text of
the page's first paragraph and prompt, byte for byte, is what the game writes before it
first waits in the page's language (the transcripts' opening). A page built with another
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
    return failed


if __name__ == "__main__":
    sys.exit(main())
