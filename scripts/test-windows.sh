#!/usr/bin/env bash
# Runs the Windows build (scripts/build-windows.sh) under Wine, in a scratch
# Wine prefix and a scratch home folder, so nothing of yours is touched:
#   1. every cross-built test program;
#   2. sorune.exe end to end in a fresh user profile: --setup makes the data
#      folder and the drop folder "sorune_取込"; a CSV and a PDF saved into
#      the drop folder while "sorune.exe --watch" runs become result pages
#      and move into "済み"; a desktop that only exists as
#      OneDrive\デスクトップ is found; files are written with CR LF; a file
#      another program holds open (read sharing, or none) waits with no copy
#      and no page but one notice, and is checked once when free;
#   3. the message box on a virtual X display (Xvfb), photographed while
#      open and closed with the Return key.
# Wine has no PowerShell, so no shortcut can be made: the script checks that
# setup goes on without them and says so.
#
#   scripts/test-windows.sh [BUILD_DIR]          (default: build-win)
#
# SORUNE_WIN_TEST_TIMEOUT bounds each test program (seconds, default 600).
# SORUNE_WIN_ARTIFACTS names a folder for the screenshot and the logs
# (default BUILD_DIR/wine-artifacts). Exit status 0 when everything passed.
set -uo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
dir="$(cd "${1:-build-win}" && pwd)" || { echo "no build folder; run scripts/build-windows.sh" >&2; exit 1; }
artifacts="${SORUNE_WIN_ARTIFACTS:-$dir/wine-artifacts}"
mkdir -p "$artifacts"
artifacts="$(cd "$artifacts" && pwd)"

for tool in wine wineserver; do
  command -v "$tool" >/dev/null || { echo "$tool not found: scripts/install-windows-deps.sh installs it" >&2; exit 1; }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/sorune-wine.XXXXXX")"
xvfb_pid=""
cleanup() {
  WINEPREFIX="$scratch/wine" wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# Wine in the scratch folder: its own prefix and home (Wine links the
# profile's Desktop to $HOME), no Gecko or Mono installer prompts, no debug
# chatter, no display unless a step asks for one.
export WINEPREFIX="$scratch/wine" HOME="$scratch/home" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY SORUNE_HOME SORUNE_BUNDLE_DIR
mkdir -p "$HOME"
started=$SECONDS
wine wineboot -i >"$artifacts/wineboot.log" 2>&1
# A fresh prefix has no Japanese font: the dialogs' fonts are replaced by
# IPAGothic from this machine (scripts/install-deps.sh installs it), as a
# Japanese Windows has one of its own.
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
done
wineserver -w
echo "Wine prefix ready in $((SECONDS - started)) s ($(wine --version))"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Opening a page goes through the shell's association for .html; here it
# is the recorder, which appends the path to the file SORUNE_TEST_OPENED
# names (the watcher's tests set it, and so does the run below).
recorder="$(wine winepath -w "$dir/tests/fixtures/record_open.exe" 2>/dev/null | tr -d '\r')"
wine reg add 'HKCR\htmlfile\shell\open\command' /ve /f /d "\"$recorder\" \"%1\"" >/dev/null 2>&1
wine reg add 'HKCR\.html' /ve /f /d htmlfile >/dev/null 2>&1

# ---- 1. The test programs ---------------------------------------------------

total_passed=0 total_failed=0 total_skipped=0
while IFS= read -r exe; do
  name="$(basename "$exe" .exe)"
  log="$artifacts/$name.log"
  t0=$SECONDS
  (cd "$(dirname "$exe")" && timeout "${SORUNE_WIN_TEST_TIMEOUT:-600}" wine "$exe" --gtest_color=no >"$log" 2>&1)
  status=$?
  passed="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)"
  failed="$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)"
  skipped="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log" | tail -n 1)"
  total_passed=$((total_passed + ${passed:-0}))
  total_failed=$((total_failed + ${failed:-0}))
  total_skipped=$((total_skipped + ${skipped:-0}))
  printf '%-16s %4s passed %3s failed %3s skipped  (%d s, exit %d)\n' \
    "$name" "${passed:-0}" "${failed:-0}" "${skipped:-0}" $((SECONDS - t0)) "$status"
  if [ "$status" -ne 0 ] || [ -z "$passed" ]; then
    fail "$name (see $log)"
    grep '^\[  FAILED  \]' "$log" | sed 's/^/    /' | sort -u
  fi
done < <(find "$dir/tests" -maxdepth 1 -name '*_tests.exe' | sort)
echo "test programs: $total_passed passed, $total_failed failed, $total_skipped skipped"

