#!/usr/bin/env python3
"""Plays the game in its page, in a real browser, headless, as people play it.

usage: run_browser_case.py --list
       run_browser_case.py CASE SITE SESSION_SCRIPT BROWSER EXECUTABLE

BROWSER is chromium or firefox. The cases play as people do, and listen
as a screen reader does to what the page puts into its live regions: typed key by key;
the keys under the game tapped on an emulated
phone, clicked with a mouse, or activated in a screen reader's browse mode; axe-core's
accessibility rules and the page's security policy, on a desktop and on a
phone; the first visit, which must fetch each file once; the game opened
again with the network gone; and a new version of the site taking the place
of the one kept. page_session.py serves the site and runs SESSION_SCRIPT.
"""

import base64
import collections
import json
import os
import random
import re
import sys

import common
from page_session import CHANGED_TEXT, NEW_VERSION_MARK, OTHER_FILE, RELEASE_MARK, session

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "po"))
import catalogue  # noqa: E402

SMALLEST_KEY_PX = 44
# 2, Enter, 1, Enter, then a 5 taken back with Backspace, 0, Enter.
TYPED_KEYS = ["2", "Enter", "1", "Enter", "5", "Backspace", "0", "Enter"]
TYPED_LINES = ["2", "1", "0"]
TYPED_TRANSCRIPT = "rest_then_report"
# Played on the phone: fifty-one rests, then the report and leaving.
TOUCH_TRANSCRIPT = "many_rests"
END_NOTICE = "Koniec gry. Aby zagrać jeszcze raz, wybierz Enter albo „Nowa gra”."
# The page's words, by their Polish, as a translation keeps them.
PAGE_WORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "web", "po")


def page_words(language):
    """The page's words in LANGUAGE, each by its context and its Polish (web/po/CODE.po)."""
    return {(entry.context, entry.msgid): entry.msgstr
            for entry in catalogue.read_po(os.path.join(PAGE_WORDS, f"{language}.po"))[1:]}


def end_notice(language):
    """What the status line says at a game's end, in the page's language."""
    if not language:
        return END_NOTICE
    words = page_words(language)
    return words[(None, "Koniec gry.")] + words[(None, " Aby zagrać jeszcze raz, wybierz Enter albo „Nowa gra”.")]
# What the page says where its own script could not be loaded, even once loaded again.
SCRIPT_LOST = "Nie udało się wczytać gry: sprawdź połączenie z siecią i wczytaj stronę ponownie."
# What "Zapisz" names the saved game: the day and the hour.
SAVED_NAME = re.compile(r"rozbitek-\d{4}-\d{2}-\d{2}-\d{4}\.txt")
# What the page and its screen-reader text must never say: the words a
# library of the page's would bring in English.
ENGLISH = re.compile(r"\b(the|and|of|too|much|output|announce|navigate|rows|manually|terminal|input|"
                     r"button|press|type|loading|error)\b", re.IGNORECASE)


def site_files(site):
    """The site's files, as their paths on the server (a page by its folder: /, /en/)."""
    files = []
    for folder, _, names in os.walk(site):
        within = os.path.relpath(folder, site).replace(os.sep, "/")
        prefix = "/" if within == "." else f"/{within}/"
        files += [prefix if name == "index.html" else prefix + name for name in names]
    return sorted(files)


def without_rules(text):
    """What a screen reader says of some lines of the game: the rule lines are decoration."""
    rule = common.rule_line().decode("ascii")
    return "".join(line + "\n" for line in text.split("\n")[:-1] if line != rule)


def answers(expected, typed, asked=common.PROMPT):
    """What the log must say, one piece a reply: the game's opening up to its prompt, then
    each reply as typed with the game's answer to it, up to the next prompt."""
    parts = expected.decode("ascii").split(asked.decode("ascii"))
    return [without_rules(parts[0])] + [without_rules(reply + "\n" + part) for reply, part in zip(typed, parts[1:])]


def check_game(check, report, expected, game="the game"):
    check.same(expected, base64.b64decode(report["output"]), f"the bytes {game} wrote")
    check.that(report["status"] == 0, f"{game} ended with status {report['status']}")
    errors = base64.b64decode(report["errors"])
    check.that(errors == b"", f"{game} wrote to standard error: {errors!r}")


