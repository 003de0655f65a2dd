#!/usr/bin/env bash
# The installed program: `cmake --install` into a scratch prefix, then the
# installed sorune started from an unrelated folder in a scratch home finds
# its bundle (configurations, pages, mascot pictures) beside itself, sets up
# (the log-in entry and the desktop launcher starting the installed program
# itself, not the link in bin/) and checks the sample clinic's list.
#
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake_bin="$1"
build="$2"
source_dir="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

prefix="$work/prefix"
"$cmake_bin" --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"
[ -x "$prefix/bin/sorune" ] || fail "no bin/sorune"
[ -d "$prefix/lib/sorune/取り込み設定" ] || fail "no bundle beside the executable"
[ -f "$prefix/share/applications/sorune.desktop" ] || fail "no desktop launcher"
# Nothing of the build folder may be needed at run time.
if command -v readelf >/dev/null && readelf -d "$prefix/lib/sorune/sorune" | grep -q "$build"; then
  fail "the installed program still looks into the build folder: $(readelf -d "$prefix/lib/sorune/sorune" | grep -i path)"
fi
# A mark in the installed page tells the installed bundle from the source tree.
printf '<!-- installed copy -->' >>"$prefix/lib/sorune/ソルネちゃんのQ&A.html"

home="$work/home"
mkdir -p "$home/Desktop" "$work/bin" "$work/elsewhere"
cat >"$work/bin/xdg-open" <<OPEN
#!/bin/sh
printf '%s\n' "\$1" >> '$work/opened.txt'
OPEN
chmod +x "$work/bin/xdg-open"
# A stand-in gio: the real one would mark files in the real session.
cat >"$work/bin/gio" <<GIO
#!/bin/sh
echo "\$*" >> '$work/gio.txt'
GIO
chmod +x "$work/bin/gio"
run() {
  (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SORUNE_HOME -u SORUNE_BUNDLE_DIR -u XDG_CONFIG_HOME \
    HOME="$home" PATH="$work/bin:$prefix/bin:/usr/bin:/bin" sorune "$@")
}

run --setup >"$work/setup.txt" || fail "setup: $(cat "$work/setup.txt")"
grep -q "・取り込み設定フォルダ" "$work/setup.txt" || fail "setup said: $(cat "$work/setup.txt")"
grep -q "installed copy" "$home/sorune/ソルネちゃんのQ&A.html" || fail "the pages did not come from the installed bundle"
[ -f "$home/sorune/取り込み設定/ハクモクレン予約帳.json" ] || fail "configurations not copied"
grep -q "・自動起動の登録" "$work/setup.txt" || fail "no log-in entry listed: $(cat "$work/setup.txt")"
grep -q "・デスクトップの「rovuzu」" "$work/setup.txt" || fail "no launcher listed: $(cat "$work/setup.txt")"
real_exe="$(realpath "$prefix/lib/sorune/sorune")"
entry="$home/.config/autostart/sorune-watch.desktop"
launcher="$home/Desktop/rovuzu.desktop"
grep -qxF "Exec=$real_exe --watch" "$entry" || fail "log-in entry: $(cat "$entry" 2>&1)"
grep -qxF "Exec=$real_exe" "$launcher" || fail "launcher: $(cat "$launcher" 2>&1)"
grep -qxF "Icon=$(realpath "$prefix/lib/sorune/ソルネちゃん/web")/ソルネちゃん_ver5.jpg" "$launcher" ||
  fail "launcher icon: $(cat "$launcher")"
[ -x "$launcher" ] || fail "the launcher is not executable"
for _ in $(seq 50); do [ -s "$work/gio.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/gio.txt")" = "set $launcher metadata::trusted true" ] || fail "gio: $(cat "$work/gio.txt" 2>&1)"

cp "$source_dir/resources/sample/予約一覧_サンプル.pdf" "$home/Desktop/sorune_取込/"
cp "$source_dir/resources/sample/勤務予定表_サンプル.pdf" "$home/Desktop/"
run >"$work/check.txt" || fail "check: $(cat "$work/check.txt")"
page="$(ls "$home/sorune"/ミオラ結果_*.html)" || fail "no result page"
grep -q "data:image/jpeg;base64," "$page" || fail "no mascot picture in the page"
grep -q "勤務予定表_サンプル.pdf" "$page" || fail "the schedule was not read"
for _ in $(seq 50); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
[ "$(cat "$work/opened.txt")" = "$page" ] || fail "opened: $(cat "$work/opened.txt")"
echo "install test passed: $prefix"
