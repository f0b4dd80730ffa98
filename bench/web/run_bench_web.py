#!/usr/bin/env python3
"""Measures the page as a phone on a slow network opens it, and holds it to
its targets.

usage: run_bench_web.py SITE CHROMIUM [RUNS [PAGE...]]

The phone is Lighthouse's mobile profile: a 390 by 844 touch screen, the CPU
slowed four times, a round trip of 150 ms for every request and one link of
1.6 Mbit/s that every response shares. Chromium's own throttling reaches a
service worker's fetches too late, so the link is shaped by the server
(scripts/site_server.py --slow-link), which compresses as a real host does.
Each of RUNS runs (5 unless said) opens the page with nothing stored (cold),
types a reply the moment the first prompt shows, plays three turns more and
leaves, and opens it again once it is stored for offline play (warm), typing a
reply at once again, and then taps "Nowa gra" five times, each new game timed
to its prompt; then Lighthouse 12 runs its mobile profile RUNS times over the
same site. Last, on a desktop at full speed, a long paste is played for the
page's memory, and "Nowa gra" clicked five times, timed in the same way. The medians are held to the targets, beside the figures
from before the game's opening was written into the page; the exit status is
1 when one is missed. rozbitek.wasm's size is held too. Each page is measured
so, and held to the same targets: the Polish one at the site's root, then the
one of every other language (en/), unless PAGEs (pl, en) are named.
"""

import collections
import json
import os
import statistics
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "scripts"))
sys.path.insert(0, os.path.join(TOP, "tests"))
import common  # noqa: E402
import site_server  # noqa: E402

RUNS = 5
TIME_LIMIT_SECONDS = 300
# (what, the most it may be, or with "at least" the least)
FIRST_PROMPT_COLD_MS = 800
FIRST_PROMPT_WARM_MS = 300
# The first prompt shows with the page's first paint: at most this many times
# its first contentful paint.
FIRST_PROMPT_OF_PAINT = 1.1
# A reply typed the moment the first prompt shows, answered this long after
# the navigation began.
FIRST_ANSWER_COLD_MS = 1000
FIRST_ANSWER_WARM_MS = 400
ANSWER_MS = 500
# "Nowa gra" pressed, until its game's opening and prompt are drawn: at once,
# as the first paint shows them, within a frame or two on a desktop and some
# nine of the slow phone's (a frame is 16.7 ms).
NEW_GAME_DESKTOP_MS = 50
NEW_GAME_PHONE_MS = 150
PERFORMANCE = 100
WASM_BYTES = 30000
ACCESSIBILITY = 100
BEST_PRACTICES = 100
# The figures before the game's opening was written into the page (measured on
# this project's build machine, quiet), shown beside today's.
BEFORE = {"first prompt, cold": "648 ms", "first prompt, warm": "229 ms",
          "first prompt / first paint, cold": "1.4-1.5", "Lighthouse Performance": "100"}
# The page's JavaScript heap after a paste of this many replies, played, may
# hold at most this much more than after a short game.
LONG_PASTE_REPLIES = 100000
HEAP_GROWTH_MIB = 4


def measure(site, page, executable, what, slow_link, **options):
    """One run of measure_page.mjs against PAGE of SITE; gives its report and the server's log."""
    with site_server.serve(site, slow_link=slow_link, note_requests=True) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        folder = "" if page == "pl" else f"{page}/"
        request = {"executable": executable, "url": f"http://127.0.0.1:{server.server_port}/{folder}", "what": what,
                   **options}
        ran = common.run(["node", os.path.join(HERE, "measure_page.mjs")], json.dumps(request).encode(),
                         TIME_LIMIT_SECONDS, cwd=HERE)
        server.shutdown()
        requests = list(server.RequestHandlerClass.requests)
    if ran is None or ran.returncode != 0:
        sys.exit("run_bench_web: the browser failed: " + ("it did not end in time" if ran is None else
                                                          ran.stderr.decode(errors="replace")[-3000:]))
    return json.loads(ran.stdout), requests


def fetched_more_than_once(requests):
    counts = collections.Counter(path for path, status, _ in requests if status != 404)
    return sorted(f"{path} x{count}" for path, count in counts.items() if count > 1)


def row(label, values, unit, met, target):
    def shown(value):
        if not isinstance(value, (int, float)):
            return str(value)
        # A small fraction (a layout shift, a few MiB) with its figures, not rounded to nothing.
        return f"{value:.3g}{unit}" if value != int(value) and abs(value) < 10 else f"{value:.0f}{unit}"

    median = statistics.median(values) if all(isinstance(value, (int, float)) for value in values) else values[0]
    print(f"| {label} | {shown(median)} | {', '.join(shown(value) for value in values)} | {target} |"
          f" {BEFORE.get(label, '')} | {'met' if met(median) else 'MISSED'} |")
    return met(median)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    site, executable = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) >= 4 else RUNS
    pages = sys.argv[4:] or ["pl", *common.languages()]
    met = [bench_page(site, page, executable, runs) for page in pages]
    return 0 if all(met) else 1


