#!/usr/bin/env bash
# Installs the Debian packages Tabvert needs, when missing: with no option what building and
# running the program needs; with --tests also what its tests, checks and package need. Further
# packages named on the command line are installed with them.
#   scripts/install-deps.sh [--tests] [PACKAGE...]
set -euo pipefail

# Building and running the program.
packages=(
  g++ cmake ninja-build pkg-config
  libcups2-dev
  libncurses-dev ncurses-base
)

# The tests, the checks and the Debian package.
tests=(
  git
  libgtest-dev
  libvterm-dev
  cups-daemon cups-client
  clang-format clang-tidy
  groff-base
  dpkg-dev lintian
  python3-dbf gdal-bin
  hyperfine valgrind
  xvfb xterm stterm rxvt-unicode kitty xdotool libgl1-mesa-dri fonts-dejavu-core ncurses-term
  mlterm qterminal pterm eterm xfonts-base
)

if [ "${1-}" = --tests ]; then
  shift
  packages+=("${tests[@]}")
fi
packages+=("$@")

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
# Without -qq apt tells each package it fetches, unpacks and sets up: a first install takes
# minutes.
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
