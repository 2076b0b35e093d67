#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every source file of src/, in parallel,
# with the compile commands of the given build folder (default build-ci); fails on a finding.
# A line tells how many files are done after each batch.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-ci}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy.sh: no $build/compile_commands.json; configure that build first" >&2
  exit 2
fi
jobs=$(( $(nproc) > 4 ? 4 : $(nproc) ))
mapfile -t files < <(git ls-files 'src/*.cpp')
findings=$(mktemp -d)
trap 'rm -rf "$findings"' EXIT
# Each batch's findings are kept in a file of their own and printed whole at the end; any
# finding fails the run. The link-time optimisation flags of the compiler are not clang's to
# judge.
set +e
printf '%s\n' "${files[@]}" |
  xargs -d '\n' -P "$jobs" -n 4 bash -c '
    clang-tidy --quiet -p "$1" --warnings-as-errors="*" \
      --extra-arg=-Wno-ignored-optimization-argument "${@:2}" >"$(mktemp -p "$0")" 2>/dev/null
    status=$?
    echo "$(($# - 1))"
    exit $status' "$findings" "$build" |
  {
    done=0
    while read -r count; do
      done=$((done + count))
      echo "clang-tidy: $done of ${#files[@]} files checked"
    done
  }
status=${PIPESTATUS[1]}
set -e
if [ "$status" -ne 0 ]; then
  cat "$findings"/*
  echo "== clang-tidy found something in src/"
  exit 1
fi
