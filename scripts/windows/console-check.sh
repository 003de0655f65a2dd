#!/usr/bin/env bash
# The commands' Japanese text on a Japanese console, under Wine:
#   - "miora.exe --help" redirected to a file writes UTF-8 bytes;
#   - on a console set to code page 932 (wineconsole on a virtual X display)
#     the same text shows as Japanese: read back from the console's screen
#     buffer (tests/fixtures/console_text.exe), and photographed
#     (console-cp932.png in the artifacts folder) for a person to look at.
#     Wine's console window draws a full-width character in a single cell,
#     so in the picture neighbouring characters overlap; the text read back
#     is what the check compares.
#
#   scripts/windows/console-check.sh BUILD_DIR ARTIFACTS_DIR
#
# Called by scripts/test-windows.sh inside its scratch Wine prefix (it uses
# WINEPREFIX as it finds it); run alone, it makes a scratch prefix of its
# own. Prints "ok: ..." / "FAIL: ..." lines; exit status 0 when all passed.
set -uo pipefail
dir="$(cd "${1:?build folder}" && pwd)"
artifacts="${2:?artifacts folder}"
mkdir -p "$artifacts"
artifacts="$(cd "$artifacts" && pwd)"

own_prefix=""
xvfb_pid=""
finish() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ -n "$own_prefix" ]; then
    wineserver -k 2>/dev/null
    rm -rf "$own_prefix"
  fi
}
trap finish EXIT
if [ -z "${WINEPREFIX:-}" ]; then
  own_prefix="$(mktemp -d "${TMPDIR:-/tmp}/sorune-console.XXXXXX")"
  export WINEPREFIX="$own_prefix/wine" HOME="$own_prefix/home" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  mkdir -p "$HOME"
  wine wineboot -i >/dev/null 2>&1
fi
unset DISPLAY WAYLAND_DISPLAY

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

miora="$dir/shell/miora.exe"
usage_line='使い方: miora 予約一覧.pdf [勤務予定表.pdf]'
usage="$usage_line
予約一覧のPDFを（勤務予定表のPDFがあればそれと合わせて）チェックし、結果を文字で表示します。"

# To a file: the UTF-8 bytes, as before there was any console handling.
wine "$miora" --help >"$artifacts/miora-help.txt" 2>"$artifacts/miora-help.err"
if [ "$(tr -d '\r' <"$artifacts/miora-help.txt")" = "$usage" ]; then
  pass "miora.exe --help into a file: UTF-8 bytes"
else
  fail "miora.exe --help into a file: $(head -c 200 "$artifacts/miora-help.txt" | od -c | head -n 3)"
fi

# On a console of code page 932. The console's font is IPAGothic from this
# machine, as a Japanese Windows has a Japanese console font of its own.
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v import >/dev/null; then
  echo "note: console check skipped: Xvfb, xdotool or ImageMagick missing"
  exit "$((failures > 0))"
fi
wine reg add 'HKCU\Console' /v FaceName /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
wineserver -w

# shellcheck source=display.sh
. "$(dirname "$0")/display.sh"
start_display 231 299 1024x600x24 "$artifacts/console-xvfb.log"

# cmd runs in a console window of its own: it sets code page 932, miora
# prints its usage, console_text reads back what the console shows, and
# "pause" keeps the window open for the picture.
winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r'; }
miora_win="$(winpath "$miora")"
console_text_win="$(winpath "$dir/tests/fixtures/console_text.exe")"
shown="$WINEPREFIX/drive_c/console-shown.txt"
rm -f "$shown"
# Wine's desktop process, started by the commands above without a display,
# would keep any window from opening: a fresh start on the display instead.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
# Wine hands cmd its command line with any quotes escaped, which cmd then
# does not take off: the paths go unquoted (build folders have no spaces).
DISPLAY="$display" wine wineconsole cmd /c \
  "chcp 932 & $miora_win --help & $console_text_win C:\\console-shown.txt & pause" >"$artifacts/console.log" 2>&1 &
console=$!
for _ in $(seq 120); do
  [ -s "$shown" ] && break
  sleep 0.5
done
sleep 2
shot="$artifacts/console-cp932.png"
DISPLAY="$display" import -window root "$shot" 2>/dev/null
cp "$shown" "$artifacts/console-shown.txt" 2>/dev/null
if [ -s "$shot" ]; then
  pass "console photographed: $shot"
else
  fail "no picture of the console (see $artifacts/console.log)"
fi
if grep -q 'code page: 932' "$shown" 2>/dev/null && grep -qxF "$usage_line" "$shown"; then
  pass "miora.exe --help on a code page 932 console shows its Japanese usage"
else
  fail "the console does not show the usage: $(head -c 400 "$shown" 2>/dev/null)"
fi
kill "$console" 2>/dev/null
wineserver -k 2>/dev/null
wait "$console" 2>/dev/null
exit "$((failures > 0))"
