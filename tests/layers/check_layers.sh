#!/usr/bin/env bash
# Checks the folder layering: a folder's code includes only folders below it,
# and its library's link line names exactly the folders its code includes.
# Usage: check_layers.sh SOURCE_DIR
set -euo pipefail
cd "$1"
order=(platform common model pdf workbook settings import check report watcher shell)
declare -A rank=([platform]=0 [common]=1 [model]=2 [pdf]=2 [workbook]=2 [settings]=3
                 [import]=4 [check]=5 [report]=6 [watcher]=7 [shell]=8)
status=0
for folder in "${order[@]}"; do
  # Folders included by the library's code (command main files excluded: they
  # are executables, not part of the folder's library).
  sources=$(find "$folder" -maxdepth 1 \( -name '*.h' -o -name '*.cc' \) ! -name '*_main.cc' | sort)
  used=""
  if [ -n "$sources" ]; then
    # shellcheck disable=SC2086
    used=$(sed -n 's@^#include "\([a-z_]*\)/.*"@\1@p' $sources | sort -u | grep -vx "$folder" || true)
  fi
  for dep in $used; do
    if [ -z "${rank[$dep]+x}" ]; then
      echo "$folder: includes unknown folder $dep"; status=1
    elif [ "${rank[$dep]}" -ge "${rank[$folder]}" ]; then
      echo "$folder: includes $dep, which is not below it"; status=1
    fi
  done
  # Folders named on the link line: the sorune_<folder> words inside the
  # folder's sorune_library(...) call and its target_link_libraries(sorune_X ...).
  linked=$(awk -v self="sorune_$folder" '
      /^(sorune_library|target_link_libraries)\(/ { on = ($0 ~ "\\(" self "[ )]") }
      on { print }
      on && /\)/ { on = 0 }' "$folder/CMakeLists.txt" \
    | grep -o 'sorune_[a-z]*' | sed 's/^sorune_//' | grep -vx -e "$folder" -e library | sort -u || true)
  want=$(printf '%s\n' $used | sort -u | grep -v '^$' || true)
  if [ "$linked" != "$want" ]; then
    echo "$folder: links [$(echo $linked)] but its code includes [$(echo $want)]"; status=1
  fi
done
[ "$status" -eq 0 ] && echo "layers: every folder includes and links only folders below it"
exit "$status"
