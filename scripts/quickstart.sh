#!/usr/bin/env bash
# Installs what the program needs and is missing, builds the program alone (the tests and what
# they need are test.sh's) and starts it on the sample tables of examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset program >/dev/null
cmake --build --preset program --target tabvert
cd examples
exec ../build/tabvert
