#!/usr/bin/env python3
"""Holds the Debian packages to Debian's own checks, and looks inside them.

usage: run_package_check.py [--foreign] --list
       run_package_check.py [--foreign] CASE DIR

DIR holds the packages as tests/prepare_package.sh leaves them: built as
`make package` builds them, with the game's package unpacked in DIR/unpacked.
Nothing is installed on the machine. --foreign says that they were built for
another architecture, whose programs this machine cannot run: then the cases
that run one stay out. (The unpacked game plays every transcript through
run_transcript.py, as any game does.)
"""

import glob
import gzip
import io
import json
import os
import re
import shlex
import subprocess
import sys
import tarfile

import common
import run_desktop_case

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The lintian tags that may stay, and why. The package follows the current
# policy (4.7.2), which Debian 12's lintian does not know yet: that lintian
# says so, and nothing about the package.
ACCEPTED_TAGS = {"newer-standards-version"}
LAYOUT = (
    "usr/games/rozbitek",
    "usr/share/man/man6/rozbitek.6.gz",
    "usr/share/doc/rozbitek/copyright",
    "usr/share/doc/rozbitek/changelog.gz",
    "usr/libexec/rozbitek/zagraj",
    "usr/share/applications/rozbitek.desktop",
    "usr/share/icons/hicolor/scalable/apps/rozbitek.svg",
    "usr/share/metainfo/example.rozbitek.rozbitek.metainfo.xml",
)
# The programs: the game, and the launcher that the desktop's menu runs.
PROGRAMS = (LAYOUT[0], LAYOUT[4])
# The Debian packages that hold the libraries the game may be linked with.
PACKAGE_OF_LIBRARY = {
    "libc.so.6": "libc6",
    "ld-linux-x86-64.so.2": "libc6",
    "ld-linux-aarch64.so.1": "libc6",
    "libm.so.6": "libc6",
    "libstdc++.so.6": "libstdc++6",
    "libgcc_s.so.1": "libgcc-s1",
}
# What hardening-check must find in the game. It cannot tell whether the
# functions were fortified (the game's one candidate call is inside the C++
# library's own code), so the build's commands are checked for that instead.
HARDENED = ("Position Independent Executable", "Stack protected", "Read-only relocations", "Immediate binding")
# A copy into a buffer of known size from a text of unknown length: fortified,
# it becomes a call to __strcpy_chk.
FORTIFY_PROBE = """#include <cstring>
int main(int argc, char** argv) {
    char buffer[16];
    std::strcpy(buffer, argc > 1 ? argv[1] : "Brumo");
    return static_cast<int>(std::strlen(buffer));
}
"""


def output_of(command, **options):
    """Runs a command; on failure, shows its own messages and stops the test."""
    ran = subprocess.run(command, capture_output=True, text=True, **options)
    if ran.returncode != 0:
        print(f"{' '.join(command)} failed with exit status {ran.returncode}; the end of its output:\n"
              f"{(ran.stdout + ran.stderr)[-4000:]}")
        sys.exit(1)
    return ran.stdout


class Packages:
    """The packages in a folder: the .changes and what it lists, the game's package and
    its debug symbols, and the game's package unpacked."""

    def __init__(self, directory):
        self.directory = os.path.abspath(directory)
        changes = glob.glob(os.path.join(self.directory, "rozbitek_*.changes"))
        if len(changes) != 1:
            raise common.UsageError(f"expected one .changes file in {self.directory}, found {changes}")
        self.changes = changes[0]
        with open(self.changes) as listing:
            self.listed = re.findall(r"^ [0-9a-f]{32} \d+ \S+ \S+ (\S+)$", listing.read(), re.MULTILINE)
        files = [os.path.join(self.directory, name) for name in self.listed]
        self.package = next((name for name in files if re.search(r"/rozbitek_[^/]*\.deb$", name)), None)
        self.debug_package = next((name for name in files if "-dbgsym_" in name), None)
        self.root = os.path.join(self.directory, "unpacked")


def check_changes(check, changes):
    """The .changes names the source package, the game and its debug symbols."""
    with open(changes) as listing:
        files = re.findall(r"^ [0-9a-f]{32} \d+ \S+ \S+ (\S+)$", listing.read(), re.MULTILINE)
    for pattern in (r"rozbitek_[^_]+\.dsc", r"rozbitek_[^_]+\.tar\.xz", r"rozbitek_[^_]+_\w+\.deb",
                    r"rozbitek-dbgsym_[^_]+_\w+\.deb", r"rozbitek_[^_]+_\w+\.buildinfo"):
        check.that(any(re.fullmatch(pattern, name) for name in files), f"the .changes lists no {pattern}: {files}")
    return [os.path.join(os.path.dirname(changes), name) for name in files]


