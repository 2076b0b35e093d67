#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source file of src/, in parallel,
# with the compile commands of the given build folder (default build-ci); fails on a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ci}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy.sh: no $build/compile_commands.json; configure that build first" >&2
  exit 2
fi
jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
# Each file's findings are printed whole; any finding fails the run. The link-time
# optimisation flags of the compiler are not clang's to judge.
output=$(git ls-files 'src/*.cpp' |
  xargs -P "$jobs" -n 4 clang-tidy --quiet -p "$build" --warnings-as-errors='*' \
    --extra-arg=-Wno-ignored-optimization-argument 2>/dev/null) ||
  {
    printf '%s\n' "$output"
    echo "== clang-tidy found something in src/"
    exit 1
  }
