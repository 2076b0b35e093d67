#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds Tabvert twice (warnings as errors, in
# build-ci/; then with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/),
# runs clang-tidy over src/ and every test in both builds (the include check between subsystems
# among them), then the print watchdog's test under ThreadSanitizer (in build-threads/).
#
# Each step says what it does and how long it took; its whole output is kept in build-logs/.
# On a terminal the step's latest line stands under its name; elsewhere a line every 15
# seconds shows that it goes on. A step that fails shows the end of its output, a test that
# fails its own output, and ctest's closing lines are printed as ctest writes them. At the end:
# one summary per build (passed, failed, skipped with the reasons) and the total time. Exit
# status 0 when every step passed, 1 otherwise.
set -uo pipefail
cd "$(dirname "$0")/.."

logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS
failed=()
summaries=()
terminal=false
[ -t 1 ] && terminal=true
columns=$(tput cols 2>/dev/null || echo 80)

duration() {
  local seconds=$1
  if ((seconds >= 60)); then
    printf '%d min %02d s' $((seconds / 60)) $((seconds % 60))
  else
    printf '%d s' "$seconds"
  fi
}

# A line where it fits: on a terminal rewritten in place, cut to the width.
status_line() {
  $terminal && printf '\r\033[K   %s' "${1:0:columns-4}"
}

# Keeps every line of a step's output in the log, and shows that the step goes on.
progress() {
  local log=$1 line last=$SECONDS
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if $terminal; then
      status_line "$line"
    elif ((SECONDS - last >= 15)); then
      printf '   ... %s\n' "${line:0:100}"
      last=$SECONDS
    fi
  done
  $terminal && printf '\r\033[K'
  return 0
}

# step NAME LOG COMMAND...: runs the command with its output through progress, then tells how
# it went and how long it took.
step() {
  local name=$1 log=$logs/$2.log begun=$SECONDS
  shift 2
  echo "== $name"
  "$@" 2>&1 | progress "$log"
  local status=${PIPESTATUS[0]}
  if ((status == 0)); then
    echo "   done in $(duration $((SECONDS - begun)))"
  else
    tail -n 80 "$log" | sed 's/^/   | /'
    echo "   FAILED (exit status $status) in $(duration $((SECONDS - begun))); all of it in $log"
    failed+=("$name")
  fi
  return "$status"
}

# ctest's lines made readable: a test's line without the value of its parameter (which can run
# to hundreds of characters), the lines of passing tests as a count, a failing test with its
# output, and the closing lines as they are.
test_lines() {
  local log=$1 line name result showing=false closing=false last=$SECONDS
  local test_line='^ *([0-9]+/[0-9]+) +Test +#[0-9]+: (.*) \.+ *([^ .].*)$'
  local listed='^(.*)  # GetParam\(\) = .*( \([A-Za-z ]+\))$'
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if $closing; then
      [[ $line =~ $listed ]] && line=${BASH_REMATCH[1]}${BASH_REMATCH[2]}
      printf '%s\n' "$line"
    elif [[ $line =~ ^[0-9]+%\ tests\ passed ]]; then
      $terminal && printf '\r\033[K'
      closing=true
      printf '%s\n' "$line"
    elif [[ $line =~ $test_line ]]; then
      name=${BASH_REMATCH[2]%%  \# GetParam() = *}
      result=${BASH_REMATCH[3]}
      showing=false
      if [[ $result != Passed* && $result != *Skipped* ]]; then
        $terminal && printf '\r\033[K'
        printf '   %s %s: %s\n' "${BASH_REMATCH[1]}" "$name" "$result"
        showing=true
      elif $terminal; then
        status_line "${BASH_REMATCH[1]} $name"
      elif ((SECONDS - last >= 15)); then
        printf '   ... %s tests done\n' "${BASH_REMATCH[1]}"
        last=$SECONDS
      fi
    elif [[ $line =~ ^\ *Start\ +[0-9]+: ]]; then
      showing=false
    elif $showing; then
      printf '   | %s\n' "$line"
    fi
  done
  return 0
}

# tests PRESET: the tests of one build, then its summary.
tests() {
  local preset=$1 log=$logs/$1-tests.log junit=$PWD/$logs/$1-tests.xml begun=$SECONDS
  echo "== $preset: every test (ctest --preset $preset)"
  ctest --preset "$preset" --output-junit "$junit" 2>&1 | test_lines "$log"
  local status=${PIPESTATUS[0]} spent=$((SECONDS - begun))
  if ((status == 0)); then
    echo "   done in $(duration "$spent")"
  else
    echo "   FAILED (exit status $status) in $(duration "$spent"); all of it in $log"
    failed+=("$preset tests")
  fi
  if [ -f "$junit" ]; then
    summaries+=("$(python3 scripts/test-summary.py "$preset" "$junit" "$spent" 2>&1)")
  else
    summaries+=("$preset: no results (ctest exit status $status)")
  fi
}

format_check() {
  git rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  local sources
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
  [ ${#sources[@]} -eq 0 ] && return 0
  clang-format --dry-run --Werror "${sources[@]}" ||
    { echo "some files are not formatted: run clang-format -i on them"; return 1; }
}

# Nothing can be built without the packages; every later failure is reported, none stops the
# others.
step "install what is missing (scripts/install-deps.sh --tests)" install \
  scripts/install-deps.sh --tests || { echo "== could not install what is needed"; exit 1; }
step "formatting (clang-format)" format format_check

for preset in ci sanitize threads; do
  if step "$preset: configure (cmake --preset $preset)" "$preset-configure" \
    cmake --preset "$preset" &&
    step "$preset: build (cmake --build --preset $preset)" "$preset-build" \
      cmake --build --preset "$preset"; then
    tests "$preset"
  else
    summaries+=("$preset: not tested, as it was not built")
  fi
  if [ "$preset" = ci ]; then
    step "clang-tidy over src/ (scripts/clang-tidy.sh build-ci)" clang-tidy \
      scripts/clang-tidy.sh build-ci
  fi
done

echo
echo "== summary"
for summary in "${summaries[@]}"; do
  printf '%s\n' "$summary"
done
for name in "${failed[@]}"; do
  echo "failed: $name"
done
echo "total time $(duration $((SECONDS - started))); the output of every step is in $logs/"
[ ${#failed[@]} -eq 0 ]
