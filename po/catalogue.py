#!/usr/bin/env python3
"""The translations, from the files translators keep to what the game and the
page are built with.

usage: catalogue.py game TEMPLATE OUTPUT TRANSLATION...
       catalogue.py page TEMPLATE OUTPUT_FOLDER PAGE MANIFEST TRANSLATION...
       catalogue.py page-template PAGE MANIFEST SCRIPT... --package-version V --address A --output POT

`game` checks every translation of the game's texts (po/CODE.po) against the
template (po/rozbitek.pot) and writes the C++ header the game is compiled
with. `page` does the same for the page's words (web/po/CODE.po against
web/po/page.pot) and writes, for Polish and for each language, the page and
its manifest with their words in place, and the words of the page's script.
`page-template` writes the page's template from the words marked in the page
(`{{...}}`), its manifest and its script (`words('...')`).

A translation is refused, with every text at fault named, when msgfmt --check
refuses it, when a text of the template is missing from it, untranslated or
fuzzy, or when a translation does not keep its text's line ends or its marks
({0}, {1}...); a game's text must be plain ASCII, as the game writes to any
console.
"""

import html
import json
import os
import re
import subprocess
import sys

# A mark of the page's words in the page and its manifest, and a word in its script.
PAGE_MARK = re.compile(r"\{\{(.*?)\}\}", re.S)
SCRIPT_WORDS = re.compile(r"""\bwords\(\s*(?:'((?:[^'\\\n]|\\.)*)'|"((?:[^"\\\n]|\\.)*)")\s*\)""")
# A comment for translators before a mark: <!-- TRANSLATORS: ... --> in the page.
PAGE_COMMENT = re.compile(r"<!--\s*TRANSLATORS:(.*?)-->", re.S)
FILLING = re.compile(r"\{[0-9]\}")


class Refused(Exception):
    pass


# ---------------------------------------------------------------------------
# PO files, as gettext writes them.

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "a": "\a", "b": "\b", "f": "\f", "v": "\v",
           "\\": "\\", '"': '"', "?": "?", "'": "'"}


def unquote(quoted, where):
    """The text of one quoted PO string, its C escapes undone."""
    if len(quoted) < 2 or quoted[0] != '"' or quoted[-1] != '"':
        raise Refused(f"{where}: not a quoted string: {quoted}")
    text, at, body = [], 0, quoted[1:-1]
    while at < len(body):
        char = body[at]
        if char != "\\":
            text.append(char)
            at += 1
            continue
        escape = body[at + 1:at + 2]
        if escape in ESCAPES:
            text.append(ESCAPES[escape])
            at += 2
        elif escape.isdigit():
            digits = re.match(r"[0-7]{1,3}", body[at + 1:]).group()
            text.append(chr(int(digits, 8)))
            at += 1 + len(digits)
        else:
            raise Refused(f"{where}: an escape gettext does not write: \\{escape}")
    return "".join(text)


class Entry:
    def __init__(self):
        self.context = None
        self.msgid = None
        self.msgstr = ""
        self.flags = set()
        self.comments = []
        self.line = 0


def read_po(path):
    """The entries of a PO file, the header first; obsolete ones left out."""
    entries, entry, field = [], None, None
    with open(path, encoding="utf-8") as po:
        lines = po.read().split("\n")
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        line = line.strip()
        if not line or line.startswith("#~"):
            if entry is not None and entry.msgid is not None:
                entries.append(entry)
                entry, field = None, None
            continue
        if entry is None:
            entry = Entry()
            entry.line = number
        if line.startswith("#,"):
            entry.flags |= {flag.strip() for flag in line[2:].split(",")}
        elif line.startswith("#"):
            entry.comments.append(line)
        elif line.startswith('"'):
            if field is None:
                raise Refused(f"{where}: a string that continues nothing")
            setattr(entry, field, getattr(entry, field) + unquote(line, where))
        else:
            keyword, _, quoted = line.partition(" ")
            field = {"msgctxt": "context", "msgid": "msgid", "msgstr": "msgstr"}.get(keyword)
            if field is None:
                raise Refused(f"{where}: {keyword}: not a field this project's catalogues use")
            setattr(entry, field, unquote(quoted, where))
    if entry is not None and entry.msgid is not None:
        entries.append(entry)
    if not entries or entries[0].msgid != "" or entries[0].context is not None:
        raise Refused(f"{path}: no header entry")
    return entries


def header_field(entries, name):
    for line in entries[0].msgstr.split("\n"):
        key, _, value = line.partition(":")
        if key == name:
            return value.strip()
    return None


def shown(text):
    """A text as a person reads it in a message: on one line, its line ends marked."""
    return json.dumps(text, ensure_ascii=False)


