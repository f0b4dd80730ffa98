#!/usr/bin/python3
"""Plays the page with Orca, Debian's screen reader, and prints what Orca spoke
after each action, with the delay from the action to each utterance.

usage: listen_with_orca.py SITE [chromium|firefox] [LANGUAGE]

Everything runs out of sight and out of earshot: an Xvfb display, a session
bus and an accessibility bus of its own, speech-dispatcher speaking into
ALSA's null device, Orca without braille, and the browser showing the site,
served by site_server.py. What Orca speaks is read from its debug log, each
utterance at the time Orca logged it. The actions: the page opens; 2 and 1
typed with Enter; 2 twice more, for the same answer twice in a row; the newest answer asked for again with Alt+R and with a
click on "Powtórz"; the keys 2 and Enter under the game clicked with the
mouse; 1 and Enter, then 0 and Enter, pressed as a screen reader's browse
mode presses buttons (their accessible action, no pointer); Enter at the
game's end with 2 and Enter typed at once; "Nowa gra" clicked with 1 and
Enter typed at once, and again with the keys 2 and Enter clicked at once;
then Tab, Tab and Shift+Tab. Nothing is judged: this is for a person to read. Orca's own
words are in the system's language. With LANGUAGE (en, say), the page in that
language is played, and its buttons are found by their names in it.

It runs /usr/bin/python3, where Debian's pyatspi lives.
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(TOP, "po"))
import catalogue  # noqa: E402
import site_server  # noqa: E402

DISPLAY = ":77"


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def find(role, name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            found = pyatspi.findDescendant(app, lambda node: node is not None and node.getRoleName() == role
                                           and node.name == name)
            if found:
                return found
    raise LookupError(f"Orca sees no {role} named {name!r}")


def press_as_browse_mode(name):
    find("push button", name).queryAction().doAction(0)


def click(name):
    x, y, width, height = find("push button", name).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdo("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")


def utterances(debug_log):
    """(time, text) of every SPEECH OUTPUT in Orca's debug log; one may run over lines."""
    today = datetime.date.today()
    said, text, stamp = [], None, None
    with open(debug_log, errors="replace") as log:
        for line in log:
            if text is None and "SPEECH OUTPUT: '" in line:
                stamp = datetime.datetime.combine(today, datetime.time.fromisoformat(line[:15])).timestamp()
                text = line.split("SPEECH OUTPUT: '", 1)[1]
            elif text is not None and line.strip():
                text += "\n" + line.strip()
            end = re.search(r"'\s?\{'established", text) if text is not None else None
            if end:
                said.append((stamp, text[:end.start()].replace("\n", " / ")))
                text = None
    return said


def start(command, **options):
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)


