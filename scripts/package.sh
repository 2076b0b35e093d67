#!/usr/bin/env bash
# Builds Tabvert and makes its Debian package, build/tabvert_<version>-1_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tabvert
cd build
cpack -G DEB
