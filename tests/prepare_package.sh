#!/bin/sh
# Prepares the Debian packages that the package tests look at: built as
# `make package` builds them (scripts/make-package), under the umask 0002 that
# a Debian 13 login gives, without running the tests again inside (make test
# has just run them, and make fresh-check builds the source package with its
# tests in a clean root); and the game's package unpacked beside them, in
# DIR/unpacked. ARCH cross-builds them for that Debian architecture.
#
# usage: tests/prepare_package.sh DIR [ARCH]
set -eu
dir=${1:?usage: tests/prepare_package.sh DIR [ARCH]}
arch=${2:-}
umask 0002
DEB_BUILD_OPTIONS=nocheck "$(dirname "$0")/../scripts/make-package" --out "$dir" ${arch:+--arch "$arch"}
rm -rf "$dir/unpacked"
dpkg-deb --extract "$dir"/rozbitek_*_"${arch:-$(dpkg --print-architecture)}".deb "$dir/unpacked"