def check_fields(check, package, root):
    def field(name):
        return output_of(["dpkg-deb", "--field", package, name]).strip()

    for name, expected in (("Package", "rozbitek"), ("Section", "games"), ("Priority", "optional")):
        check.that(field(name) == expected, f"{name} is {field(name)!r}, expected {expected!r}")
    description = field("Description").split("\n")
    check.that(len(description) >= 2, "no long description")
    for line in description:
        check.that(len(line) <= 79, f"description line over 79 columns: {line!r}")
    with gzip.open(os.path.join(root, LAYOUT[3]), "rt") as changelog:
        latest = re.match(r"rozbitek \(([^)]+)\)", changelog.readline())
    check.that(latest and latest.group(1) == field("Version"),
               f"the changelog's latest entry is not version {field('Version')}")
    depends = [entry.split()[0] for entry in field("Depends").split(",") if entry.strip()]
    dynamic = output_of(["readelf", "--dynamic", os.path.join(root, LAYOUT[0])])
    for library in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
        check.that(PACKAGE_OF_LIBRARY.get(library) in depends, f"the game needs {library}, Depends is {depends}")
    check.that("libstdc++6" in depends, "the C++ runtime is not Debian's shared one (Depends lacks libstdc++6)")


def check_modes(check, package):
    """Every directory 0755, the programs 0755 and every other file 0644, owned by root."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as contents:
        for entry in contents:
            path = entry.name.removeprefix("./")
            wanted = 0o755 if entry.isdir() or path in PROGRAMS else 0o644
            check.that(entry.mode == wanted and (entry.uname, entry.gname) == ("root", "root"),
                       f"/{path} has mode {entry.mode:04o} and owner {entry.uname}:{entry.gname},"
                       f" expected {wanted:04o} and root:root")


def check_compression_and_stripping(check, root):
    for path in LAYOUT:
        if path.endswith(".gz"):
            with open(os.path.join(root, path), "rb") as compressed:
                header = compressed.read(10)
            # gzip -9n: no file name (flag 0x08) and no time stamp inside.
            check.that(not header[3] & 0x08 and header[4:8] == b"\0\0\0\0" and header[8] == 2,
                       f"/{path} is not compressed with gzip -9n")
    sections = output_of(["readelf", "--section-headers", "--wide", os.path.join(root, LAYOUT[0])])
    for section in (".symtab", ".comment", ".note"):
        check.that(not re.search(rf"\s{re.escape(section)}\s", sections), f"the game still has its {section} section")


def tag_name(line):
    """The tag of one line of lintian's, such as "W: rozbitek source: TAG details"."""
    return re.match(r"[EWIPX]: [^:]+: (\S+)", line).group(1)


