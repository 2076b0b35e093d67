#!/usr/bin/env bash
# The whole program as a process on the bench's generated table (32,767 records, 20 fields),
# timed by hyperfine beside the floor (the conversion's system calls alone, as a process) and
# beside a program that does nothing; then the instructions per converted record, counted by
# callgrind. Run it on a quiet machine: the ratios are what it is for.
#
#   bench/run-process-bench.sh [BUILD_DIR] [RUNS]       (defaults: build, 30)
#   BASELINE=OTHER_TABVERT bench/run-process-bench.sh   also times another build of the program
set -euo pipefail

build=${1:-build}
runs=${2:-30}
tabvert=$(realpath "$build/tabvert")
bench_dir=$(realpath "$build/bench")
baseline=${BASELINE:+$(realpath "$BASELINE")}
# 18 of the 20 fields go somewhere: the logical field and the second date are left out.
map=4,5,6,7,8,9,10,11,12,13,15,3,2,16,17,19,21,0,14,0
unmapped=0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --tests" >&2; exit 1; }
done
work=$(mktemp -d -t tabvert-process-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bench_dir/tabvert_convert_bench" --table BENCH.DBF
"$tabvert" convert --force --output OUT.KRV --map "$map" BENCH.DBF >/dev/null
bytes=$(stat -c %s OUT.KRV)
echo "table: $(stat -c %s BENCH.DBF) bytes; contact file: $bytes bytes; $(nproc) cores;" \
  "load:$(uptime | sed 's/.*load average://')"

commands=(
  -n floor "$bench_dir/tabvert_floor BENCH.DBF FLOOR.KRV $bytes"
  -n convert "$tabvert convert --force --output OUT.KRV --map $map BENCH.DBF"
  -n convert-unmapped "$tabvert convert --force --output NONE.KRV --map $unmapped BENCH.DBF"
  -n version "$tabvert --version"
  -n nothing "$bench_dir/tabvert_do_nothing"
)
if [ -n "$baseline" ]; then
  commands+=(
    -n baseline-convert "$baseline convert --force --output BASE.KRV --map $map BENCH.DBF"
    -n baseline-version "$baseline --version"
  )
fi
hyperfine -N --warmup 3 --runs "$runs" --style basic --export-json times.json "${commands[@]}" \
  >hyperfine.txt

python3 - times.json <<'PYTHON'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ms = lambda value: value * 1e3
print(f"{'command':<18} {'mean':>9} {'stddev':>8} {'user':>8} {'system':>8}   (ms)")
for name, r in results.items():
    print(f"{name:<18} {ms(r['mean']):9.2f} {ms(r['stddev']):8.2f} {ms(r['user']):8.2f} "
          f"{ms(r['system']):8.2f}")
mean = lambda name: results[name]["mean"]
print(f"convert / floor:        {mean('convert') / mean('floor'):6.2f}   (target: at most 1.5)")
print(f"version - nothing:      {ms(mean('version') - mean('nothing')):6.2f} ms"
      "   (target: at most 1.5 ms)")
if "baseline-convert" in results:
    print(f"baseline convert / floor: {mean('baseline-convert') / mean('floor'):6.2f}")
    print(f"baseline version - nothing: {ms(mean('baseline-version') - mean('nothing')):6.2f} ms")
PYTHON

# Instructions per converted record: the whole run on the table, less the same run on its
# first record alone, over the records between them.
if command -v valgrind >/dev/null; then
  python3 - <<'PYTHON'
data = open("BENCH.DBF", "rb").read()
header = int.from_bytes(data[8:10], "little")
length = int.from_bytes(data[10:12], "little")
one = bytearray(data[:header + length])
one[4:8] = (1).to_bytes(4, "little")
open("ONE.DBF", "wb").write(one + b"\x1a")
PYTHON
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *//p'
  }
  per_record() {
    local program=$1 whole one
    whole=$(count "$program" convert --force --output CG.KRV --map "$map" BENCH.DBF)
    one=$(count "$program" convert --force --output CG.KRV --map "$map" ONE.DBF)
    echo "$(( (whole - one) / (bytes / 262 - 1) )) per record (whole run $whole, one record $one)"
  }
  echo "instructions: $(per_record "$tabvert")"
  [ -z "$baseline" ] || echo "baseline instructions: $(per_record "$baseline")"
fi