class Translation:
    """One language's translation, checked against the template."""

    def __init__(self, template_path, path, plain_ascii):
        self.path = path
        self.code = os.path.basename(path)[:-len(".po")]
        problems = []
        checked = subprocess.run([os.environ.get("MSGFMT", "msgfmt"), "--check", "--output-file=" + os.devnull, path],
                                 capture_output=True, text=True)
        if checked.returncode != 0:
            problems.append(f"msgfmt --check refuses it:\n{checked.stderr.rstrip()}")
        template = read_po(template_path)[1:]
        entries = read_po(path)
        language = header_field(entries, "Language")
        if language != self.code:
            problems.append(f"its header says Language: {language}, not {self.code}")
        found = {(entry.context, entry.msgid): entry for entry in entries[1:]}
        self.texts = {}
        for wanted in template:
            key = (wanted.context, wanted.msgid)
            entry = found.get(key)
            named = shown(wanted.msgid) + (f" (context {shown(wanted.context)})" if wanted.context else "")
            if entry is None:
                problems.append(f"{named}: missing; run scripts/update-po to merge the template in")
            elif not entry.msgstr:
                problems.append(f"line {entry.line}: {named}: untranslated")
            elif "fuzzy" in entry.flags:
                problems.append(f"line {entry.line}: {named}: fuzzy; check it, then take the fuzzy mark away")
            else:
                problems += [f"line {entry.line}: {named}: {fault}"
                             for fault in faults(wanted.msgid, entry.msgstr, plain_ascii)]
                self.texts[key] = entry.msgstr
        if problems:
            raise Refused(f"{path}: not a whole translation:\n  " + "\n  ".join(problems))
        self.header = entries[0].msgstr


def faults(source, translated, plain_ascii):
    """What a translation does not keep of its text."""
    found = []
    if source.count("\n") != translated.count("\n") or source.endswith("\n") != translated.endswith("\n"):
        found.append(f"does not keep the line ends of its text: {shown(translated)}")
    if sorted(FILLING.findall(source)) != sorted(FILLING.findall(translated)):
        found.append(f"does not keep the marks {' '.join(sorted(FILLING.findall(source))) or '(none)'}"
                     f" of its text: {shown(translated)}")
    numbers = re.compile(r"[0-9]+")
    if numbers.findall(FILLING.sub("", source)) != numbers.findall(FILLING.sub("", translated)):
        found.append(f"does not keep the numbers {' '.join(numbers.findall(FILLING.sub('', source)))}"
                     f" of its text in their order: {shown(translated)}")
    if source.endswith(" ") != translated.endswith(" "):
        found.append(f"does not keep the blank at the end of its text: {shown(translated)}")
    if plain_ascii and any(not " " <= char <= "~" and char != "\n" for char in translated):
        found.append(f"is not plain ASCII, as the game writes to any console: {shown(translated)}")
    return found


def translations(template, paths, plain_ascii):
    """Every translation, each checked; all that are refused, told together."""
    made, refused = [], []
    for path in paths:
        try:
            made.append(Translation(template, path, plain_ascii))
        except Refused as why:
            refused.append(str(why))
    if refused:
        raise Refused("\n".join(refused))
    return made


def write_if_changed(path, text):
    """Written only when it changes, so that nothing is rebuilt for nothing."""
    if os.path.exists(path):
        with open(path, encoding="utf-8") as old:
            if old.read() == text:
                return
    with open(path, "w", encoding="utf-8", newline="\n") as new:
        new.write(text)


# ---------------------------------------------------------------------------
# The game.

def cpp_string(text):
    escaped = []
    for char in text:
        if char in '"\\':
            escaped.append("\\" + char)
        elif char == "\n":
            escaped.append("\\n")
        elif " " <= char <= "~":
            escaped.append(char)
        else:
            escaped.append(f"\\{ord(char):03o}")
    return '"' + "".join(escaped) + '"'


def game(template, output, paths):
    texts = [entry.msgid for entry in read_po(template)[1:]]
    languages = translations(template, paths, plain_ascii=True)
    lines = ["// The game's texts in Polish, as po/rozbitek.pot holds them, and in every",
             "// language of po/LINGUAS: written by the build (po/catalogue.py).",
             "#pragma once", "", "#include <array>", "#include <cstddef>", "#include <string_view>", "",
             "namespace catalogue {", "",
             f"inline constexpr std::size_t textCount = {len(texts)};", "",
             "inline constexpr std::array<std::string_view, textCount> polish{"]
    lines += [f"    {cpp_string(text)}," for text in texts]
    lines += ["};", "", "struct Translation {", "    std::string_view code;",
              "    std::array<std::string_view, textCount> texts;", "};", "",
              f"inline constexpr std::size_t translationCount = {len(languages)};", "",
              "inline constexpr std::array<Translation, translationCount> translations{{"]
    for language in languages:
        lines.append(f"    {{{cpp_string(language.code)}, {{")
        lines += [f"        {cpp_string(language.texts[(None, text)])}," for text in texts]
        lines.append("    }},")
    lines += ["}};", "", "} // namespace catalogue", ""]
    write_if_changed(output, "\n".join(lines))


