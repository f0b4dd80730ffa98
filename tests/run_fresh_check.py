#!/usr/bin/env python3
"""Follows the README on a fresh Debian 12, as a newcomer would.

usage: run_fresh_check.py [--ci] [--keep]   (as root)

Builds a minimal Debian 12 root with debootstrap (cached outside the tree,
in ~/.cache/rozbitek), adds git, make, sudo and a user with sudo rights,
clones the committed tree into it and, as that user, runs `make play` on a
scripted session, whose bytes must be a transcript's, and `make test`, whose
summary must show every group passed and nothing skipped; then installs the
package that `make package` builds and plays `rozbitek` from the PATH. With --ci it runs
CI's own script there instead, as root. The archive is the one this
machine's apt uses.
"""

import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import time

import common

SUITE = "bookworm"
BASE_PACKAGES = "git,make,sudo"
USER = "player"
SESSION = "rest_then_report"
GROUPS = ("unit", "harness", "transcript", "memcheck", "streams", "terminal", "manual", "package", "fuzz")
PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def archive():
    """The Debian archive that this machine's apt configuration names for the suite."""
    targets = subprocess.run(
        ["apt-get", "indextargets", "--format", "$(REPO_URI) $(RELEASE)"],
        check=True, capture_output=True, text=True,
    ).stdout.split("\n")
    for target in targets:
        if target.split()[1:] == [SUITE]:
            return target.split()[0]
    sys.exit(f"no Debian {SUITE} archive in this machine's apt configuration")


def base_root(cache, mirror):
    """A pristine root, made once for each archive and package set."""
    key = hashlib.sha256(f"{mirror} {SUITE} {BASE_PACKAGES} {USER}".encode()).hexdigest()[:12]
    base = os.path.join(cache, f"base-{key}")
    if os.path.isdir(base):
        return base
    making = base + ".new"
    remove_root(making)
    print(f"fresh-check: making a minimal Debian {SUITE} root from {mirror}", flush=True)
    subprocess.run(
        ["debootstrap", "--variant=minbase", f"--include={BASE_PACKAGES}", SUITE, making, mirror],
        check=True, stdout=subprocess.DEVNULL,
    )
    subprocess.run(["chroot", making, "useradd", "--create-home", "--shell", "/bin/bash", USER], check=True)
    with open(os.path.join(making, "etc/sudoers.d", USER), "w") as sudoers:
        sudoers.write(f"{USER} ALL=(ALL) NOPASSWD: ALL\n")
    subprocess.run(["apt-get", "clean"], cwd="/", check=False)
    os.rename(making, base)
    return base


def mounts_under(root):
    with open("/proc/self/mounts") as mounts:
        return [line.split()[1] for line in mounts if line.split()[1].startswith(root + "/")]


def remove_root(root):
    """Removes a root, first taking away what an interrupted run left mounted in it: a
    removal that went through a mount would empty the machine's own /dev."""
    for target in sorted(mounts_under(root), reverse=True):
        subprocess.run(["umount", "--lazy", target], check=False)
    if mounts_under(root):
        sys.exit(f"fresh-check: {root} still has mounts: {mounts_under(root)}")
    shutil.rmtree(root, ignore_errors=True)


class Root:
    """A copy of the base root with proc, dev and dev/pts mounted, always unmounted after."""

    def __init__(self, base, path):
        self.path = path
        self.mounted = []
        self.remove()
        subprocess.run(["cp", "-a", base, path], check=True)
        try:
            for source, name, kind in (("proc", "proc", ["-t", "proc"]), ("/dev", "dev", ["--bind"]),
                                       ("/dev/pts", "dev/pts", ["--bind"])):
                target = os.path.join(path, name)
                subprocess.run(["mount", *kind, source, target], check=True)
                self.mounted.append(target)
        except BaseException:
            self.unmount()
            raise
        # The root reaches the network as this machine does: its name server and
        # hosts, and the certificate authorities it adds for Node's TLS, if any.
        for name in ("etc/resolv.conf", "etc/hosts"):
            shutil.copyfile("/" + name, os.path.join(path, name))
        self.environment = []
        if os.path.isfile(os.environ.get("NODE_EXTRA_CA_CERTS", "")):
            shutil.copyfile(os.environ["NODE_EXTRA_CA_CERTS"], os.path.join(path, "etc/host-extra-ca.pem"))
            self.environment.append("NODE_EXTRA_CA_CERTS=/etc/host-extra-ca.pem")

    def unmount(self):
        for target in reversed(self.mounted):
            if subprocess.run(["umount", target]).returncode != 0:
                subprocess.run(["umount", "--lazy", target])
        self.mounted = []

    def remove(self):
        remove_root(self.path)

    def run(self, command, as_root=False, **options):
        """Runs a shell command in the clone, as the user, or as root the way CI does, in a
        login shell, so that PATH is what Debian gives everyone."""
        if as_root:
            who, env = [], ["HOME=/root", "CI=true", "ROZBITEK_FRESH_ROOT=1"]
        else:
            who = ["runuser", "-u", USER, "--"]
            env = [f"HOME=/home/{USER}", f"USER={USER}", f"LOGNAME={USER}"]
        return subprocess.run(
            ["chroot", self.path, *who, "env", "-i", *env, *self.environment, "LANG=C.UTF-8",
             "bash", "--login", "-c", f"cd /home/{USER}/rozbitek && {command}"],
            **options,
        )


