#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tabvert need, when missing;
# further packages named on the command line are installed with them.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libgtest-dev libbenchmark-dev
  libcups2-dev cups-daemon cups-client
  libvterm-dev
  libncurses-dev ncurses-base
  clang-format clang-tidy
  groff-base dpkg-dev
  python3-dbf gdal-bin
  hyperfine valgrind
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
