#!/usr/bin/env bash
# Builds Tabvert with Debian's hardening flags and makes its Debian package,
# build-package/tabvert_<version>-1_<arch>.deb. Its dates are the last commit's (or
# SOURCE_DATE_EPOCH's), so two packages of one commit are the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dpkg-dev git
cmake --preset package >/dev/null
cmake --build --preset package --target tabvert
cd build-package
cpack -G DEB
