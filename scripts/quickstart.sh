#!/usr/bin/env bash
# Installs what is missing, builds the program (and nothing else: the tests are test.sh's) and
# starts it on the sample tables of examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tabvert
cd examples
exec ../build/tabvert
