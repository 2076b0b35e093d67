#!/usr/bin/env bash
# Installs what is missing, builds Tabvert and starts it on the sample tables of examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
cd examples
exec ../build/tabvert