def check_page(check, report, language=None):
    """What holds for the page on any screen: the reply asks for digits, named by the
    game's prompt; nothing fetched in vain, nothing thrown, nothing refused by the page's
    policy; and nothing said in another language than the page's: no English on the
    Polish page, and on a page in another language none of the Polish words its
    catalogue translates."""
    check.that(report["input"]["inputmode"] == "numeric", f"the reply's mode is {report['input']['inputmode']!r}")
    check.that(report.get("failedRequests", []) == [], f"requests failed: {report.get('failedRequests')}")
    check.that(not report.get("pageErrors"), f"the page threw: {report.get('pageErrors')}")
    check.that(report["violations"] == [], f"the page's policy refused: {report['violations']}")
    tree_names = report["tree"]["names"] if report.get("tree") else []
    said = report["pageTexts"] + tree_names + [entry["text"] for entry in report["heard"]]
    if not language:
        for text in said:
            check.that(not ENGLISH.search(text), f"English on the page: {text!r}")
        return
    # The link to the Polish page is named in Polish, marked as such, as is right.
    polish = [source for key, translated in page_words(language).items()
              if key[1] != translated and key != catalogue.LANGUAGE_NAME for source in key[1:]]
    for text in said:
        for source in polish:
            check.that(text != source and not (len(source) >= 12 and source in text),
                       f"Polish on the {language} page: {text!r} says {source!r}")


def check_languages(check, report, language, url):
    """The page names its language, and links to itself and to the page in every other
    language, each marked with the language it leads to."""
    codes = ["pl", *common.languages()]
    here = language or "pl"
    page_of = lambda code: url + ("" if code == "pl" else f"{code}/")
    shown = report["language"]
    check.that(shown["lang"] == here, f"the page says its language is {shown['lang']!r}, not {here!r}")
    wanted = sorted([[code, page_of(code)] for code in codes] + [["x-default", page_of("pl")]])
    check.that(sorted(shown["alternates"]) == wanted, f"the page names its languages' pages as {shown['alternates']},"
                                                      f" not {wanted}")
    names = {code: "Polski" if code == "pl" else
             page_words(code)[(catalogue.LANGUAGE_NAME[0], catalogue.LANGUAGE_NAME[1])] for code in codes}
    wanted = [{"href": page_of(code), "hreflang": code, "lang": code, "text": names[code]}
              for code in codes if code != here]
    check.that(shown["choices"] == wanted, f"the page links to {shown['choices']}, not {wanted}")


def without_marks(text):
    """A live message as it is heard: the page marks one that is the same as the last
    with a no-break space, which is not heard."""
    return text.replace("\u00a0", "")


def check_said_apart(check, messages):
    """Orca drops a live message that is the same as the last one, as a duplicate: two
    messages in a row must never reach a live region as the same text."""
    for at, (one, other) in enumerate(zip(messages, messages[1:])):
        check.that(one != other, f"messages {at + 1} and {at + 2} reach the live region as the same text,"
                                 f" which a screen reader drops: {other!r}")


def check_heard(check, report, expected, typed, language=None):
    """A screen reader hears the opening once, then each answer once, whole and in order
    (the rule lines left out), and the end of the game after the farewell; in Chromium,
    the accessibility tree of the log says the same."""
    said = answers(expected, typed, common.prompt(language))
    heard = report["heard"]
    log = [entry["text"] for entry in heard if entry["region"] == "log"]
    check_said_apart(check, log)
    log = [without_marks(text) for text in log]
    check.that(log == said, f"the log said {log!r}, not {said!r}")
    check.that([entry["region"] for entry in heard] == ["log"] * len(said) + ["status"],
               f"the live regions spoke in this order: {[entry['region'] for entry in heard]}")
    check.that(heard and heard[-1]["text"] == end_notice(language), f"the game's end was told as {heard[-1:]}")
    # A screen reader speaks a new part of a log as a part of its own only if
    # the browser shows it as one: otherwise the whole log is new text.
    if report.get("tree"):
        parts = [(part["role"], without_marks(part["text"])) for part in report["tree"]["log"]]
        wanted = [("paragraph", answer) for answer in said]
        check.that(parts == wanted, f"the accessibility tree of the log holds {parts!r}, not {wanted!r}")
    answered = [entry["at"] for entry in heard if entry["region"] == "log"][1:]
    delays = [round(at - sent) for at, sent in zip(answered, report["repliesSent"])]
    if delays:
        print(f"answers in the log {min(delays)} to {max(delays)} ms after Enter")


