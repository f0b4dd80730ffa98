#!/usr/bin/env python3
"""Follows the README on fresh Debian roots, as a newcomer would.

usage: run_fresh_check.py [--suite SUITE]... [--ci] [--keep]   (as root)

For each suite (bookworm and trixie unless named), builds a minimal Debian
root with debootstrap (cached outside the tree, in ~/.cache/rozbitek), adds
git, make, sudo and a user with sudo rights, and clones the committed tree
into it. Then, logged in as that user with `su -` (so the login's own umask
and environment apply, as they do for a person), runs `make play` on a
scripted session, whose bytes must be a transcript's, `make test`, whose
summary must show every group passed and nothing skipped, and `make lint`;
then installs the package that `make package` builds, plays `rozbitek` from
the PATH and reads its manual page. Then the source package that `make
package` made is built again in a second root holding only build-essential
and its Build-Depends, as Debian's machines build it: it must give the same
packages, bit for bit, `debian/rules clean` must then leave the source as it
was unpacked, and lintian (the release's own) must find nothing but the one
tag accepted. Last, in a root holding a minimal Debian and nothing more,
autopkgtest runs the package's tests against the installed game, and
piuparts installs, removes and purges it. With --ci it runs CI's own script
there instead, as root.

The archive is the one this machine's apt uses for the suite, or, for a suite
that its apt does not list, the same Debian mirror.
"""

import argparse
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time

import common
from run_package_check import check_lintian_report

SUITES = ("bookworm", "trixie")
BASE_PACKAGES = "git,make,sudo"
# A root to build the source package in: build-essential, then its Build-Depends alone.
BUILD_PACKAGES = "build-essential"
USER = "player"
SESSION = "rest_then_report"
GROUPS = ("unit", "harness", "transcript", "memcheck", "streams", "terminal", "desktop", "docs", "package",
          "fuzz")
PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def archive(suite):
    """The Debian archive that this machine's apt configuration names for the suite, or
    else the mirror it uses for Debian's main archive of another release."""
    targets = subprocess.run(
        ["apt-get", "indextargets", "--format", "$(REPO_URI) $(RELEASE) $(ORIGIN) $(LABEL)"],
        check=True, capture_output=True, text=True,
    ).stdout.split("\n")
    fields = [target.split() for target in targets if len(target.split()) == 4]
    for uri, release, _, _ in fields:
        if release == suite:
            return uri
    for uri, release, origin, label in fields:
        if (origin, label) == ("Debian", "Debian") and "-" not in release:
            return uri
    sys.exit(f"fresh-check: no Debian archive in this machine's apt configuration to take {suite} from")


def base_root(cache, suite, mirror, packages):
    """A pristine root holding PACKAGES and a user, made once for each suite, archive
    and package set. Where sudo is there, the user may use it."""
    key = hashlib.sha256(f"{mirror} {suite} {packages} {USER}".encode()).hexdigest()[:12]
    base = os.path.join(cache, f"base-{suite}-{key}")
    if os.path.isdir(base):
        return base
    making = base + ".new"
    remove_root(making)
    print(f"fresh-check: making a minimal Debian {suite} root with {packages or 'nothing more'} from {mirror}",
          flush=True)
    subprocess.run(
        ["debootstrap", "--variant=minbase", *([f"--include={packages}"] if packages else []), suite, making, mirror],
        check=True, stdout=subprocess.DEVNULL,
    )
    # A user as the installer makes one: a group of its own, a home, bash.
    subprocess.run(["chroot", making, "useradd", "--create-home", "--user-group", "--shell", "/bin/bash", USER],
                   check=True)
    if os.path.isdir(os.path.join(making, "etc/sudoers.d")):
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
        # hosts, and the certificate authorities it adds for Node's TLS, if any,
        # which every login then finds in /etc/environment.
        for name in ("etc/resolv.conf", "etc/hosts"):
            shutil.copyfile("/" + name, os.path.join(path, name))
        self.environment = []
        if os.path.isfile(os.environ.get("NODE_EXTRA_CA_CERTS", "")):
            shutil.copyfile(os.environ["NODE_EXTRA_CA_CERTS"], os.path.join(path, "etc/host-extra-ca.pem"))
            self.environment.append("NODE_EXTRA_CA_CERTS=/etc/host-extra-ca.pem")
            with open(os.path.join(path, "etc/environment"), "a") as environment:
                environment.write("\n".join(self.environment) + "\n")

    def unmount(self):
        for target in reversed(self.mounted):
            if subprocess.run(["umount", target]).returncode != 0:
                subprocess.run(["umount", "--lazy", target])
        self.mounted = []

    def remove(self):
        remove_root(self.path)

    def run(self, command, as_root=False, folder=f"/home/{USER}/rozbitek", **options):
        """Runs a shell command in FOLDER, the clone unless said: as the user, in a login
        session of theirs (`su -`, as a console, SSH or a desktop logs a person in, with
        the umask and PATH that Debian's login gives); or as root the way CI does."""
        command = f"cd {folder} && {command}"
        if as_root:
            session = ["env", "-i", "HOME=/root", "CI=true", "ROZBITEK_FRESH_ROOT=1", *self.environment,
                       "LANG=C.UTF-8", "bash", "--login", "-c", command]
        else:
            session = ["env", "-i", "su", "-", USER, "-c", command]
        return subprocess.run(["chroot", self.path, *session], **options)


