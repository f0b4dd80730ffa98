#!/usr/bin/env python3
"""Builds the Debian package as `make package` does, holds it to Debian's own
checks, unpacks it and plays the unpacked game.

usage: run_package_check.py CMAKE CPACK SOURCE_DIR WORK_DIR [CMAKE_ARG...]

Nothing is installed on the machine: the package is only unpacked.
"""

import glob
import gzip
import io
import os
import re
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
# What hardening-check must find in the game.
HARDENED = ("Position Independent Executable", "Stack protected", "Read-only relocations", "Immediate binding")
# The one call the compiler cannot fortify: the library's own copy of a short
# name inside std::string, whose size is known only when the game runs.
UNFORTIFIABLE = {"memcpy"}


def output_of(command, **options):
    """Runs a command; on failure, shows its own messages and stops the test."""
    ran = subprocess.run(command, capture_output=True, text=True, **options)
    if ran.returncode != 0:
        print(f"{' '.join(command)} failed with exit status {ran.returncode}:\n{ran.stdout}{ran.stderr}")
        sys.exit(1)
    return ran.stdout


def build_package(cmake, cpack, source, work, cmake_args):
    shutil.rmtree(work, ignore_errors=True)
    settings = os.path.join(source, "cmake", "DebianPackage.cmake")
    output_of([cmake, "-S", source, "-B", work, "-C", settings, *cmake_args])
    output_of([cmake, "--build", work, "--parallel", "2"])
    output_of([cpack, "--config", os.path.join(work, "CPackConfig.cmake"), "-B", work])
    packages = glob.glob(os.path.join(work, "rozbitek_*.deb"))
    if len(packages) != 1:
        print(f"expected one package, found {packages}")
        sys.exit(1)
    return packages[0]


def check_fields(package, root):
    def field(name):
        return output_of(["dpkg-deb", "--field", package, name]).strip()

    failures = []
    for name, expected in (("Package", "rozbitek"), ("Section", "games"), ("Priority", "optional")):
        if field(name) != expected:
            failures.append(f"{name} is {field(name)!r}, expected {expected!r}")
    description = field("Description").split("\n")
    if len(description) < 2:
        failures.append("no long description")
    failures += [f"description line over 79 columns: {line!r}" for line in description if len(line) > 79]
    with gzip.open(os.path.join(root, LAYOUT[3]), "rt") as changelog:
        latest = re.match(r"rozbitek \(([^)]+)\)", changelog.readline())
    if not latest or latest.group(1) != field("Version"):
        failures.append(f"the changelog's latest entry is not version {field('Version')}")
    depends = [entry.split()[0] for entry in field("Depends").split(",") if entry.strip()]
    dynamic = output_of(["readelf", "--dynamic", os.path.join(root, LAYOUT[0])])
    for library in re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic):
        if PACKAGE_OF_LIBRARY.get(library) not in depends:
            failures.append(f"the game needs {library}, Depends is {depends}")
    if "libstdc++6" not in depends:
        failures.append("the C++ runtime is not Debian's shared one (Depends lacks libstdc++6)")
    return failures


def check_modes(package):
    """Every directory 0755, the game 0755 and every other file 0644, owned by root."""
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], check=True, capture_output=True).stdout
    failures = []
    with tarfile.open(fileobj=io.BytesIO(tar)) as contents:
        for entry in contents:
            path = entry.name.removeprefix("./")
            wanted = 0o755 if entry.isdir() or path == LAYOUT[0] else 0o644
            if entry.mode != wanted or (entry.uname, entry.gname) != ("root", "root"):
                failures.append(f"/{path} has mode {entry.mode:04o} and owner {entry.uname}:{entry.gname},"
                                f" expected {wanted:04o} and root:root")
    return failures


def check_compression_and_stripping(root):
    failures = []
    for path in LAYOUT:
        if path.endswith(".gz"):
            with open(os.path.join(root, path), "rb") as compressed:
                header = compressed.read(10)
            # gzip -9n: no file name (flag 0x08) and no time stamp inside.
            if header[3] & 0x08 or header[4:8] != b"\0\0\0\0" or header[8] != 2:
                failures.append(f"/{path} is not compressed with gzip -9n")
    sections = output_of(["readelf", "--section-headers", "--wide", os.path.join(root, LAYOUT[0])])
    for section in (".symtab", ".comment", ".note"):
        if re.search(rf"\s{re.escape(section)}\s", sections):
            failures.append(f"the game still has its {section} section")
    return failures


def check_lintian(package):
    ran = subprocess.run(["lintian", "--pedantic", "-I", "-E", package], capture_output=True, text=True)
    tags = [line for line in ran.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    if ran.returncode != 0 and not tags:
        tags = [f"exit status {ran.returncode}: {ran.stderr}"]
    return [f"lintian: {tag}" for tag in tags]


def check_hardening(game):
    report = subprocess.run(["hardening-check", "--verbose", game], capture_output=True, text=True).stdout
    failures = [f"hardening-check: {check} is not yes" for check in HARDENED
                if not re.search(rf"^ {re.escape(check)}: yes", report, re.MULTILINE)]
    fortify = re.search(r"^ Fortify Source functions: (.*)$", report, re.MULTILINE)
    unprotected = set(re.findall(r"^\tunprotected: (\S+)$", report, re.MULTILINE))
    if not fortify or not (fortify.group(1).startswith("yes") or unprotected <= UNFORTIFIABLE):
        failures.append(f"hardening-check: functions left unfortified: {sorted(unprotected)}")
    return failures + ([f"the whole report:\n{report}"] if failures else [])


def check_play(root):
    case = common.Case(SESSION)
    played = common.run([os.path.join(root, LAYOUT[0])], case.replies)
    if played is None:
        return ["the unpacked game did not end in time"]
    problem = common.difference(case.expected, played.stdout)
    return ([f"the unpacked game does not play {SESSION}:\n{problem}"] if problem else []) + (
        [f"the unpacked game exited with status {played.returncode}"] if played.returncode else [])


def main():
    cmake, cpack, source, work = sys.argv[1:5]
    # Built as a logged-in user builds it on Debian 13, where the umask is 0002:
    # what the package holds must not depend on it.
    os.umask(0o002)
    package = build_package(cmake, cpack, source, work, sys.argv[5:])
    root = os.path.join(work, "unpacked")
    output_of(["dpkg-deb", "--extract", package, root])
    failures = [f"missing /{path}" for path in LAYOUT if not os.path.isfile(os.path.join(root, path))]
    if not failures:
        failures = (check_modes(package) + check_compression_and_stripping(root) + check_fields(package, root) + check_lintian(package)
                    + check_hardening(os.path.join(root, LAYOUT[0])) + check_play(root))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