def main():
    if len(sys.argv) not in (2, 3, 4):
        sys.exit(__doc__)
    site, browser_name = sys.argv[1], sys.argv[2] if len(sys.argv) >= 3 and sys.argv[2] else "chromium"
    language = sys.argv[3] if len(sys.argv) == 4 and sys.argv[3] != "pl" else None
    said_as = {}
    if language:
        said_as = {entry.msgid: entry.msgstr for entry in
                   catalogue.read_po(os.path.join(TOP, "web", "po", f"{language}.po"))[1:] if entry.context is None}
    work = tempfile.mkdtemp(prefix="rozbitek-orca-")
    home, runtime = os.path.join(work, "home"), os.path.join(work, "run")
    os.makedirs(home)
    os.makedirs(runtime, mode=0o700)
    with open(os.path.join(home, ".asoundrc"), "w") as sound:
        sound.write("pcm.!default { type null }\n")
    # Straight to ALSA: with no sound server, speech-dispatcher would wait on one.
    os.makedirs(os.path.join(home, ".config", "speech-dispatcher"))
    with open(os.path.join(home, ".config", "speech-dispatcher", "speechd.conf"), "w") as speech:
        speech.write('AudioOutputMethod "alsa"\nDefaultModule espeak-ng\n'
                     'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=DISPLAY)
    processes = [start(["Xvfb", DISPLAY, "-screen", "0", "1280x900x24"])]
    time.sleep(1)
    bus = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True, check=True).stdout
    for name, value in re.findall(r"(DBUS_SESSION_BUS_\w+)='([^']*)'", bus):
        os.environ[name] = value
    bus_daemon = int(re.search(r"DBUS_SESSION_BUS_PID=(\d+)", bus).group(1))
    processes.append(start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"]))
    server = site_server.serve(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_port}/{language + '/' if language else ''}"
    debug_log = os.path.join(work, "orca.log")
    actions = []

    def act(label, action=lambda: None, wait=2.5):
        actions.append((time.time(), label))
        action()
        time.sleep(wait)

    try:
        time.sleep(1)
        processes.append(start(["orca", "--replace", f"--debug-file={debug_log}", "-d", "braille"]))
        time.sleep(6)
        if browser_name == "firefox":
            command = ["firefox-esr", "--no-remote", "--new-instance", "--profile", os.path.join(work, "profile"), url]
            os.makedirs(os.path.join(work, "profile"))
        else:
            command = ["chromium", "--no-sandbox", f"--user-data-dir={work}/profile", "--no-first-run",
                       "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--force-renderer-accessibility", "--window-size=1200,850",
                       "--window-position=0,0", url]
        processes.append(start(command))
        act("the page opens", wait=10)
        windows = subprocess.run(["xdotool", "search", "--name", "Rozbitek"], capture_output=True,
                                 text=True).stdout.split()
        xdo("windowfocus", windows[-1])
        act("typed 2, Enter", lambda: (xdo("type", "--delay", "80", "2"), xdo("key", "Return")))
        act("typed 1, Enter", lambda: (xdo("type", "--delay", "80", "1"), xdo("key", "Return")))
        act("typed 2, Enter", lambda: (xdo("type", "--delay", "80", "2"), xdo("key", "Return")))
        act("typed 2, Enter, the same answer again", lambda: (xdo("type", "--delay", "80", "2"), xdo("key", "Return")))
        act("Alt+R: the answer once more", lambda: xdo("key", "alt+r"))
        repeat = said_as.get("Powtórz", "Powtórz")
        act(f"clicked {repeat}", lambda: click(repeat))
        act("clicked the keys 2 and Enter", lambda: (click("2"), click("Enter")))
        act("browse mode: pressed the keys 1 and Enter", lambda: (press_as_browse_mode("1"),
                                                                  press_as_browse_mode("Enter")))
        act("browse mode: pressed the keys 0 and Enter", lambda: (press_as_browse_mode("0"),
                                                                  press_as_browse_mode("Enter")), wait=4)
        act("Enter, then 2 and Enter typed at once", lambda: (xdo("key", "Return"), xdo("type", "2"),
                                                             xdo("key", "Return")), wait=4)
        new_game = said_as.get("Nowa gra", "Nowa gra")
        act(f"clicked {new_game}, then 1 and Enter typed at once", lambda: (click(new_game), xdo("type", "1"),
                                                                           xdo("key", "Return")), wait=4)
        act(f"clicked {new_game}, then the keys 2 and Enter clicked at once",
            lambda: (click(new_game), click("2"), click("Enter")), wait=4)
        act("Tab", lambda: xdo("key", "Tab"))
        act("Tab", lambda: xdo("key", "Tab"))
        act("Shift+Tab", lambda: xdo("key", "shift+Tab"))
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        subprocess.run(["pkill", "-f", f"speech-dispatcher.*{runtime}"], check=False)
        os.kill(bus_daemon, 15)
        server.shutdown()
    said = utterances(debug_log)
    for index, (started, label) in enumerate(actions):
        until = actions[index + 1][0] if index + 1 < len(actions) else float("inf")
        print(f"== {label}")
        for stamp, text in said:
            if started <= stamp < until:
                print(f"   +{stamp - started:5.2f} s  {text}")
    shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