def check_lintian_report(check, linted):
    """lintian ran (its exit status alone tells of tags too) and found no tag but those accepted."""
    tags = [line for line in linted.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    check.that(linted.returncode == 0 or tags, f"lintian exited with status {linted.returncode}: {linted.stderr}")
    for tag in tags:
        check.that(tag_name(tag) in ACCEPTED_TAGS, f"lintian: {tag}")


def check_lintian(check, changes):
    check_lintian_report(check, subprocess.run(["lintian", "--pedantic", "-I", "-E", changes],
                                               capture_output=True, text=True))


def check_hardening(check, game):
    report = subprocess.run(["hardening-check", "--verbose", game], capture_output=True, text=True).stdout
    for protection in HARDENED:
        check.that(re.search(rf"^ {re.escape(protection)}: yes", report, re.MULTILINE),
                   f"hardening-check: {protection} is not yes; the whole report:\n{report}")


def fortify_level(arguments):
    """The _FORTIFY_SOURCE level that a compiler's arguments leave in force, as the
    preprocessor takes them in order (-Wp, passes them on as they are)."""
    level = 0
    for argument in arguments:
        for option in argument.removeprefix("-Wp,").split(",") if argument.startswith("-Wp,") else [argument]:
            if option == "-U_FORTIFY_SOURCE":
                level = 0
            elif option.startswith("-D_FORTIFY_SOURCE"):
                level = int(option.partition("=")[2] or 1)
    return level


def check_fortified(check, work):
    """Every source of the game is compiled with _FORTIFY_SOURCE at level 2 or more, and
    the same command turns a copy of unknown length into a checked call."""
    [listing_path] = glob.glob(os.path.join(work, "rozbitek-*", "obj-*", "compile_commands.json"))
    game_sources = os.path.join(os.path.dirname(os.path.dirname(listing_path)), "src")
    with open(listing_path) as listing:
        commands = [entry for entry in json.load(listing)
                    if os.path.commonpath([entry["file"], game_sources]) == game_sources]
    if not check.that(commands, "the build compiled none of the game's sources"):
        return
    for entry in commands:
        level = fortify_level(shlex.split(entry["command"]))
        check.that(level >= 2, f"{os.path.basename(entry['file'])} is compiled with _FORTIFY_SOURCE at level"
                               f" {level}, not 2 or more")
    arguments = shlex.split(commands[0]["command"])
    for flag in ("-o", "-c"):
        at = arguments.index(flag)
        del arguments[at:at + 2]
    probe = os.path.join(work, "fortify_probe")
    with open(probe + ".cpp", "w") as program:
        program.write(FORTIFY_PROBE)
    output_of([*arguments, "-c", probe + ".cpp", "-o", probe + ".o"], cwd=commands[0]["directory"])
    calls = output_of(["nm", "--undefined-only", probe + ".o"])
    check.that("__strcpy_chk" in calls, f"the game's compile command does not fortify a copy; the probe calls:\n{calls}")


def contents(check, packages):
    """The .changes lists the source package, the game and its debug symbols; the game's
    package holds every file where it belongs, with the right modes and owners,
    compressed and stripped as Debian wants, and fields that tell the truth."""
    check_changes(check, packages.changes)
    if not check.that(packages.package and packages.debug_package, "no game or debug symbols to check"):
        return
    if all([check.that(os.path.isfile(os.path.join(packages.root, path)), f"missing /{path}") for path in LAYOUT]):
        check_modes(check, packages.package)
        check_compression_and_stripping(check, packages.root)
        check_fields(check, packages.package, packages.root)


def lintian(check, packages):
    """lintian --pedantic finds nothing in the source package, the game or its symbols."""
    check_lintian(check, packages.changes)


def hardening(check, packages):
    """The game is hardened as Debian hardens its packages, fortification included."""
    check_hardening(check, os.path.join(packages.root, LAYOUT[0]))
    check_fortified(check, packages.directory)


def debug_symbols(check, packages):
    """The debug symbols' package holds the game's, under its build id."""
    notes = output_of(["readelf", "--notes", os.path.join(packages.root, LAYOUT[0])])
    build_id = re.search(r"Build ID: ([0-9a-f]+)", notes)
    if check.that(build_id, "the game has no build id"):
        wanted = f"./usr/lib/debug/.build-id/{build_id.group(1)[:2]}/{build_id.group(1)[2:]}.debug"
        listed = output_of(["dpkg-deb", "--contents", packages.debug_package])
        check.that(wanted in listed, f"{os.path.basename(packages.debug_package)} lacks {wanted}:\n{listed}")


def source_date(check, packages):
    """The packages carry the changelog's date, as a build of the .dsc anywhere would."""
    [buildinfo] = glob.glob(os.path.join(packages.directory, "rozbitek_*.buildinfo"))
    with open(buildinfo) as recorded:
        used = re.search(r'SOURCE_DATE_EPOCH="(\d+)"', recorded.read())
    dated = output_of(["dpkg-parsechangelog", "-l", os.path.join(PROJECT, "debian", "changelog"), "-STimestamp"])
    check.that(used and used.group(1) == dated.strip(),
               f"the packages were built at {used and used.group(1)}, not at the changelog's date {dated.strip()}")


def desktop(check, packages):
    """On a desktop, the unpacked package is what the desktop cases want of an installed game."""
    installed = run_desktop_case.Installed(packages.root)
    for case in run_desktop_case.CASES.values():
        case(check, installed)


CASES = {case.__name__: case for case in (contents, lintian, hardening, debug_symbols, source_date, desktop)}
# What cannot be tried for another architecture: running its launcher.
FOREIGN_CASES = {name: case for name, case in CASES.items() if case is not desktop}


def main():
    argv = sys.argv[1:]
    cases = CASES
    if argv[:1] == ["--foreign"]:
        cases, argv = FOREIGN_CASES, argv[1:]

    def play(check, name, arguments):
        if len(arguments) != 1:
            raise common.UsageError("give the folder of the packages")
        cases[name](check, Packages(arguments[0]))

    return common.driver(cases, __doc__, play, argv)


if __name__ == "__main__":
    sys.exit(main())
