#!/usr/bin/env bash
# Builds the fuzz targets as libFuzzer fuzzers with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for SECONDS (default 600), seeded from the saved
# inputs in fuzz/corpus/<target>/ and, for tables, from ../shared/corpus/dbf/ when present.
#
#   scripts/fuzz.sh [SECONDS] [--keep] [TARGET...]
#
# --keep     merge the new inputs that add coverage into fuzz/corpus/<target>/
# TARGET     dbf_table, decode_field, memo_file, key_decoder, number_format, map_argument,
#            contact_file, code_page_name
#            (default: all, one after another)
# TABVERT_FUZZ_JOBS   parallel jobs per target (default: every core)
#
# Crashing inputs are left in build-libfuzzer/artifacts/<target>/; the script fails if any.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
keep=0
targets=()
for argument in "$@"; do
  case "$argument" in
  --keep) keep=1 ;;
  '' | *[!0-9]*) targets+=("$argument") ;;
  *) seconds=$argument ;;
  esac
done
[ ${#targets[@]} -gt 0 ] ||
  targets=(dbf_table decode_field memo_file key_decoder number_format map_argument contact_file
    code_page_name)
jobs=${TABVERT_FUZZ_JOBS:-$(nproc)}

scripts/install-deps.sh clang libclang-rt-14-dev

build=build-libfuzzer
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTABVERT_SANITIZE=ON -DTABVERT_LIBFUZZER=ON -DBUILD_TESTING=OFF -DTABVERT_BENCH=OFF \
  -DTABVERT_LTO=OFF >/dev/null
for target in "${targets[@]}"; do
  cmake --build "$build" --target "tabvert_fuzz_$target"
done

status=0
for target in "${targets[@]}"; do
  fuzzer=$build/fuzz/tabvert_fuzz_$target
  # libFuzzer writes what it finds into the first corpus folder: a scratch one, never the
  # saved inputs, which are only merged into on request.
  scratch=$build/scratch/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$scratch" "$artifacts"
  seeds=(fuzz/corpus/"$target")
  if [ "$target" = dbf_table ] && [ -d ../shared/corpus/dbf ]; then
    seeds+=(../shared/corpus/dbf)
  fi
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
    -artifact_prefix="$artifacts/")
  [ "$target" = dbf_table ] && options+=(-max_len=16384)
  if [ "$jobs" -gt 1 ]; then
    options+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  log=$build/$target.log
  echo "== $target: $seconds s, $jobs job(s), log in $log"
  "$fuzzer" "${options[@]}" "$scratch" "${seeds[@]}" >"$log" 2>&1 || true
  # The last status line carries the count of executions.
  summary=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  echo "   ${summary:-no status line}"
  found=$(find "$artifacts" -type f | wc -l)
  if [ "$found" -gt 0 ]; then
    echo "   $found input(s) that fail, in $artifacts/"
    status=1
  fi
  if [ "$keep" -eq 1 ]; then
    before=$(find fuzz/corpus/"$target" -type f | wc -l)
    "$fuzzer" -merge=1 fuzz/corpus/"$target" "$scratch" >>"$log" 2>&1
    after=$(find fuzz/corpus/"$target" -type f | wc -l)
    echo "   kept $((after - before)) new input(s) in fuzz/corpus/$target/"
  fi
done
exit $status