# ---- 2. sorune.exe end to end ------------------------------------------------

sorune="$dir/package/sorune/sorune.exe"
[ -f "$sorune" ] || sorune="$dir/shell/sorune.exe"
profile="$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')"
profile_unix="$(wine winepath -u "$profile" 2>/dev/null | tr -d '\r')"
# A real desktop folder in the profile instead of Wine's link to $HOME.
rm -f "$profile_unix/Desktop" && mkdir -p "$profile_unix/Desktop"
desktop="$profile_unix/Desktop"
data="$profile_unix/sorune"
inbox="$desktop/sorune_取込"
opened="$WINEPREFIX/drive_c/opened.txt"
export SORUNE_TEST_OPENED='C:\opened.txt'
# Quick passes, and a loopback port of its own for the watcher. A page
# is named by the second its file was taken up, and a file waits for its
# settling test right before it is taken: a second or more keeps the two
# files' pages apart, as the 2 s of a real run do.
export SORUNE_TEST_POLL_MS=300 SORUNE_TEST_SETTLE_MS=1100 SORUNE_TEST_GUARD_PORT=53991

wine "$sorune" --setup >"$artifacts/setup.out" 2>&1
status=$?
[ "$status" -eq 0 ] && pass "sorune.exe --setup ended with 0" || fail "sorune.exe --setup ended with $status"
for made in "$data/医院設定.json" "$data/取り込み設定" "$inbox" "$inbox/済み" \
  "$inbox/このフォルダについて.txt" "$data/ようこそ.html"; do
  [ -e "$made" ] && pass "setup made ${made#"$profile_unix"/}" || fail "setup did not make ${made#"$profile_unix"/}"
done
# No display: the summary notice went to standard output, listing what was
# made; without PowerShell neither shortcut could be.
if grep -q '医院設定.json' "$artifacts/setup.out" && grep -q 'soruneの準備ができました' "$artifacts/setup.out"; then
  pass "the summary notice (no display: on standard output) lists what was made"
else
  fail "no summary notice: $(head -c 300 "$artifacts/setup.out")"
fi
# Wine brings at most a stub of PowerShell, which saves no shortcut.
if [ -e "$desktop/rovuzu.lnk" ]; then
  pass "desktop shortcut made"
else
  echo "note: Wine's PowerShell cannot save shortcuts, so none is made (checked: none listed as made)"
  grep -q '自動起動の登録\|rovuzu' "$artifacts/setup.out" && fail "a shortcut was listed as made"
fi
if head -c 3 "$data/医院設定.json" | grep -q $'\xEF\xBB\xBF'; then fail "医院設定.json has a byte-order mark"; fi
if grep -q $'[^\r]$' <(head -n -1 "$data/医院設定.json"); then
  fail "医院設定.json has lines without CR LF"
else
  pass "医院設定.json: no byte-order mark, CR LF line ends"
fi

# The watcher, with a CSV and a PDF saved into the drop folder while it runs
# and the month's shift schedule on the desktop.
cp "$repo/resources/sample/勤務予定表_サンプル.pdf" "$desktop/"
wine "$sorune" --watch >"$artifacts/watch.out" 2>&1 &
watcher=$!
sleep 3
cp "$repo/tests/import/data/ハクモクレン予約帳_予約一覧.csv" "$inbox/"
cp "$repo/resources/sample/予約一覧_サンプル.pdf" "$inbox/"
for _ in $(seq 120); do
  [ "$(find "$inbox/済み" -type f | wc -l)" -ge 2 ] && break
  sleep 1
done
# A second watcher ends at once, with 0: the lock in the data folder stops
# it, whatever port it is given.
SORUNE_TEST_GUARD_PORT=53992 timeout 60 wine "$sorune" --watch >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] && pass "a second watcher ended at once with 0" || fail "a second watcher ended with $status"
kill "$watcher" 2>/dev/null
wineserver -k 2>/dev/null
wait "$watcher" 2>/dev/null
log="$data/watch_log.txt"
cp "$log" "$artifacts/watch_log.txt" 2>/dev/null
ls "$inbox/済み" >"$artifacts/done.txt" 2>/dev/null
for name in ハクモクレン予約帳_予約一覧.csv 予約一覧_サンプル.pdf; do
  if ls "$inbox/済み" | grep -Eq "^[0-9]{8}_[0-9]{6}_$name\$"; then
    pass "$name moved into 済み under its stamped name"
  else
    fail "$name not in 済み (済み: $(ls "$inbox/済み" | tr '\n' ' '); drop folder: $(ls "$inbox" | tr '\n' ' '))"
  fi