# ---------------------------------------------------------------------------
# The page.

# Every page names its own language with these words, its own: the links
# between the pages show each page's name in its language.
LANGUAGE_NAME = ("the name of this language, in it, as a link to this page shows it", "Polski")
LANGUAGE_NAME_COMMENT = "#. TRANSLATORS: the name of your language in itself, as a reader of it looks for it."


def collapsed(text):
    """A mark's words as the catalogue knows them: every run of blanks and line ends one blank."""
    return re.sub(r"\s+", " ", text)


def js_string(quoted):
    """The text of a JavaScript string literal of the page's script."""
    try:
        return json.loads('"' + quoted[1:-1].replace("\\'", "'").replace('"', '\\"') + '"') \
            if quoted[0] == "'" else json.loads(quoted)
    except json.JSONDecodeError as why:
        raise Refused(f"a words() literal the page's build cannot read: {quoted}: {why}") from None


# words('...'), or words('...' + '...'), with an optional context: literals only.
LITERAL = r"""(?:'(?:[^'\\\n]|\\.)*'|"(?:[^"\\\n]|\\.)*")"""
WORDS_CALL = re.compile(rf"\bwords\(\s*({LITERAL}(?:\s*\+\s*{LITERAL})*)\s*(?:,\s*({LITERAL}))?\s*\)")


def page_words(page, manifest, scripts):
    """The page's words, in order: each (context, text, comments, file, from_script)."""
    found = []
    for path in (page, manifest):
        with open(path, encoding="utf-8") as source:
            text = source.read()
        comment = None
        for match in re.finditer(r"<!--\s*TRANSLATORS:(.*?)-->|\{\{(.*?)\}\}", text, re.S):
            if match.group(1) is not None:
                comment = collapsed(match.group(1)).strip()
            else:
                found.append((None, collapsed(match.group(2)), [comment] if comment else [], path, False))
                comment = None
    for path in scripts:
        with open(path, encoding="utf-8") as source:
            text = source.read()
        if "words(" in text and not path.endswith("words.js"):
            calls = list(WORDS_CALL.finditer(text))
            if len(calls) != text.count("words("):
                raise Refused(f"{path}: a words() call the page's build cannot read: give it literals only")
            for call in calls:
                pieces = re.findall(LITERAL, call.group(1))
                polish = "".join(js_string(piece) for piece in pieces)
                context = js_string(call.group(2)) if call.group(2) else None
                above = text[:call.start()].rsplit("\n", 1)[0].split("\n")
                comment = []
                while above and above[-1].strip().startswith("//"):
                    comment.insert(0, above.pop().strip()[2:].strip())
                said = " ".join(comment)
                said = said[said.find("TRANSLATORS:"):] if "TRANSLATORS:" in said else ""
                found.append((context, polish, [said[len("TRANSLATORS:"):].strip()] if said else [], path, True))
    return found


def po_string(text):
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t")
    return f'"{escaped}"'


def page_template(page, manifest, scripts, version, address, output):
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    entries = {}
    for context, text, comments, path, _ in page_words(page, manifest, scripts):
        entry = entries.setdefault((context, text), {"comments": [], "files": []})
        entry["comments"] += [comment for comment in comments if comment not in entry["comments"]]
        where = os.path.relpath(os.path.abspath(path), top)
        if where not in entry["files"]:
            entry["files"].append(where)
    lines = ["# The page's own words, around the game, as the page shows them in Polish.",
             "# Copyright (C) 2026 The Rozbitek authors",
             "# This file is distributed under the same licence as Rozbitek (MIT).", "#", "#, fuzzy",
             'msgid ""', 'msgstr ""', f'"Project-Id-Version: rozbitek {version}\\n"',
             f'"Report-Msgid-Bugs-To: {address}\\n"',
             f'"POT-Creation-Date: {subprocess.run(["date", "-u", "+%Y-%m-%d %H:%M+0000"], capture_output=True, text=True).stdout.strip()}\\n"',
             '"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n"', '"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n"',
             '"Language-Team: LANGUAGE <LL@li.org>\\n"', '"Language: \\n"', '"MIME-Version: 1.0\\n"',
             '"Content-Type: text/plain; charset=UTF-8\\n"', '"Content-Transfer-Encoding: 8bit\\n"', ""]
    for (context, text), entry in list(entries.items()) + [(LANGUAGE_NAME, {"comments": [], "files": []})]:
        if (context, text) == LANGUAGE_NAME:
            lines.append(LANGUAGE_NAME_COMMENT)
        lines += [f"#. TRANSLATORS: {comment}" for comment in entry["comments"]]
        lines += [f"#: {' '.join(entry['files'])}"] if entry["files"] else []
        if FILLING.search(text):
            lines.append("#, python-brace-format")
        if context is not None:
            lines.append(f"msgctxt {po_string(context)}")
        lines += [f"msgid {po_string(text)}", 'msgstr ""', ""]
    write_if_changed(output, "\n".join(lines[:-1]) + "\n")
    # Laid out as gettext's own tools lay a catalogue out, long lines wrapped.
    subprocess.run([os.environ.get("MSGCAT", "msgcat"), "--output-file=" + output, output], check=True)


