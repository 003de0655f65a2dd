#!/usr/bin/env bash
# sorune as a clinic meets it, in a scratch home folder (nothing is written to
# your own): the first setup, the sample clinic's appointment list saved into
# the drop folder and its shift schedule onto the desktop, then the check
# that the desktop shortcut starts. No browser and no dialog start: notices
# go to the terminal, and the pages that would open are listed at the end.
# Usage: scripts/demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
sorune="$repo/${1:-build}/shell/sorune"
[ -x "$sorune" ] || { echo "build sorune first: scripts/build.sh" >&2; exit 1; }

home="$(mktemp -d "${TMPDIR:-/tmp}/sorune-demo.XXXXXX")"
mkdir -p "$home/Desktop" "$home/bin"
# A stand-in for xdg-open that only notes what the browser would show.
cat >"$home/bin/xdg-open" <<OPEN
#!/bin/sh
printf '%s\n' "\$1" >> '$home/opened.txt'
OPEN
chmod +x "$home/bin/xdg-open"
in_home() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u SORUNE_HOME -u SORUNE_BUNDLE_DIR \
    HOME="$home" PATH="$home/bin:$PATH" "$@"
}

echo "== sorune --setup   (HOME=$home)"
in_home "$sorune" --setup
# The sample clinic's own settings (its chairs, staff names and rules).
cp "$repo/resources/sample/sorune/医院設定.json" "$home/sorune/医院設定.json"

echo
echo "== the list into the drop folder, the schedule onto the desktop"
cp "$repo/resources/sample/予約一覧_サンプル.pdf" "$home/Desktop/sorune_取込/"
cp "$repo/resources/sample/勤務予定表_サンプル.pdf" "$home/Desktop/"
echo "$home/Desktop/sorune_取込/予約一覧_サンプル.pdf"
echo "$home/Desktop/勤務予定表_サンプル.pdf"

echo
echo "== sorune   (the check the desktop shortcut starts)"
in_home "$sorune"
for _ in $(seq 50); do [ -s "$home/opened.txt" ] && break; sleep 0.1; done
cat "$home/sorune/watch_log.txt"
echo
echo "The result page (open it in a browser):"
cat "$home/opened.txt"