def timed(label, action):
    start = time.monotonic()
    result = action()
    print(f"fresh-check: {label} took {time.monotonic() - start:.0f} s", flush=True)
    return result


def logged(root, work, name, command, check, as_root=False, **options):
    """Runs a command with no input, its output kept in NAME.log; tells whether it passed,
    and gives its output."""
    log_path = os.path.join(work, name + ".log")
    with open(log_path, "wb") as log:
        ran = timed(command, lambda: root.run(command, as_root, stdin=subprocess.DEVNULL, stdout=log,
                                              stderr=subprocess.STDOUT, **options))
    with open(log_path, errors="replace") as log:
        output = log.read()
    passed = check.that(ran.returncode == 0, f"{command} exited with status {ran.returncode}; the whole output"
                                             f" is in {log_path}; its end:\n{output[-3000:]}")
    return passed, output


def check_play(root, work, check):
    case = common.Case(SESSION)
    played = timed("make play", lambda: root.run("make play", input=case.replies, capture_output=True))
    with open(os.path.join(work, "play.log"), "wb") as log:
        log.write(played.stdout + played.stderr)
    # Before the game come the build's own lines; the game's bytes end the output.
    game = played.stdout[-len(case.expected):]
    before = played.stdout[:-len(case.expected)]
    check.that(played.returncode == 0, f"make play exited with status {played.returncode}")
    if check.same(case.expected, game, f"what make play showed of {SESSION}"):
        check.that(not before or before.endswith(b"\n"), "the game's output does not start on a line of its own")
    return not check.failures


def check_test(root, work, check):
    passed, summary = logged(root, work, "test", "make test", check)
    check.that("100% tests passed" in summary, "the summary does not show every test passed")
    check.that("Skipped" not in summary and "Not Run" not in summary, "the summary shows tests that did not run")
    labels = summary.partition("Label Time Summary:")[2].split()
    for group in GROUPS:
        check.that(group in labels, f"no {group} tests ran")
    return not check.failures


def check_installed_package(root, work, check):
    """The package that `make package` builds installs a game on the player's PATH, with its manual page."""
    passed, _ = logged(root, work, "package", "make package && sudo apt-get install --yes --quiet"
                                              " ./build-package/rozbitek_*.deb man-db", check)
    if not passed:
        return False
    case = common.Case(SESSION)
    played = root.run("cd / && rozbitek", input=case.replies, capture_output=True)
    check.same(case.expected, played.stdout, f"what the installed rozbitek on the PATH wrote for {SESSION}")
    manual = root.run("man --pager=cat rozbitek", capture_output=True)
    check.that(manual.returncode == 0 and b"rozbitek - a castaway on the moon" in manual.stdout,
               f"man rozbitek shows no page: {manual.stderr!r}")
    return not check.failures