def typed_session(language=None):
    def typed(check, play_page):
        report = play_page({"scenario": "typed_session", "keys": TYPED_KEYS, "again": True,
                            **({"page": f"{language}/"} if language else {})})
        check_opening_kept(check, report)
        expected = common.Case(TYPED_TRANSCRIPT, language=language).expected
        asked = common.prompt(language)
        check_game(check, report, expected)
        check_page(check, report, language)
        check_languages(check, report, language, report["siteUrl"])
        check_heard(check, report, expected, TYPED_LINES, language)
        # How soon is the benchmark's to hold (bench/web): a busy machine is slower.
        print(f"{report['browserVersion']}: first prompt after {report['firstPromptMs']} ms")
        screen = common.screen(expected, TYPED_LINES, asked).decode("ascii")
        check.that(report["screen"] == screen, f"the page shows {report['screen']!r}, not {screen!r}")
        check.that(report["statusLine"] == end_notice(language), f"the page says {report['statusLine']!r}")
        check.that("Rozbitek" in report["title"], f"the page's title is {report['title']!r}")
        hint = page_words(language)[(None, "Enter: nowa gra")] if language else "Enter: nowa gra"
        check.that(report["input"]["placeholder"] == hint,
                   f"after the game the reply says {report['input']['placeholder']!r}, not that Enter starts another")
        check.that(report["focusRingWhole"] is True, "the reply's focus ring is cut by the text around it")
        check.that(SAVED_NAME.fullmatch(report["saved"]["name"]), f"the saved game is named {report['saved']['name']!r}")
        check.same(screen.encode("ascii"), base64.b64decode(report["saved"]["bytes"]), "the saved game")
        check.same(common.opening(language), base64.b64decode(report["again"]["output"]), "the new game's first screen")
        check.that(report["again"]["input"]["label"] == asked.decode("ascii"),
                   f"the reply is labelled {report['again']['input']['label']!r}, not by the game's prompt")
    typed.__doc__ = ("Typed key by key: the game gets the edited lines, the page shows them echoed and"
                     " speaks each answer once, says the game is over in plain words, and Enter starts a"
                     " new game" + (f"; on the page in {language}, every word of it and of the game in"
                                    " that language, and its links to the other languages' pages" if language else "")
                     + ".")
    return typed


def check_opening_kept(check, report):
    """The game's opening was the page's own, so the page kept what it drew first."""
    check.that(report["opening"] == "page", f"the page drew the game's opening again ({report['opening']}):"
               " the opening the page was built with is not the game's")


def first_answered():
    """What a terminal shows once the first reply typed is answered: the opening, the
    reply echoed, its answer, and the next prompt."""
    expected = common.Case(TYPED_TRANSCRIPT).expected
    return (common.screen(expected, TYPED_LINES[:1]) + common.PROMPT).decode("ascii")


def replies_before_the_game(phone, held="script"):
    def before(check, play_page):
        lines, paste = TYPED_LINES[:-1], TYPED_LINES[-1] + "\n"
        hold = ["/page.js"] if held == "script" else ["/rozbitek.wasm"]
        report = play_page({"scenario": "replies_before_the_game", "phone": phone, "lines": lines, "paste": paste,
                            "hold": hold})
        check.that(report["before"]["scriptRan"] == (held != "script"),
                   f"the page's script {'ran' if report['before']['scriptRan'] else 'had not run'}"
                   " before the replies were sent")
        check_opening_kept(check, report)
        expected = common.Case(TYPED_TRANSCRIPT).expected
        # The first reply is answered at once, as the game will answer it.
        answered = first_answered()
        check.that(report["before"]["shown"] == answered,
                   f"before the game started the page showed {report['before']['shown']!r},"
                   f" not the game's opening and its answer to {TYPED_LINES[0]!r}: {answered!r}")
        check.that(report["ahead"] == "page", f"the game's answer to the first reply was drawn again"
                   f" ({report['ahead']}): the answer the page was built with is not the game's")
        check_game(check, report, expected)
        check_page(check, report)
        check_heard(check, report, expected, TYPED_LINES)
        screen = common.screen(expected, TYPED_LINES).decode("ascii")
        check.that(report["screen"] == screen, f"the page shows {report['screen']!r}, not {screen!r}")
    before.__doc__ = (f"From the page's first paint, with its {held} still on its way, lines "
                      f"{'tapped on the keys under the game' if phone else 'typed'} and a paste are kept, and"
                      " handed to the game in order once it is ready: answered as a terminal answers them, each"
                      " once, the first at once.")
    return before


def replies_at_once(how):
    def at_once(check, play_page):
        report = play_page({"scenario": "replies_at_once", "how": how, "phone": how == "tapped",
                            "lines": TYPED_LINES})
        check.that(not report["pageErrors"], f"the page threw: {report['pageErrors']}")
        expected = common.Case(TYPED_TRANSCRIPT).expected
        screen = common.screen(expected, TYPED_LINES).decode("ascii")
        for when, told in (("afterNewGame", 'after "Nowa gra"'), ("afterTheEnd", "after Enter at a game's end")):
            game = report[when]
            check_game(check, game, expected, f"the game {told}")
            check.that(game["screen"] == screen, f"{told} the page shows {game['screen']!r}, not {screen!r}")
        # Heard: the page's opening, then each game's opening and its answers,
        # each once and in order, and the end of each game after its farewell.
        heard = report["afterTheEnd"]["heard"]
        said = answers(expected, TYPED_LINES)
        log = [entry["text"] for entry in heard if entry["region"] == "log"]
        check_said_apart(check, log)
        log = [without_marks(text) for text in log]
        check.that(log == said[:1] + said + said, f"the log said {log!r}, not {said[:1] + said + said!r}")
        regions = [entry["region"] for entry in heard]
        wanted = ["log"] * (1 + len(said)) + ["status"] + ["log"] * len(said) + ["status"]
        check.that(regions == wanted, f"the live regions spoke in this order: {regions}")
    at_once.__doc__ = (f"Replies {how} at once, without waiting for the page: just after \"Nowa gra\", and just after"
                       " the Enter that starts a game once one has ended, each is played in the new game, in order,"
                       " echoed once and heard once.")
    return at_once


