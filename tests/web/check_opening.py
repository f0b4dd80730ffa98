"""The game's opening written into the page at build time is the game's: the text of
the page's first paragraph and prompt, byte for byte, is what the game writes before it
first waits (the transcripts' opening). A page built with another game's texts fails.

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
    with open(os.path.join(sys.argv[1], "index.html"), encoding="utf-8") as page:
        text = page.read()
    paragraph = re.search(r'<div id="log" role="log"><p data-opening[^>]*>(.*?)</p></div>', text, re.S)
    prompt = re.search(r'<label id="prompt" for="reply">(.*?)</label>', text, re.S)
    if not paragraph or not prompt:
        print("check_opening: the page holds no opening and prompt")
        return 1
    shown = html.unescape(re.sub(r"<[^>]*>", "", paragraph.group(1) + prompt.group(1)))
    expected = common.opening().decode("ascii")
    if shown != expected:
        print(f"check_opening: the page opens with\n{shown!r}\nand the game with\n{expected!r}")
        return 1
    print(f"the page's opening is the game's: {len(expected)} characters")
    return 0


if __name__ == "__main__":
    sys.exit(main())