done
grep -q '実行完了: ハクモクレン予約帳_予約一覧.csv（5件）→ ミオラ結果_' "$log" &&
  pass "the CSV's 5 appointments were checked" || fail "no completion line for the CSV in the log"
grep -q '実行完了: 予約一覧_サンプル.pdf（562件）→ ミオラ結果_' "$log" &&
  pass "the PDF's 562 appointments were checked" || fail "no completion line for the PDF in the log"
pages=$(find "$data" -maxdepth 1 -name 'ミオラ結果_*.html' | wc -l)
[ "$pages" -ge 2 ] && pass "$pages result pages written" || fail "$pages result pages written, 2 expected"
page="$(find "$data" -maxdepth 1 -name 'ミオラ結果_*.html' | sort | head -n 1)"
if [ -n "$page" ] && head -c 3 "$page" | grep -q $'\xEF\xBB\xBF' && grep -q $'\r$' "$page"; then
  pass "result page with byte-order mark and CR LF"
else
  fail "result page without byte-order mark or CR LF"
fi
grep -q '勤務予定表_サンプル.pdf' "$page" && pass "the shift schedule on the desktop was read" ||
  fail "the result page does not name the shift schedule"
if grep -q $'[^\r]$' "$log"; then fail "watch_log.txt has lines without CR LF"; else pass "watch_log.txt ends its lines with CR LF"; fi
if [ "$(grep -c 'ミオラ結果_.*\.html$' "$opened" 2>/dev/null)" -ge 2 ]; then
  pass "the result pages were opened through the shell ($(grep -c 'ミオラ結果_' "$opened") opened)"
else
  fail "the result pages were not opened through the shell association: $(head -c 300 "$opened" 2>/dev/null)"
fi

# Files another program holds open, as Excel holds an export it shows: once
# with read sharing (Excel's way) and once exclusively. While held, a file
# stays in the drop folder with no copy in 済み or エラー and no page but, a
# moment later, the one notice naming it; once free it is checked once.
hold="$(wine winepath -w "$dir/tests/fixtures/hold_open.exe" 2>/dev/null | tr -d '\r')"
SORUNE_TEST_HELD_MS=2000 wine "$sorune" --watch >"$artifacts/watch-held.out" 2>&1 &
watcher=$!
sleep 3
for mode in read none; do
  name="開いたまま_$mode.csv"
  flag="$WINEPREFIX/drive_c/free_$mode"
  rm -f "$flag"
  cp "$repo/tests/import/data/ハクモクレン予約帳_予約一覧.csv" "$inbox/$name"
  wine "$hold" "$(wine winepath -w "$inbox/$name" 2>/dev/null | tr -d '\r')" "$mode" "C:\\free_$mode" &
  holder=$!
  sleep 8
  held_copies=$(find "$inbox/済み" "$inbox/エラー" -name "*_$name" 2>/dev/null | wc -l)
  held_lines=$(grep -c "閉じられるまで待ちます: $name" "$log")
  notices=$(grep -c '開いたままのファイル.html' "$opened" 2>/dev/null)
  if [ -f "$inbox/$name" ] && [ "$held_copies" -eq 0 ] && ! grep -q "実行.*$name" "$log"; then
    pass "held ($mode sharing): left in the drop folder, no copy, no check"
  else
    fail "held ($mode sharing): copies $held_copies, in the drop folder: $([ -f "$inbox/$name" ] && echo yes || echo no)"
  fi
  [ "$held_lines" -eq 1 ] && pass "held ($mode sharing): one log line" || fail "held ($mode sharing): $held_lines log lines"
  if [ "$mode" = read ]; then want_notices=1; else want_notices=2; fi
  [ "$notices" -eq "$want_notices" ] && pass "held ($mode sharing): one notice page naming it" ||
    fail "held ($mode sharing): $notices notice pages opened in all, $want_notices expected"
  grep -q "$name" "$data/開いたままのファイル.html" 2>/dev/null || fail "the notice page does not name $name"
  touch "$flag"
  wait "$holder"
  for _ in $(seq 60); do
    [ "$(find "$inbox/済み" -name "*_$name" | wc -l)" -ge 1 ] && break
    sleep 1
  done
  sleep 2
  checks=$(grep -c "実行完了: $name" "$log")
  filed=$(find "$inbox/済み" "$inbox/エラー" -name "*_$name" 2>/dev/null | wc -l)
  if [ "$checks" -eq 1 ] && [ "$filed" -eq 1 ] && [ ! -e "$inbox/$name" ]; then
    pass "held ($mode sharing): checked once when free, filed into 済み"
  else
    fail "held ($mode sharing): $checks checks, $filed filed copies after it was freed"
  fi