def reply_before_a_game_lost(check, play_page):
    """A reply answered ahead while the game was on its way, and then the game lost with
    the network: the answer the game never gave goes, the opening stays, and the page
    says why the game cannot go on."""
    report = play_page({"scenario": "replies_before_the_game", "lines": TYPED_LINES[:1],
                        "hold": ["/rozbitek.wasm"], "loseNetwork": True})
    answered = first_answered()
    check.that(report["before"]["shown"] == answered,
               f"before the game was lost the page showed {report['before']['shown']!r}, not {answered!r}")
    opening = common.opening().decode("ascii")
    check.that(report["screen"] in (opening, opening[:-len(common.PROMPT)]),
               f"with its game lost the page shows {report['screen']!r}, not the opening alone")
    check.that(report["statusLine"].startswith(NETWORK_LOST),
               f"the page says {report['statusLine']!r}, not that the game could not be loaded")


def script_lost(times, how="fail"):
    def lost(check, play_page):
        report = play_page({"scenario": "script_lost", "hold": ["/page.js"], how: {"/page.js": times}})
        opening = common.opening().decode("ascii")
        pages = {name: report[name] for name in ("first", "again") if name in report}
        for name, state in pages.items():
            check.that(state["ahead"], f"{name}: the first reply was not answered ahead")
        first = report["first"]
        if times == 1:
            check.that(first["scriptRan"] and first["waiting"] and first["shown"] == opening,
                       f"loaded again, the page shows {first['shown']!r} (its script ran: {first['scriptRan']}),"
                       " not a new game waiting")
            return
        check.that("again" in pages, "the page's script, lost twice, ran")
        for name, state in pages.items():
            check.that(not state["scriptRan"] and state["statusLine"] == SCRIPT_LOST,
                       f"{name}: with its script lost the page says {state['statusLine']!r}")
            # What the page drew ahead is taken back: no game gave it.
            check.that(state["shown"] == opening, f"{name}: with its script lost the page shows {state['shown']!r}")
    lost.__doc__ = ("The page's script " + ("lost on the way (the server answered 503)" if how == "fail"
                                            else "answered as an empty file, never run")
                    + " is loaded again with the page, once;"
                    + (" it then plays." if times == 1 else " lost again, the page says why the game cannot start,"
                       " at once when loaded again, and takes back the answer it drew ahead."))
    return lost


def without_script(check, play_page):
    """Without JavaScript the page shows the game's opening and says, in Polish, why the
    game cannot go on; no reply line or keys pretend to wait."""
    report = play_page({"scenario": "without_script"})
    check.that(report["opening"] == common.opening().decode("ascii"), f"the page shows {report['opening']!r}")
    check.that(report["notice"] is not None and "włącz JavaScript" in report["notice"],
               f"the page says {report['notice']!r} of why it cannot play")
    check.that(not report["replyShown"] and not report["keysShown"], "the reply line or the keys show, with no game")


def keys_pressed(how, transcript, phone):
    def press_keys(check, play_page):
        case = common.Case(transcript)
        lines = case.replies.decode("ascii").split()
        report = play_page({"scenario": "keys_pressed", "press": how, "phone": phone, "lines": lines})
        check_game(check, report, case.expected)
        check_page(check, report)
        check_heard(check, report, case.expected, lines)
        # Each answer is in the log by the time the game waits for the next reply.
        wanted = list(range(2, len(lines) + 2))
        check.that(report["logWhenAnswered"] == wanted,
                   f"after each reply the log held {report['logWhenAnswered']} answers, not {wanted}")
        check.that(report["replyInView"], "the reply is out of view at the end of the game")
        check.that(not report["screenScrollsSideways"], "the game's text scrolls sideways")
        # Text that a player's own reply brings may move the text above it; nothing
        # else may move (a screen reader's click is no player's input to the browser).
        if how != "browse":
            check.that(report["layoutShift"] == 0, f"the page moved under the player: layout shift {report['layoutShift']}: {report['shifted']}")
        if phone:
            check_phone_layout(check, report)
    press_keys.__doc__ = (f"A whole game ({transcript}) played on the keys under the game, {how}"
                          f"{' on a phone' if phone else ''}: every answer is heard once, whole, in order.")
    return press_keys