def timed(label, action):
    start = time.monotonic()
    result = action()
    print(f"fresh-check: {label} took {time.monotonic() - start:.0f} s", flush=True)
    return result


def check_play(root, work):
    case = common.Case(SESSION)
    played = timed("make play", lambda: root.run("make play", input=case.replies, capture_output=True))
    with open(os.path.join(work, "play.log"), "wb") as log:
        log.write(played.stdout + played.stderr)
    # Before the game come the build's own lines; the game's bytes end the output.
    game = played.stdout[-len(case.expected):]
    before = played.stdout[:-len(case.expected)]
    failures = []
    if played.returncode != 0:
        failures.append(f"make play exited with status {played.returncode}")
    if problem := common.difference(case.expected, game):
        failures.append(f"make play did not play {SESSION}.out:\n{problem}")
    elif before and not before.endswith(b"\n"):
        failures.append("the game's output does not start on a line of its own")
    return failures


def logged(root, name, command, work, as_root=False):
    """Runs a command with no input, its output kept in NAME.log; gives its status and output."""
    log_path = os.path.join(work, name + ".log")
    with open(log_path, "wb") as log:
        ran = timed(command, lambda: root.run(command, as_root, stdin=subprocess.DEVNULL, stdout=log,
                                              stderr=subprocess.STDOUT))
    with open(log_path, errors="replace") as log:
        output = log.read()
    tail = f"the whole output is in {log_path}; its end:\n{output[-3000:]}"
    return ran.returncode, output, tail


def check_ci(root, work):
    status, _, tail = logged(root, "ci", "bash .ci/run", work, as_root=True)
    return [] if status == 0 else [f"CI's script exited with status {status}", tail]


def check_test(root, work):
    status, summary, tail = logged(root, "test", "make test", work)
    failures = []
    if status != 0:
        failures.append(f"make test exited with status {status}")
    if "100% tests passed" not in summary:
        failures.append("the summary does not show every test passed")
    if "Skipped" in summary or "Not Run" in summary:
        failures.append("the summary shows tests that did not run")
    labels = summary.partition("Label Time Summary:")[2].split()
    failures += [f"no {group} tests ran" for group in GROUPS if group not in labels]
    return failures + [tail] if failures else []


def check_installed_package(root, work):
    """The package that `make package` builds installs a game on the player's PATH, with its manual page."""
    status, _, tail = logged(root, "package", "make package && sudo apt-get install --yes --quiet ./build-package/rozbitek_*.deb man-db",
                             work)
    if status != 0:
        return [f"building or installing the package failed with status {status}", tail]
    case = common.Case(SESSION)
    played = root.run("cd / && rozbitek", input=case.replies, capture_output=True)
    manual = root.run("man --pager=cat rozbitek", capture_output=True)
    failures = []
    if problem := common.difference(case.expected, played.stdout):
        failures.append(f"the installed rozbitek on the PATH does not play {SESSION}:\n{problem}\n"
                        f"standard error: {played.stderr!r}")
    if manual.returncode != 0 or b"rozbitek - a castaway on the moon" not in manual.stdout:
        failures.append(f"man rozbitek shows no page: {manual.stderr!r}")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ci", action="store_true", help="run CI's script as root instead")
    parser.add_argument("--keep", action="store_true", help="leave the used root in place to look into")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("fresh-check: making a Debian root and mounting into it needs root")
    # Stopped from outside, it still unmounts what it mounted.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "rozbitek")
    os.makedirs(cache, exist_ok=True)
    base = timed("the base root", lambda: base_root(cache, archive()))

    root = Root(base, os.path.join(cache, "root"))
    try:
        home = os.path.join(root.path, "home", USER)
        subprocess.run(["git", "clone", "--quiet", PROJECT, os.path.join(home, "rozbitek")], check=True)
        subprocess.run(["chroot", root.path, "chown", "-R", f"{USER}:{USER}", f"/home/{USER}"], check=True)
        if args.ci:
            failures = check_ci(root, cache)
        else:
            failures = check_play(root, cache) or check_test(root, cache) or check_installed_package(root, cache)
    finally:
        root.unmount()
    if not args.keep:
        root.remove()
    for failure in failures:
        print(f"fresh-check: {failure}")
    if not failures:
        done = "CI's script passed" if args.ci else ("make play played, make test passed every group and the"
                                                     " package installed a game on the PATH")
        print(f"fresh-check: {done} on a fresh Debian root")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