def newcomer(root, work, check):
    umask = root.run("umask", capture_output=True, text=True).stdout.strip()
    print(f"fresh-check: the user's login session has umask {umask}", flush=True)
    return (check_play(root, work, check) and check_test(root, work, check)
            and logged(root, work, "lint", "make lint", check)[0] and check_installed_package(root, work, check))


def clean_build(user_root, build_base, work, check):
    """The source package that `make package` made builds in a root that holds nothing but
    build-essential and its Build-Depends, and gives the same packages, bit for bit; lintian
    (the release's own, in the user's root) finds nothing in that build."""
    made = made_packages(user_root)
    root = Root(build_base, user_root.path + "-build")
    try:
        build = os.path.join(root.path, "home", USER, "build")
        os.makedirs(build)
        for name in glob.glob(os.path.join(made, "rozbitek_*.dsc")) + glob.glob(os.path.join(made, "rozbitek_*.tar.*")):
            shutil.copy(name, build)
        subprocess.run(["chroot", root.path, "chown", "-R", f"{USER}:{USER}", f"/home/{USER}"], check=True)
        folder = f"/home/{USER}/build"
        if not (logged(root, work, "build-dep", "apt-get update -qq && apt-get build-dep --yes --quiet"
                       " --no-install-recommends ./rozbitek_*.dsc", check, as_root=True, folder=folder)[0]
                and logged(root, work, "build", "dpkg-source -x rozbitek_*.dsc source && cd source &&"
                           " dpkg-buildpackage --no-sign", check, folder=folder)[0]
                and cleaned(root, work, check, folder)):
            return False
        for package in sorted(glob.glob(os.path.join(build, "*.deb"))):
            with open(package, "rb") as clean, open(os.path.join(made, os.path.basename(package)), "rb") as mine:
                check.that(clean.read() == mine.read(),
                           f"{os.path.basename(package)} built from Build-Depends alone differs from make package's")
        shared = os.path.join(user_root.path, "tmp", "clean-build")
        shutil.copytree(build, shared, ignore=shutil.ignore_patterns("source"))
    finally:
        root.unmount()
        root.remove()
    check_lintian_report(check, user_root.run("lintian --pedantic -I -E rozbitek_*.changes",
                                              folder="/tmp/clean-build", capture_output=True, text=True))
    return not check.failures


def made_packages(user_root):
    return os.path.join(user_root.path, "home", USER, "rozbitek", "build-package")


def cleaned(root, work, check, folder):
    """After the build, debian/rules clean leaves the source as it was unpacked: in a
    packager's login, where Python writes its compiled modules wherever it runs."""
    passed, output = logged(root, work, "clean", "cd source && debian/rules clean && cd .. &&"
                            " dpkg-source -x rozbitek_*.dsc unpacked >/dev/null && diff -r unpacked source", check,
                            folder=folder)
    return check.that(passed, f"debian/rules clean left the source unlike the one unpacked:\n{output[-2000:]}")