def check_phone_layout(check, report):
    """On a phone: every control large enough, nothing wider than the screen, help in words
    of touch, and the phone's own keyboard left closed by the keys."""
    check.that(report["pageWidth"] <= report["windowWidth"],
               f"the page is {report['pageWidth']} px wide in a window of {report['windowWidth']}: it scrolls sideways")
    for control in report["controls"]:
        check.that(control["width"] >= SMALLEST_KEY_PX and control["height"] >= SMALLEST_KEY_PX,
                   f"the control {control['label']!r} is {control['width']:.0f} by {control['height']:.0f} px")
    check.that(report["coarsePointer"], "the phone has no coarse pointer")
    check.that("Ctrl+D" not in report["help"], f"the help on a phone speaks of Ctrl+D: {report['help']!r}")
    check.that(report["focused"] != "reply", "tapping the keys opened the phone's keyboard")


def accessible(phone, language=None):
    def check_rules(check, play_page):
        report = play_page({"scenario": "accessible", "phone": phone, "themes": page_themes(play_page.keywords["site"]),
                            **({"page": f"{language}/"} if language else {})})
        check_page(check, report, language)
        check.that(not report.get("installability"), f"the page cannot be installed: {report.get('installability')}")
        for violation in report["axe"]:
            check.that(False, f"axe, {violation['theme']}: {violation['id']}: {violation['help']}: {violation['nodes']}")
        refused = report["refused"]
        # Firefox reports a refusal once for each policy that refuses it: the
        # page's own, and the same one sent by the server as a header.
        check.that(not refused["scriptRan"] and not refused["styled"] and len(set(refused["violations"])) == 2,
                   f"a script and a style written into the page were not both refused: {refused}")
    check_rules.__doc__ = (f"axe-core finds nothing against the page{f' in {language}' if language else ''} on a"
                           f" {'phone' if phone else 'desktop'}, in every theme, and the page's policy refuses what"
                           " it does not name.")
    return check_rules


def first_visit(check, play_page):
    """A first visit fetches each file of the site once, kept for play offline
    included, and keeps exactly the site's files."""
    report = play_page({"scenario": "first_visit", "phone": True})
    requests = report["served"]
    files = site_files(play_page.keywords["site"])
    fetched = collections.Counter(path for path, status, _ in requests)
    for path in files:
        check.that(fetched[path] == 1, f"{path} was fetched {fetched[path]} times")
    check.that(set(fetched) <= set(files), f"the visit fetched what the site does not hold: {set(fetched) - set(files)}")
    kept = [entry for entries in report["kept"].values() for entry in entries]
    worker_files = [path for path in files if path != "/sw.js"]
    check.that(sorted(re.sub(r"^https?://[^/]+", "", url) for url in kept) == worker_files,
               f"the worker kept {kept}, not {worker_files}")


def offline(check, play_page):
    """Once opened, the page opens and plays again with the network gone."""
    case = common.Case("status_report")
    report = play_page({"scenario": "offline", "replies": list(case.replies)})
    check_game(check, report, case.expected)


def page_of_another_game(check, play_page):
    """A page served with a game other than the one it names, as a page and a game of two
    releases, loads itself again, once, then plays the game it has."""
    case = common.Case("status_report")
    report = play_page({"scenario": "piped", "replies": list(case.replies), "pageOfAnotherGame": True})
    check_game(check, report, case.expected)
    check.that(report["loadsInTab"] == 2, f"the page was loaded {report['loadsInTab']} times, not twice")


def kept_across_a_mixed_page(check, play_page):
    """A game played on a page of the next release with this release's game, which the
    page could not mend by loading itself again, is kept as the game it was: after a
    reload that brings the next release whole, whose game writes otherwise, it shows as
    it was, saveable, and says so, never rewritten by the next game."""
    lines = ["2", "1"]
    report = play_page({"scenario": "kept_across_a_mixed_page", "lines": lines, "pageOfTheNextGame": True})
    texts = common.texts()
    written = texts["opening"] + texts["rest"] + texts["menu"] + texts["restedReport"] + texts["menu"]
    # The page shows the prompt waiting, as a terminal does, with nothing typed after it.
    played = (common.screen(written, lines) + common.PROMPT).decode("ascii")
    check.that(report["before"]["screen"] == played, f"the page showed {report['before']['screen']!r} as played")
    check.that(report["after"]["stale"], "after the reload the game plays on in the next release's game")
    check.that(report["after"]["screen"] == played,
               f"after the reload the page shows {report['after']['screen']!r}, not the game as it was played")