def html_attribute_safe(text):
    return text.replace('"', "&quot;")


def page(template, folder, page_path, manifest_path, paths):
    languages = translations(template, paths, plain_ascii=False)
    entries = read_po(template)[1:]
    script_words = {(entry.context, entry.msgid) for entry in entries
                    if any(comment.startswith("#:") and ".js" in comment for comment in entry.comments)}
    codes = ["pl"] + [language.code for language in languages]
    names = {"pl": LANGUAGE_NAME[1],
             **{language.code: language.texts[LANGUAGE_NAME] for language in languages}}
    with open(page_path, encoding="utf-8") as source:
        page_text = re.sub(r"\n[ \t]*<!--\s*TRANSLATORS:.*?-->", "", source.read(), flags=re.S)
    with open(manifest_path, encoding="utf-8") as source:
        manifest_text = source.read()
    for language in [None, *languages]:
        code = language.code if language else "pl"
        texts = language.texts if language else {}

        def path_to(other, code=code):
            if other == code:
                return "./"
            up = "" if code == "pl" else "../"
            return f"{up}{other}/" if other != "pl" else up

        def translated(text, escape):
            return escape(texts.get((None, collapsed(text)), text)) if language else text

        links = "\n".join([f'<link rel="alternate" hreflang="{other}" href="{path_to(other)}">' for other in codes]
                          + [f'<link rel="alternate" hreflang="x-default" href="{path_to("pl")}">'])
        choice = "".join(f' · <a href="{path_to(other)}" hreflang="{other}" lang="{other}">{names[other]}</a>'
                         for other in codes if other != code)
        choice = f'<span class="languages">{choice}</span>' if choice else ""
        words = {(f"{context}\u0004{text}" if context else text): texts[(context, text)]
                 for context, text in script_words} if language else {}
        block = ('\n<script type="application/json" id="words">'
                 + json.dumps(words, ensure_ascii=False, sort_keys=True, separators=(",", ":")).replace("</", "<\\/") + "</script>"
                 if words else "")
        places = {"PAGE_LANGUAGE": code, "SITE_ROOT": "" if code == "pl" else "../",
                  "LANGUAGE_LINKS": links, "LANGUAGE_CHOICE": choice, "PAGE_WORDS": block}
        for name, text, escape in (("index.html.in", page_text, html_attribute_safe),
                                   ("manifest.webmanifest.in", manifest_text, lambda text: json.dumps(text)[1:-1])):
            made = PAGE_MARK.sub(lambda mark, escape=escape: translated(mark.group(1), escape), text)
            made = re.sub(r"@(PAGE_LANGUAGE|SITE_ROOT|LANGUAGE_LINKS|LANGUAGE_CHOICE|PAGE_WORDS)@",
                          lambda place: places[place.group(1)], made)
            os.makedirs(os.path.join(folder, code), exist_ok=True)
            write_if_changed(os.path.join(folder, code, name), made)
    write_if_changed(os.path.join(folder, "languages.txt"), "\n".join(codes) + "\n")


def main(arguments):
    if len(arguments) >= 3 and arguments[0] == "game":
        game(arguments[1], arguments[2], arguments[3:])
    elif len(arguments) >= 5 and arguments[0] == "page":
        page(arguments[1], arguments[2], arguments[3], arguments[4], arguments[5:])
    elif arguments[:1] == ["page-template"] and "--output" in arguments:
        rest = arguments[1:]
        options = {}
        for option in ("--package-version", "--address", "--output"):
            at = rest.index(option)
            options[option] = rest[at + 1]
            del rest[at:at + 2]
        page_template(rest[0], rest[1], rest[2:], options["--package-version"], options["--address"],
                      options["--output"])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Refused as why:
        sys.exit(f"catalogue.py: {why}")