done
kill "$watcher" 2>/dev/null
wineserver -k 2>/dev/null
wait "$watcher" 2>/dev/null
cp "$log" "$artifacts/watch_log-held.txt" 2>/dev/null

# A list dragged onto sorune.exe arrives as its one argument: checked where
# it lies, its page opened, the file itself not moved.
mkdir -p "$profile_unix/Documents"
dragged="$profile_unix/Documents/持ってきた一覧.csv"
cp "$repo/tests/import/data/ハクモクレン予約帳_予約一覧.csv" "$dragged"
pages_before=$(grep -c 'ミオラ結果_' "$opened" 2>/dev/null)
wine "$sorune" "$(wine winepath -w "$dragged" 2>/dev/null | tr -d '\r')" >"$artifacts/dragged.out" 2>&1
status=$?
wineserver -k 2>/dev/null
pages_after=$(grep -c 'ミオラ結果_' "$opened" 2>/dev/null)
if [ "$status" -eq 0 ] && [ "$pages_after" -eq $((pages_before + 1)) ] && [ -f "$dragged" ] &&
  grep -q '実行完了: .*持ってきた一覧.csv（5件、元の場所のまま）' "$log"; then
  pass "a list dragged onto sorune.exe: its page opened, the file left where it was"
else
  fail "dragged list: exit $status, pages opened $pages_before -> $pages_after, still there: $([ -f "$dragged" ] && echo yes || echo no); $(head -c 300 "$artifacts/dragged.out")"
fi

# A desktop that exists only as OneDrive\デスクトップ (the shell's own
# desktop folder is gone): the drop folder is made there.
rm -rf "$desktop"
mkdir -p "$profile_unix/OneDrive/デスクトップ"
wine "$sorune" --setup >"$artifacts/setup-onedrive.out" 2>&1
if [ -d "$profile_unix/OneDrive/デスクトップ/sorune_取込/済み" ]; then
  pass "with only OneDrive\\デスクトップ, the drop folder is made there"
else
  fail "no drop folder in OneDrive\\デスクトップ: $(find "$profile_unix" -maxdepth 3 -name 'sorune_取込')"
fi
wineserver -k 2>/dev/null
bash "$repo/scripts/windows/console-check.sh" "$dir" "$artifacts" || fail "the commands' Japanese text on a console (lines above)"

# ---- 3. The message box on a virtual display ---------------------------------

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v import >/dev/null; then
  display=""
  for n in $(seq 161 230); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
  done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$artifacts/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
  # The no-file notice: the drop folder is empty now, so the manual check
  # (no argument, nothing left to set up) shows it.
  mkdir -p "$desktop" && rm -rf "$profile_unix/OneDrive"
  wine "$sorune" --setup >/dev/null 2>&1
  rm -f "$inbox"/*.* 2>/dev/null
  # Setup started Wine's desktop process without a display, and a running
  # watcher keeps it alive: no window could open. A fresh start on the
  # display instead.
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  DISPLAY="$display" wine "$sorune" >"$artifacts/notice.out" 2>&1 &
  notice=$!
  window=""
  for _ in $(seq 120); do
    window="$(DISPLAY="$display" xdotool search --name '^sorune$' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -n "$window" ]; then
    sleep 1
    DISPLAY="$display" import -window root "$artifacts/message-box.png"
    pass "the no-file notice showed as a box titled sorune (screenshot: $artifacts/message-box.png)"
    if kill -0 "$notice" 2>/dev/null; then pass "sorune waits while the box is open"; else fail "sorune did not wait for the box"; fi
    DISPLAY="$display" xdotool windowactivate --sync "$window" key Return 2>/dev/null ||
      DISPLAY="$display" xdotool key --window "$window" Return
    for _ in $(seq 40); do kill -0 "$notice" 2>/dev/null || break; sleep 0.5; done
    if kill -0 "$notice" 2>/dev/null; then
      fail "sorune still runs after the box was closed"
      kill "$notice"
    else
      wait "$notice"
      status=$?
      [ "$status" -eq 0 ] && pass "closed with Return; sorune ended with 0" || fail "sorune ended with $status"
    fi
  else
    fail "no box titled sorune appeared on $display"
    kill "$notice" 2>/dev/null
  fi
  wineserver -k 2>/dev/null
else
  echo "note: message box test skipped: Xvfb, xdotool or ImageMagick missing (scripts/install-windows-deps.sh)"
fi

echo
echo "Windows build under Wine: $total_passed unit tests passed, $total_failed failed, $total_skipped skipped;" \
  "$failures failure(s) in all. Logs: $artifacts"
[ "$failures" -eq 0 ]