def offline_across_languages(first, then):
    def played(check, play_page):
        case = common.Case("status_report", language=then)
        folder = lambda language: f"{language}/" if language else "./"
        report = play_page({"scenario": "offline", "replies": list(case.replies), "firstPage": folder(first),
                            "page": folder(then)})
        check_game(check, report, case.expected)
    played.__doc__ = (f"Once the page in {first or 'Polish'} is opened, the page in {then or 'Polish'} opens and"
                      " plays too with the network gone: one worker keeps the pages of every language.")
    return played


def new_version(check, play_page):
    """A new version of the site replaces the one kept for play without the network by
    the second visit, even where the browser still holds the old page; it deletes only its own old cache,
    and keeps nothing but the site's files."""
    report = play_page({"scenario": "new_version",
                        "othersCaches": ["rozbitek http://127.0.0.1/inna/ 1.0.0", "inna-strona"],
                        "otherFile": OTHER_FILE})
    check.that(report["seen"] and report["seen"][-1] == report["before"] + NEW_VERSION_MARK and len(report["seen"]) <= 2,
               f"the page showed {report['seen']} after {report['before']!r} was replaced, not the new one by the second visit")
    caches = report["caches"]
    ours = [name for name in caches if name.startswith("rozbitek http://127.0.0.1:")]
    check.that(len(ours) == 1 and ours[0].endswith(NEW_VERSION_MARK), f"the site's caches are {ours}")
    for other in ("rozbitek http://127.0.0.1/inna/ 1.0.0", "inna-strona"):
        check.that(other in caches, f"another site's cache {other!r} was deleted")
    kept = [url for name in ours for url in caches[name]]
    check.that(not any(url.endswith(OTHER_FILE) for url in kept), f"the worker kept a file not of the site: {kept}")


def page_themes(site):
    """The colours the page's settings offer, as their list names them."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as page:
        chosen = re.search(r'<select id="theme">(.*?)</select>', page.read(), re.S)
    return [theme for theme in re.findall(r'<option value="([^"]*)"', chosen.group(1)) if theme]


def repeat_answer(check, play_page):
    """"Powtórz" and Alt+R speak the newest answer once more, whole, each once, through a
    live region of its own; the log stays as it was, and a click gives the keys back to
    the reply."""
    lines = TYPED_LINES[:2]
    report = play_page({"scenario": "repeat_answer", "lines": lines})
    newest = answers(common.Case(TYPED_TRANSCRIPT).expected, lines)[-1]
    said = [entry["text"] for entry in report["heard"] if entry["region"] == "said"]
    check_said_apart(check, said)
    said = [" ".join(without_marks(text).split()) for text in said]
    newest = " ".join(newest.split())
    check.that(said == [newest, newest], f"the repeat said {said!r}, not {newest!r} twice")
    check.that(report["logAfter"] == report["logBefore"], "the repeat changed the log")
    check.that(report["focusedAfterClick"] == "reply", f"after the click, {report['focusedAfterClick']} had the focus")


# What the page says when its game came, but not whole, as while a release is uploaded.
NETWORK_LOST = "Nie udało się wczytać gry: sprawdź połączenie z siecią."
RELEASE_UNDER_WAY = "Trwa publikowanie nowej wersji gry: spróbuj ponownie za chwilę."


def first_visit_during_upload(check, play_page):
    """A first visit while a new release's game is half uploaded: the page does not pretend
    to wait for a reply, and tells the player to try again in a moment, not to check
    their network."""
    report = play_page({"scenario": "first_visit_during_upload"})
    check.that(not report["waiting"], "the page waits for a reply to a game that could not start")
    check.that(report["statusLine"].startswith(RELEASE_UNDER_WAY),
               f"the page says {report['statusLine']!r}, not that a release is under way")


def new_game_while_a_release_is_kept(check, play_page):
    """A new game asked for while the browser is still keeping a release that the server
    has since replaced opens at once, in the tab's release, and plays a reply typed at
    once; once the browser has kept the newest release, the next new game opens it, not
    the one it was keeping."""
    answered = first_answered()
    echoed = common.PROMPT.decode("ascii") + TYPED_LINES[0] + "\n"
    report = play_page({"scenario": "new_game_while_a_release_is_kept", "newest": RELEASE_MARK.format(2),
                        "answer": answered.partition(echoed)[2].partition("\n")[0]})
    first = report["first"]
    check.that(not re.search(r"-wydanie\d", first["footer"]), f"the first new game opened {first['footer']!r}")
    check.that(first["screen"] == answered, f"the first new game shows {first['screen']!r}, not {answered!r}")
    check.that(report["footer"].endswith(RELEASE_MARK.format(2)),
               f"the next new game opened {report['footer']!r}, not release 2")


def deploy_raced(offline):
    def deployed(check, play_page):
        case = common.Case("status_report")
        report = play_page({"scenario": "deploy_raced", "offline": offline, "replies": list(case.replies)})
        before = report["before"]
        new = before + NEW_VERSION_MARK
        half = report["half"]
        check.that(half["state"] == "redundant", f"a version half uploaded installed: {half['state']}")
        check.that(not any(name.endswith(NEW_VERSION_MARK) for name in half["caches"]),
                   f"a failed install left its cache: {half['caches']}")
        plays = report["halfPlays"]
        check.that(half["footer"] == plays["footer"] == before, f"the page showed {plays['footer']!r}, not {before!r}")
        check_game(check, plays, case.expected, f"the game {'offline ' if offline else ''}after the half upload")
        if offline:
            return
        check.that(plays["triedAgain"] == "redundant", f"the half version, tried again, ended {plays['triedAgain']}")
        whole = report["whole"]
        check.that(any(name.endswith(NEW_VERSION_MARK) for name in whole["caches"]), f"the whole version was not kept: {whole}")
        check.that(whole["footer"] == before and whole["afterNewGame"] == new,
                   f"the new version showed as {whole['footer']!r}, then {whole['afterNewGame']!r} after \"Nowa gra\"")
        played_on = report["playedOn"]
        check_game(check, played_on, common.Case(TYPED_TRANSCRIPT).expected, "the game under way in the other tab")
        check.that(played_on["footer"] == before and played_on["afterEnter"] == new,
                   f"the other tab showed {played_on['footer']!r}, then {played_on['afterEnter']!r} at its next game")
    deployed.__doc__ = ("A new version published while its game is half uploaded fails to install, and the old one"
                        + (" plays on offline." if offline else " plays on; once whole, it installs, a game under way"
                           " in another tab plays on undisturbed, and each tab opens it at its next game."))
    return deployed


# The random day in every test run: a fixed seed, and days enough to meet each
# kind of step several times in each engine.
DAY_SEED = 20261214
DAY_RUNS = 25
DAY_STEPS = 30
# The recorded days, each a fault once found, replayed in every run.
DAYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "days")


def day_request(site, **request):
    """What the random day needs besides: the game's texts, the text a release of kind
    "text" changes, and the page's colours."""
    return {"texts": {name: text.decode("latin1") for name, text in common.texts().items()},
            "changedText": [text.decode("latin1") for text in CHANGED_TEXT], "themes": page_themes(site), **request}


