#!/usr/bin/env python3
"""Builds the Debian package as `make package` does, holds it to Debian's own
checks, unpacks it and plays the unpacked game.

usage: run_package_check.py SOURCE_DIR WORK_DIR [CMAKE_ARG...]

Nothing is installed on the machine: the package is only unpacked.
"""

import glob
import gzip
import io
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile

import common

SESSION = "rest_then_report"
LAYOUT = (
    "usr/games/rozbitek",
    "usr/share/man/man6/rozbitek.6.gz",
    "usr/share/doc/rozbitek/copyright",
    "usr/share/doc/rozbitek/changelog.gz",
)
# The Debian packages that hold the libraries the game may be linked with.
PACKAGE_OF_LIBRARY = {
    "libc.so.6": "libc6",
    "ld-linux-x86-64.so.2": "libc6",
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
        print(f"{' '.join(command)} failed with exit status {ran.returncode}:\n{ran.stdout}{ran.stderr}")
        sys.exit(1)
    return ran.stdout


def build_package(source, work, cmake_args):
    shutil.rmtree(work, ignore_errors=True)
    output_of(["cmake", "--preset", "package", "-B", work, *cmake_args], cwd=source)
    output_of(["cmake", "--build", work])
    output_of(["cpack", "--config", os.path.join(work, "CPackConfig.cmake"), "-B", work])
    packages = glob.glob(os.path.join(work, "rozbitek_*.deb"))
    if len(packages) != 1:
        print(f"expected one package, found {packages}")
        sys.exit(1)
    return packages[0]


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
    """Every directory 0755, the game 0755 and every other file 0644, owned by root."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar)) as contents:
        for entry in contents:
            path = entry.name.removeprefix("./")
            wanted = 0o755 if entry.isdir() or path == LAYOUT[0] else 0o644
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


def check_lintian(check, package):
    ran = subprocess.run(["lintian", "--pedantic", "-I", "-E", package], capture_output=True, text=True)
    tags = [line for line in ran.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    check.that(ran.returncode == 0 or tags, f"lintian exited with status {ran.returncode}: {ran.stderr}")
    for tag in tags:
        check.that(False, f"lintian: {tag}")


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


def check_fortified(check, source, work):
    """Every source of the game is compiled with _FORTIFY_SOURCE at level 2 or more, and
    the same command turns a copy of unknown length into a checked call."""
    game_sources = os.path.join(source, "src")
    with open(os.path.join(work, "compile_commands.json")) as listing:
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


def check_play(check, root):
    case = common.Case(SESSION)
    played = common.run([os.path.join(root, LAYOUT[0])], case.replies)
    if check.ended(played, what="the unpacked game"):
        check.same(case.expected, played.stdout, f"what the unpacked game wrote for {SESSION}")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, work = sys.argv[1:3]
    # Built as a logged-in user builds it on Debian 13, where the umask is 0002:
    # what the package holds must not depend on it.
    os.umask(0o002)
    package = build_package(source, work, sys.argv[3:])
    root = os.path.join(work, "unpacked")
    output_of(["dpkg-deb", "--extract", package, root])
    check = common.Check("package")
    if all([check.that(os.path.isfile(os.path.join(root, path)), f"missing /{path}") for path in LAYOUT]):
        check_modes(check, package)
        check_compression_and_stripping(check, root)
        check_fields(check, package, root)
        check_lintian(check, package)
        check_hardening(check, os.path.join(root, LAYOUT[0]))
        check_fortified(check, source, work)
        check_play(check, root)
    return check.result()


if __name__ == "__main__":
    sys.exit(main())
