#!/usr/bin/env bash
# Installs what is missing, checks formatting, builds Tabvert twice (warnings as errors, in
# build-ci/; then with AddressSanitizer and UndefinedBehaviorSanitizer), runs clang-tidy over
# src/ and every test in both builds (the include check between subsystems among them), then
# the print watchdog's test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

status=0
# Formatting is checked first but does not stop the builds: every failure is reported.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files '*.cpp' '*.h')
  if [ ${#sources[@]} -gt 0 ] && ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "== some files are not formatted: run clang-format -i on them"
    status=1
  fi
fi

for preset in ci sanitize threads; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
  if [ "$preset" = ci ]; then
    echo "== clang-tidy"
    scripts/clang-tidy.sh build-ci || status=1
  fi
done
exit $status