def report_day(check, report):
    print(f"{report['browserVersion']}: {report['daysTried']} days, {report['stepsTried']} steps"
          + (f", seed {report['seed']}, {report['days']} days drawn, in {report['seconds']} s" if "seed" in report else "")
          + (", stopped at its time limit" if report.get("interrupted") else ""))
    after = report["afterControl"]
    print(f"of {after['steps']} steps after a control or a reload, {after['atOnce']} came at once,"
          f" {after['withinMs']} of them within 50 ms")
    for dropped in report.get("droppedSaves", []):
        print(f"the page handed the browser its game whole to save, and the browser wrote nothing ({dropped})")
    for failure in report["failures"]:
        check.that(False, f"{failure.get('name', 'a day')} failed: {failure['error']}")
        if failure.get("drawn"):
            # Shrinking replays the day many times: a fault that comes and goes
            # may end in a day unlike the one drawn.
            print(f"the day as it was drawn, which failed first ({failure['drawn']['error']}):")
            print(json.dumps({key: failure["drawn"][key] for key in ("setup", "steps")}))
        if "case" in failure:
            print("the shortest day that fails, to keep in tests/days/ as a case:")
            print(json.dumps(failure["case"], indent=1))


def random_day(seed, runs, time_limit):
    def day(check, play_page):
        chosen = seed if seed is not None else int(os.environ.get("ROZBITEK_DAY_SEED") or random.randrange(1 << 31))
        days = runs or int(os.environ.get("ROZBITEK_DAY_RUNS") or 2000)
        # A long run may be given minutes rather than days: it stops drawing
        # days then, and reports those it tried.
        minutes = os.environ.get("ROZBITEK_DAY_MINUTES") if seed is None else None
        limit = {"timeLimitMs": int(float(minutes) * 60000)} if minutes else {}
        report = play_page(day_request(play_page.keywords["site"], seed=chosen, runs=days, steps=DAY_STEPS, **limit),
                           script="random_day.mjs", time_limit=time_limit(days))
        report_day(check, report)
        # A player waits for nothing: a third at least of what follows a
        # control or a reload comes without waiting to see what it did.
        after = report["afterControl"]
        check.that(3 * after["atOnce"] >= after["steps"],
                   f"only {after['atOnce']} of {after['steps']} steps after a control or a reload came at once")
    day.__doc__ = ("Random days of a player's, drawn from a " + ("fixed seed" if seed is not None else
                   "fresh seed (ROZBITEK_DAY_SEED, ROZBITEK_DAY_RUNS and ROZBITEK_DAY_MINUTES choose)") +
                   ", each step held to what must always hold; a failure is shrunk to its shortest day.")
    return day


