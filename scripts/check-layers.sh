#!/usr/bin/env bash
# Keeps the architecture one-way: every #include "folder/file.h" in src/ must name its own
# folder or one the table below lets it use (the layers of the README's architecture
# section). Prints each include that points up or sideways and exits with 1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root/src"

# main.cpp, the program itself, sits above every layer.
declare -A may=(
  [platform]=""
  [resources]=""
  [base]="platform resources"
  [settings]="base platform resources"
  [target]="settings base platform resources"
  [transfer]="settings base platform resources"
  [integration]="target settings base platform resources"
  [run]="integration transfer target settings base platform resources"
  [main.cpp]="run integration transfer target settings base platform resources"
)

status=0
for dir in */; do
  dir=${dir%/}
  if [[ ! -v may[$dir] ]]; then
    echo "check-layers: src/$dir is no layer of the architecture (add it to scripts/check-layers.sh and the README)"
    status=1
    continue
  fi
done
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}; line=${rest%%:*}
  target=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${rest#*:}")
  from=${file%%/*}
  [[ "$target" == */* ]] || continue   # a header beside the file
  to=${target%%/*}
  [ "$to" = "$from" ] && continue
  if [[ ! -v may[$from] ]] || [[ " ${may[$from]} " != *" $to "* ]]; then
    echo "src/$file:$line: $from includes $target, which is not below it"
    status=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^\s*#\s*include\s*"' .  | sed 's#^\./##')
[ $status = 0 ] && echo "check-layers: every include points down"
exit $status