def archive_checks(cache, suite, mirror, user_root, work, check):
    """The package as Debian's archive tries it, each in a root holding only a minimal
    Debian: autopkgtest runs debian/tests against the installed game, and piuparts
    installs, removes and purges it, leaving nothing behind."""
    made = made_packages(user_root)
    [package] = glob.glob(os.path.join(made, "rozbitek_*_*.deb"))
    minimal = timed(f"the minimal {suite} root", lambda: base_root(cache, suite, mirror, ""))
    source = os.path.join(work, "source")
    shutil.rmtree(source, ignore_errors=True)
    [dsc] = glob.glob(os.path.join(made, "rozbitek_*.dsc"))
    subprocess.run(["dpkg-source", "--no-check", "-x", dsc, source], check=True, stdout=subprocess.DEVNULL)
    tested = Root(minimal, os.path.join(cache, f"root-{suite}-autopkgtest"))
    try:
        ran = host_logged(work, "autopkgtest", ["autopkgtest", "--no-built-binaries", package, source + "/", "--",
                                                "chroot", tested.path])
        check.that(ran.returncode == 0, f"autopkgtest failed with status {ran.returncode}; its log is"
                                        f" {os.path.join(work, 'autopkgtest.log')}")
    finally:
        tested.unmount()
        tested.remove()
    tarball = minimal + ".tgz"
    if not os.path.isfile(tarball):
        subprocess.run(["tar", "-C", minimal, "-czf", tarball + ".new", "."], check=True)
        os.rename(tarball + ".new", tarball)
    # rozbitek is not in the archive yet, so there is no version to upgrade from.
    # Debian 13's debconf leaves a folder of its own that Debian 12's piuparts
    # does not know of; it is not the package's.
    ignored = ["--ignore=/var/cache/debconf/tmp.ci/"] if suite != "bookworm" else []
    ran = host_logged(work, "piuparts", ["piuparts", f"--basetgz={tarball}", f"--distribution={suite}",
                                         f"--mirror={mirror}", "--no-upgrade-test", *ignored, package])
    check.that(ran.returncode == 0, f"piuparts failed with status {ran.returncode}; its log is"
                                    f" {os.path.join(work, 'piuparts.log')}")
    return not check.failures


def host_logged(work, name, command):
    """Runs a command on this machine, its output kept in NAME.log."""
    with open(os.path.join(work, name + ".log"), "wb") as log:
        return timed(name, lambda: subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log,
                                                  stderr=subprocess.STDOUT))


def try_suite(suite, cache, args):
    check = common.Check(f"fresh-check on {suite}")
    mirror = archive(suite)
    base = timed(f"the base {suite} root", lambda: base_root(cache, suite, mirror, BASE_PACKAGES))
    work = os.path.join(cache, suite)
    os.makedirs(work, exist_ok=True)
    root = Root(base, os.path.join(cache, f"root-{suite}"))
    try:
        home = os.path.join(root.path, "home", USER)
        clone = os.path.join(home, "rozbitek")
        subprocess.run(["git", "clone", "--quiet", PROJECT, clone], check=True)
        # Every release tries the commit that was there when the check began.
        subprocess.run(["git", "-C", clone, "reset", "--quiet", "--hard", args.commit], check=True)
        subprocess.run(["chroot", root.path, "chown", "-R", f"{USER}:{USER}", f"/home/{USER}"], check=True)
        if args.ci:
            logged(root, work, "ci", "bash .ci/run", check, as_root=True)
        elif newcomer(root, work, check):
            build_base = timed(f"the base {suite} root for building",
                               lambda: base_root(cache, suite, mirror, BUILD_PACKAGES))
            if clean_build(root, build_base, work, check):
                archive_checks(cache, suite, mirror, root, work, check)
    finally:
        root.unmount()
    if not args.keep:
        root.remove()
    if not check.failures:
        done = "CI's script passed" if args.ci else ("make play played, make test passed every group, make lint"
                                                     " passed, the package installed a game on the PATH, built"
                                                     " the same from Build-Depends alone and cleaned up after,"
                                                     " and passed autopkgtest and piuparts")
        print(f"fresh-check: {done} on a fresh Debian {suite} root", flush=True)
    return check.result()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--suite", action="append", choices=SUITES, help="a Debian release (default: all)")
    parser.add_argument("--ci", action="store_true", help="run CI's script as root instead")
    parser.add_argument("--keep", action="store_true", help="leave the used root in place to look into")
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("fresh-check: making a Debian root and mounting into it needs root")
    # Stopped from outside, it still unmounts what it mounted.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    cache = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "rozbitek")
    os.makedirs(cache, exist_ok=True)
    args.commit = subprocess.run(["git", "-C", PROJECT, "rev-parse", "HEAD"], check=True, capture_output=True,
                                 text=True).stdout.strip()
    results = [try_suite(suite, cache, args) for suite in args.suite or SUITES]
    return max(results)


if __name__ == "__main__":
    sys.exit(main())
