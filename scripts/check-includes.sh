#!/usr/bin/env bash
# Fails on an include between subsystems of src/ that runs against their order: app and cli
# over select, dbf, contact and print (contact may read dbf), those over console, and
# everything over terminal and platform; format is used by all and uses nothing of the project.
# Prints every include between subsystems with -v.
set -euo pipefail
cd "$(dirname "$0")/../src"

# What each subsystem may include besides itself; nothing includes app, and only app's main
# reaches the commands of cli. A new folder under src/ has to be placed
# here before the check passes.
declare -A allowed=(
  [app]="cli select dbf contact print console format terminal platform"
  [cli]="select dbf contact print console format terminal platform"
  [select]="console format terminal platform"
  [dbf]="console format terminal platform"
  [contact]="dbf console format terminal platform"
  [print]="console format terminal platform"
  [console]="format terminal platform"
  [format]=""
  [terminal]="platform format"
  [platform]="format"
)

verbose=0
[ "${1:-}" = "-v" ] && verbose=1
status=0
for folder in */; do
  folder=${folder%/}
  if [ -z "${allowed[$folder]+known}" ]; then
    echo "src/$folder/: a subsystem the include check does not know; give it its place"
    status=1
  fi
done

while IFS=: read -r file line text; do
  from=${file%%/*}
  target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$text")
  [[ $target == */* ]] || continue  # beside the including file
  to=${target%%/*}
  [ "$to" = "$from" ] && continue
  [ "$verbose" -eq 1 ] && echo "$from -> $to  ($file:$line)"
  if [ -z "${allowed[$to]+known}" ]; then
    echo "src/$file:$line: includes \"$target\", which is in no subsystem"
    status=1
  elif [[ " ${allowed[$from]:-} " != *" $to "* ]]; then
    echo "src/$file:$line: $from may not include $to (\"$target\")"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' --include='*.h' \
  --include='*.cpp' . | sed 's|^\./||')

[ $status -eq 0 ] || echo "== includes run against the order of the subsystems"
exit $status
