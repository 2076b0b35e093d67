#!/usr/bin/env bash
# Checks the includes between the subsystems of src/ against the link graph of the build, which
# CMake records in BUILD_DIR/layers/ (default build-ci; configure it first). Each folder of src/
# is a library; the files at the top of src/ are the program, "main".
#   sources   every include of src/, of either form, names a header of its own folder or of a
#             library its folder links itself; none climbs out of a folder with "..".
#   compiler  with each library's own include folders, a header of every library it links
#             preprocesses, and one of a library out of its reach does not.
# With no check named, both run. The graph itself must have no circle.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-ci}
case "$build" in /*) ;; *) build=$root/$build ;; esac
checks=${2:-sources compiler}
layers=$build/layers
if [ ! -f "$layers/links.txt" ]; then
  echo "check-includes.sh: no $layers/links.txt; configure that build first" >&2
  exit 2
fi

declare -A links=()
while IFS=: read -r folder linked; do
  read -ra names <<<"$linked"
  links[$folder]="${names[*]}"
done <"$layers/links.txt"

status=0
cd "$root/src"
for folder in */; do
  folder=${folder%/}
  if [ -z "${links[$folder]+known}" ]; then
    echo "src/$folder/: a folder that is no library of the build"
    status=1
  fi
done

# No circle: folders are taken off while all they link is off already, then while nothing left
# links them; what stays runs in a circle.
declare -A left=()
for folder in "${!links[@]}"; do left[$folder]=1; done
progress=1
while [ $progress -eq 1 ]; do
  progress=0
  for folder in "${!left[@]}"; do
    linked_left=0
    linker_left=0
    for to in ${links[$folder]}; do [ -n "${left[$to]+yes}" ] && linked_left=1; done
    for from in "${!left[@]}"; do
      [[ " ${links[$from]} " == *" $folder "* ]] && linker_left=1
    done
    if [ $linked_left -eq 0 ] || [ $linker_left -eq 0 ]; then
      unset "left[$folder]"
      progress=1
    fi
  done
done
if [ ${#left[@]} -gt 0 ]; then
  echo "the links between these folders run in a circle: ${!left[*]}"
  status=1
fi

check_sources() {
  local file line text from target to
  local include='^[[:space:]]*#[[:space:]]*include(_next)?[[:space:]]*(["<])([^">]*)[">]'
  while IFS=: read -r file line text; do
    from=${file%%/*}
    [[ $file == */* ]] || from=main
    if [[ $text =~ $include ]]; then
      target=${BASH_REMATCH[3]}
    else
      echo "src/$file:$line: an include the check cannot read: $text"
      status=1
      continue
    fi
    if [[ /$target/ == */../* ]]; then
      echo "src/$file:$line: \"$target\" climbs out of its folder"
      status=1
      continue
    fi
    [[ $target == */* ]] || continue  # beside the including file, or the system's
    to=${target%%/*}
    if [ -z "${links[$to]+known}" ] || [ "$to" = main ]; then
      # <sys/stat.h> and its like are the system's; a quoted one is meant to be the project's.
      [ "${BASH_REMATCH[2]}" = '"' ] || continue
      echo "src/$file:$line: includes \"$target\", which is in no library"
      status=1
    elif [ "$to" != "$from" ] && [[ " ${links[$from]} " != *" $to "* ]]; then
      echo "src/$file:$line: $from does not link $to (\"$target\")"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' --include='*.h' --include='*.cpp' . |
    sed 's|^\./||')
}

# Everything a library reaches through its links, itself left out.
reach() {
  local -A seen=()
  local queue=() more=() next
  read -ra queue <<<"${links[$1]}"
  while [ ${#queue[@]} -gt 0 ]; do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$next]+yes}" ] && continue
    seen[$next]=1
    read -ra more <<<"${links[$next]}"
    queue+=("${more[@]}")
  done
  echo "${!seen[@]}"
}

check_compiler() {
  local compiler from to headers header form flags reachable expect
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  for from in "${!links[@]}"; do
    mapfile -t flags < <(sed '/^$/d; s/^/-I/' "$layers/$from.includes")
    reachable=" $(reach "$from") "
    for to in "${!links[@]}"; do
      [ "$to" = "$from" ] || [ "$to" = main ] && continue
      headers=("$to"/*.h)
      [ -f "${headers[0]}" ] || continue
      header=${headers[0]#"$to"/}
      if [[ " ${links[$from]} " == *" $to "* ]]; then
        expect=found
      elif [[ $reachable != *" $to "* ]]; then
        expect=missing
      else
        continue  # reached through a library that shows it: the sources check rules on it
      fi
      for form in "\"$to/$header\"" "<$to/$header>"; do
        printf '#include %s\n' "$form" >"$scratch/probe.cpp"
        if "$compiler" -std=c++20 -E -o /dev/null "${flags[@]}" "$scratch/probe.cpp" \
          2>/dev/null; then
          [ $expect = found ] && continue
          echo "$from: #include $form compiles, though $from does not reach $to"
        else
          [ $expect = missing ] && continue
          echo "$from: #include $form does not compile, though $from links $to"
        fi
        status=1
      done
    done
  done
}

for check in $checks; do
  case $check in
    sources) check_sources ;;
    compiler) check_compiler ;;
    *)
      echo "check-includes.sh: no check \"$check\" (sources, compiler)" >&2
      exit 2
      ;;
  esac
done
[ $status -eq 0 ] || echo "== includes run against the link graph of the subsystems"
exit $status
