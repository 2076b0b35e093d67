#!/usr/bin/env bash
# The program's cost as the work grows, as a process, timed by hyperfine (medians):
#   show-10000       show over a folder of 10,000 ten-record tables (and 1,000, 100)
#   convert-1000     one convert over 1,000 ten-record tables in a folder (and 100)
#   recoded-1252     convert of the bench's table declaring code page 1252, beside its plain twin
#   recoded-cpg      the same with a .CPG file that says UTF-8
#   memo             the table as 0x83 with 2 memo fields of 150 to 250 bytes, beside the twin
#   wide-memo        32,767 records of 100 memo fields pointing at one long entry (12 mapped)
#   dump-csv         dump --csv of the bench's table, beside its convert
#   floor            the conversion's system calls alone (tabvert_floor)
#   dbview-b         dbview -b over the bench's table, a peer, when it is installed
# then the instructions per converted record, counted by callgrind, plain and recoded.
# The tables are made by tabvert_convert_bench --table and bench/make-bench-tables.py;
# bench/README.md tells what each case should be.
#
#   bench/run-scale-bench.sh [BUILD_DIR] [RUNS] [SLOW_RUNS]   (defaults: build, 30, 3)
#   BASELINE=OTHER_TABVERT bench/run-scale-bench.sh            also times another build
set -euo pipefail

build=${1:-build}
runs=${2:-30}
slow_runs=${3:-3}
tabvert=$(realpath "$build/tabvert")
bench_dir=$(realpath "$build/bench")
source_dir=$(dirname "$(realpath "$0")")
baseline=${BASELINE:+$(realpath "$BASELINE")}
map=4,5,6,7,8,9,10,11,12,13,15,3,2,16,17,19,21,0,14,0
wide_map=4,5,6,7,8,9,10,11,12,13,14,15$(printf ',0%.0s' $(seq 13 100))
small_map=4,5,2

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps.sh --tests" >&2; exit 1; }
done
work=$(mktemp -d -t tabvert-scale-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bench_dir/tabvert_convert_bench" --table BENCH.DBF
python3 "$source_dir/make-bench-tables.py" BENCH.DBF
"$tabvert" convert --force --output OUT.KRV --map "$map" BENCH.DBF >/dev/null
bytes=$(stat -c %s OUT.KRV)
echo "$(nproc) cores; load:$(uptime | sed 's/.*load average://')"

# Each case as NAME and command line, for the program and, with BASELINE, for the other build.
cases() {
  local program=$1 prefix=$2
  echo "${prefix}convert|$program convert --force --output OUT.KRV --map $map BENCH.DBF"
  echo "${prefix}recoded-1252|$program convert --force --output OUT.KRV --map $map RECODED.DBF"
  echo "${prefix}recoded-cpg|$program convert --force --output OUT.KRV --map $map UTF8CPG.DBF"
  echo "${prefix}memo|$program convert --force --output OUT.KRV --map $map MEMO.DBF"
  echo "${prefix}dump-csv|$program dump --csv BENCH.DBF"
  echo "${prefix}show-100|$program show $(echo MANY100/*.DBF)"
  echo "${prefix}convert-100|$program convert --force --map $small_map $(echo MANY100/*.DBF)"
}
slow_cases() {
  local program=$1 prefix=$2
  # Through the shell, whose start hyperfine takes off: 10,000 names are too long for one
  # argument of hyperfine's own.
  echo "${prefix}show-1000|$program show MANY1000/*.DBF >/dev/null"
  echo "${prefix}show-10000|$program show MANY10000/*.DBF >/dev/null"
  echo "${prefix}convert-1000|$program convert --force --map $small_map MANY1000/*.DBF >/dev/null"
  echo "${prefix}wide-memo|$program convert --force --output OUT.KRV --map $wide_map WIDEMEMO.DBF"
}
run() {
  local count=$1 warmup=$2 out=$3 shell=${4:--N} line
  local commands=()
  while IFS= read -r line; do commands+=(-n "${line%%|*}" "${line#*|}"); done
  hyperfine "$shell" -i --warmup "$warmup" --runs "$count" --style none --export-json "$out" "${commands[@]}" \
    >/dev/null
}
{
  echo "floor|$bench_dir/tabvert_floor BENCH.DBF FLOOR.KRV $bytes"
  ! command -v dbview >/dev/null || echo "dbview-b|dbview -b BENCH.DBF"
  cases "$tabvert" ""
  [ -z "$baseline" ] || cases "$baseline" "baseline-"
} | run "$runs" 2 fast.json
{
  slow_cases "$tabvert" ""
  [ -z "$baseline" ] || slow_cases "$baseline" "baseline-"
} | run "$slow_runs" 0 slow.json --shell=bash

python3 - fast.json slow.json <<'PYTHON'
import json, sys
results = {}
for name in sys.argv[1:]:
    for r in json.load(open(name))["results"]:
        results[r["command"]] = r
median = lambda name: results[name]["median"] * 1e3
print(f"{'case':<26} {'median':>10} {'user':>9} {'system':>9}   (ms)")
for name, r in results.items():
    print(f"{name:<26} {median(name):10.2f} {r['user'] * 1e3:9.2f} {r['system'] * 1e3:9.2f}")
for prefix in ["", "baseline-"]:
    if prefix + "convert" not in results:
        continue
    ratio = lambda a, b: median(prefix + a) / median(prefix + b)
    print(f"{prefix or 'this build: '}recoded-1252 / convert {ratio('recoded-1252', 'convert'):.2f}"
          f" (at most 1.2), recoded-cpg / convert {ratio('recoded-cpg', 'convert'):.2f},"
          f" memo / convert {ratio('memo', 'convert'):.2f} (at most 1.5),"
          f" dump-csv / convert {ratio('dump-csv', 'convert'):.2f} (at most 1.5),"
          f" convert / floor {median(prefix + 'convert') / median('floor'):.2f} (at most 1.25),"
          f" convert-1000 / convert-100 {ratio('convert-1000', 'convert-100'):.1f} (linear: 10)")
PYTHON

# Instructions per converted record: the whole run on a table, less the same run on its first
# record alone, over the records between them.
if command -v valgrind >/dev/null; then
  for table in BENCH RECODED UTF8CPG MEMO; do
    python3 - "$table" <<'PYTHON'
import sys
data = open(sys.argv[1] + ".DBF", "rb").read()
header = int.from_bytes(data[8:10], "little")
length = int.from_bytes(data[10:12], "little")
one = bytearray(data[:header + length])
one[4:8] = (1).to_bytes(4, "little")
open(sys.argv[1] + "1.DBF", "wb").write(one + b"\x1a")
PYTHON
    [ ! -f "$table.CPG" ] || cp "$table.CPG" "${table}1.CPG"
    [ ! -f "$table.DBT" ] || cp "$table.DBT" "${table}1.DBT"
  done
  count() {
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
      sed -n 's/.*Collected : *//p'
  }
  per_record() {
    local program=$1 table=$2 whole one
    whole=$(count "$program" convert --force --output CG.KRV --map "$map" "$table.DBF")
    one=$(count "$program" convert --force --output CG.KRV --map "$map" "${table}1.DBF")
    echo "$(( (whole - one) / (bytes / 262 - 1) ))"
  }
  for table in BENCH RECODED UTF8CPG MEMO; do
    line="instructions per record, $table: $(per_record "$tabvert" "$table")"
    [ -z "$baseline" ] || line+="; baseline $(per_record "$baseline" "$table")"
    echo "$line"
  done
fi