def bench_page(site, page, executable, runs):
    visits, twice = [], []
    for _ in range(runs):
        report, requests = measure(site, page, executable, "visits", slow_link=True)
        visits.append(report)
        twice.append(fetched_more_than_once(requests))
    audits = [measure(site, page, executable, "lighthouse", slow_link=False)[0] for _ in range(runs)]
    memory = measure(site, page, executable, "memory", slow_link=False, replies=LONG_PASTE_REPLIES)[0]
    grown = (memory["long"]["heapBytes"] - memory["short"]["heapBytes"]) / (1 << 20)

    where = "The Polish page" if page == "pl" else f"The page in {page}/"
    print(f"\n{where} on Lighthouse's slow phone, {runs} runs each; Lighthouse {audits[0]['version']}.\n")
    print("| | median | runs | target | before | |")
    print("|---|---:|---|---|---:|---|")
    met = [
        row("rozbitek.wasm", [os.path.getsize(os.path.join(site, "rozbitek.wasm"))], " bytes",
            lambda size: size <= WASM_BYTES, f"at most {WASM_BYTES} bytes"),
        row("first prompt, cold", [visit["cold"]["firstPrompt"] for visit in visits], " ms",
            lambda ms: ms <= FIRST_PROMPT_COLD_MS, f"at most {FIRST_PROMPT_COLD_MS} ms"),
        row("first prompt, warm", [visit["warm"]["firstPrompt"] for visit in visits], " ms",
            lambda ms: ms <= FIRST_PROMPT_WARM_MS, f"at most {FIRST_PROMPT_WARM_MS} ms"),
        *[row(f"first prompt / first paint, {kind}",
              [visit[kind]["firstPrompt"] / visit[kind]["firstPaint"] for visit in visits], "",
              lambda ratio: ratio <= FIRST_PROMPT_OF_PAINT, f"at most {FIRST_PROMPT_OF_PAINT}") for kind in ("cold", "warm")],
        row("reply typed at the first prompt answered, cold", [visit["cold"]["firstAnswer"] for visit in visits], " ms",
            lambda ms: ms <= FIRST_ANSWER_COLD_MS, f"at most {FIRST_ANSWER_COLD_MS} ms"),
        row("reply typed at the first prompt answered, warm", [visit["warm"]["firstAnswer"] for visit in visits], " ms",
            lambda ms: ms <= FIRST_ANSWER_WARM_MS, f"at most {FIRST_ANSWER_WARM_MS} ms"),
        row("warm visit served offline-ready", [visit["warmControlled"] for visit in visits], "",
            lambda controlled: controlled is True, "by the service worker"),
        row("answer in the page after Enter", [max(visit["cold"]["answers"]) for visit in visits], " ms",
            lambda ms: ms <= ANSWER_MS, f"at most {ANSWER_MS} ms"),
        row('"Nowa gra" to its prompt, slow phone', [statistics.median(visit["newGames"]) for visit in visits], " ms",
            lambda ms: ms <= NEW_GAME_PHONE_MS, f"at most {NEW_GAME_PHONE_MS} ms"),
        row("layout shift, both visits", [visit["cold"]["layoutShift"] + visit["warm"]["layoutShift"]
                                          for visit in visits], "", lambda shift: shift == 0, "none"),
        row("files fetched twice, first visit", [len(files) for files in twice], "",
            lambda count: count == 0, "none"),
        row("Lighthouse Performance", [audit["scores"]["performance"] * 100 for audit in audits], "",
            lambda score: score >= PERFORMANCE, f"at least {PERFORMANCE}"),
        row("Lighthouse Accessibility", [audit["scores"]["accessibility"] * 100 for audit in audits], "",
            lambda score: score >= ACCESSIBILITY, f"{ACCESSIBILITY}"),
        row("Lighthouse Best Practices", [audit["scores"]["best-practices"] * 100 for audit in audits], "",
            lambda score: score >= BEST_PRACTICES, f"{BEST_PRACTICES}"),
        row(f"heap grown by {LONG_PASTE_REPLIES:,} replies pasted", [grown], " MiB",
            lambda mib: mib <= HEAP_GROWTH_MIB, f"at most {HEAP_GROWTH_MIB} MiB"),
        row('"Nowa gra" to its prompt, desktop', memory["newGames"], " ms",
            lambda ms: ms <= NEW_GAME_DESKTOP_MS, f"at most {NEW_GAME_DESKTOP_MS} ms"),
    ]
    print(f"\nAfter a short game the heap holds {memory['short']['heapBytes'] / (1 << 20):.1f} MiB and the page"
          f" {memory['short']['nodes']} nodes; after {LONG_PASTE_REPLIES:,} replies more, played in"
          f" {memory['playedMs'] / 1000:.0f} s, {memory['long']['heapBytes'] / (1 << 20):.1f} MiB and"
          f" {memory['long']['nodes']} nodes.")
    metrics = {name: statistics.median(audit["metrics"][name] for audit in audits) for name in audits[0]["metrics"]}
    print("\nLighthouse's medians: " + ", ".join(f"{name} {value:.3g}" for name, value in metrics.items()))
    for files in twice:
        if files:
            print(f"fetched twice on a first visit: {', '.join(files)}")
    for audit in audits:
        if audit["failing"]:
            print(f"Lighthouse audits short of full marks: {'; '.join(audit['failing'])}")
    return all(met)


if __name__ == "__main__":
    sys.exit(main())