def recorded_days():
    return sorted(entry[:-5] for entry in os.listdir(DAYS) if entry.endswith(".json")) if os.path.isdir(DAYS) else []


def every_recorded_day(check, play_page):
    """Every day in tests/days/, each a fault a random day once found, replayed in one
    session (ROZBITEK_DAYS, names separated by commas, chooses some): each must pass."""
    chosen = os.environ.get("ROZBITEK_DAYS")
    names = chosen.split(",") if chosen else recorded_days()
    cases = []
    for name in names:
        with open(os.path.join(DAYS, f"{name}.json")) as recorded:
            cases.append({"name": name, **json.load(recorded)})
    report = play_page(day_request(play_page.keywords["site"], cases=cases), script="random_day.mjs",
                       time_limit=60 * len(cases) + 600)
    report_day(check, report)
    check.that(report["daysTried"] >= len(cases), f"{report['daysTried']} days replayed of {len(cases)}")


CASES = {
    "random_day": random_day(DAY_SEED, DAY_RUNS, lambda days: 30 * days + 600),
    "random_day_long": random_day(None, None, lambda days: 30 * days + 3600),
    "recorded_days": every_recorded_day,
    "deploy_raced_by_half_file": deploy_raced(offline=False),
    "deploy_half_file_offline": deploy_raced(offline=True),
    "first_visit_during_upload": first_visit_during_upload,
    "new_game_while_a_release_is_kept": new_game_while_a_release_is_kept,
    "page_of_another_game": page_of_another_game,
    "kept_across_a_mixed_page": kept_across_a_mixed_page,
    "repeat_answer": repeat_answer,
    "typed_session": typed_session(),
    **{f"typed_session_{language}": typed_session(language) for language in common.languages()},
    **{f"offline_{language}_after_polish": offline_across_languages(None, language) for language in common.languages()},
    **{f"offline_polish_after_{language}": offline_across_languages(language, None) for language in common.languages()},
    "without_script": without_script,
    "script_lost_once": script_lost(1),
    "script_lost_for_good": script_lost(99),
    "script_empty_for_good": script_lost(99, "empty"),
    "replies_before_the_game": replies_before_the_game(phone=False),
    "taps_before_the_game": replies_before_the_game(phone=True),
    "replies_before_the_game_starts": replies_before_the_game(phone=False, held="game"),
    "reply_before_a_game_lost": reply_before_a_game_lost,
    **{f"replies_{how}_at_once": replies_at_once(how) for how in ("typed", "tapped", "pasted")},
    "phone_touch_game": keys_pressed("touch", TOUCH_TRANSCRIPT, phone=True),
    "clicked_keys": keys_pressed("clicked", TYPED_TRANSCRIPT, phone=False),
    "browse_mode_keys": keys_pressed("browse", TYPED_TRANSCRIPT, phone=False),
    "accessible_desktop": accessible(phone=False),
    "accessible_phone": accessible(phone=True),
    **{f"accessible_desktop_{language}": accessible(False, language) for language in common.languages()},
    **{f"accessible_phone_{language}": accessible(True, language) for language in common.languages()},
    "first_visit": first_visit,
    "offline": offline,
    "new_version": new_version,
}


class SessionFailed(Exception):
    """A browser session that gave no report."""


def play(check, name, arguments):
    if len(arguments) != 4:
        raise common.UsageError("give SITE SESSION_SCRIPT BROWSER EXECUTABLE")
    site, script = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    arguments = [site, script, *arguments[2:]]
    check.name = f"{name} in {arguments[2]}"

    def play_page(request, script=script, **options):
        """The report of one browser session, with the server's log of requests as
        "served"; a session that fails ends the case."""
        report, problem, requests = session(request, site=site, script=os.path.join(os.path.dirname(arguments[1]), script),
                                            browser=arguments[2], executable=arguments[3], **options)
        if report is None:
            raise SessionFailed(problem)
        return {**report, "served": requests}
    play_page.keywords = {"site": site, "browser": arguments[2]}
    try:
        CASES[name](check, play_page)
    except SessionFailed as failed:
        check.that(False, str(failed))


def main():
    return common.driver(CASES, __doc__, play)


if __name__ == "__main__":
    sys.exit(main())
