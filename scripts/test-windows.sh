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
#      open (with the manifest's common controls 6) and closed with the
#      Return key; then the package folder in Wine's Explorer, photographed
#      for sorune.exe's icon;
#   4. the resources of every packaged program, read back from the files:
#      version (the project's), Japanese description, manifest, and
#      sorune.exe's icon in six sizes;
#   5. the installer: installed with msiexec into
#      AppData\Local\Programs\sorune, the installed program run, replaced
#      by a newer package (made here from the same files), uninstalled;
#      the data folder survives both.
# Wine has no PowerShell, so no shortcut can be made: the script checks that
# setup goes on without them and says so.
#
#   scripts/test-windows.sh [BUILD_DIR]          (default: build-win)
#
# SORUNE_WIN_TEST_TIMEOUT bounds each test program (seconds, default 600).
# SORUNE_WIN_ARTIFACTS names a folder for the screenshots and the logs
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
# A fresh prefix lacks the class of .exe files that Windows has, without
# which Explorer shows no program's own icon.
wine reg add 'HKCR\.exe' /ve /f /d exefile >/dev/null 2>&1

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

# A list dragged onto a program arrives as its one argument:
#   drag_onto EXE FILE OUTPUT
# runs EXE with FILE's Windows path and waits for a result page to be
# opened; sets status (EXE's exit code), pages_before and pages_after.
drag_onto() {
  pages_before=$(grep -c 'ミオラ結果_' "$opened" 2>/dev/null)
  wine "$1" "$(wine winepath -w "$2" 2>/dev/null | tr -d '\r')" >"$3" 2>&1
  status=$?
  # The page opens in a process of its own (here the recorder), which may
  # still be starting when sorune has ended: ending Wine at once would lose it.
  for _ in $(seq 60); do
    [ "$(grep -c 'ミオラ結果_' "$opened" 2>/dev/null)" -gt "$pages_before" ] && break
    sleep 0.5
  done
  wineserver -k 2>/dev/null
  pages_after=$(grep -c 'ミオラ結果_' "$opened" 2>/dev/null)
}

# Checked where it lies, its page opened, the file itself not moved.
mkdir -p "$profile_unix/Documents"
dragged="$profile_unix/Documents/持ってきた一覧.csv"
cp "$repo/tests/import/data/ハクモクレン予約帳_予約一覧.csv" "$dragged"
drag_onto "$sorune" "$dragged" "$artifacts/dragged.out"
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
  # shellcheck source=windows/display.sh
  . "$repo/scripts/windows/display.sh"
  start_display 161 230 1024x768x24 "$artifacts/xvfb.log"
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
  window="$(window_named sorune)"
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
  wineserver -w 2>/dev/null
  # sorune.exe's icon as Explorer shows it (Wine's Explorer has only the
  # details view: the 16-pixel size). A folder on drive C:, as the install
  # folder is.
  shown="$WINEPREFIX/drive_c/sorune-icon"
  mkdir -p "$shown" && cp "$dir/package/sorune/sorune.exe" "$dir/package/sorune/miora.exe" "$shown/"
  DISPLAY="$display" wine explorer 'C:\sorune-icon' >/dev/null 2>&1 &
  explorer=$!
  window="$(window_named sorune-icon)"
  if [ -n "$window" ]; then
    sleep 3
    DISPLAY="$display" import -window root "$artifacts/explorer-icon.png"
    pass "Explorer showed the folder with sorune.exe (screenshot: $artifacts/explorer-icon.png)"
  else
    fail "Wine's Explorer did not open on $display"
  fi
  kill "$explorer" 2>/dev/null
  wineserver -k 2>/dev/null
  wait "$explorer" 2>/dev/null
else
  echo "note: message box test skipped: Xvfb, xdotool or ImageMagick missing (scripts/install-windows-deps.sh)"
fi

# ---- 4. The executables' resources --------------------------------------------

# Read back from the packaged files with icoutils' wrestool, independently
# of the tools that wrote them. The version is the project's
# (project(sorune VERSION ...), kept in the CMake cache).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
# The strings of a version resource (VS_VERSIONINFO) as KEY=VALUE lines,
# and "fixed=a.b.c.d" from its fixed part.
version_strings() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
def walk(off, end):
    while off + 6 <= end:
        length, value_len, kind = struct.unpack_from("<HHH", data, off)
        if length < 6:
            return
        key_end = off + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[off + 6:key_end].decode("utf-16le")
        value = (key_end + 2 + 3) & ~3
        if kind == 1:
            size = value_len * 2
            if key not in ("StringFileInfo", "VarFileInfo") and len(key) != 8:
                print(f"{key}={data[value:value + size].decode('utf-16le').rstrip(chr(0))}")
        else:
            size = value_len
            if key == "VS_VERSION_INFO" and size >= 16 and struct.unpack_from("<I", data, value)[0] == 0xFEEF04BD:
                ms, ls = struct.unpack_from("<II", data, value + 8)
                print(f"fixed={ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}")
        walk((value + size + 3) & ~3, off + length)
        off = (off + length + 3) & ~3
walk(0, len(data))
PY
}
if command -v wrestool >/dev/null && command -v icotool >/dev/null; then
  res="$scratch/resources"
  mkdir -p "$res"
  descriptions=()
  for name in sorune miora parse_vantoza parse_shift sorune_import report_html; do
    exe="$dir/package/sorune/$name.exe"
    if [ ! -f "$exe" ]; then fail "$name.exe is not in the package"; continue; fi
    problems=()
    [ "$(wrestool -l --type=16 "$exe" 2>/dev/null | wc -l)" -eq 1 ] || problems+=("not one version resource")
    wrestool -x --raw --type=16 "$exe" >"$res/$name.version" 2>/dev/null
    version_strings "$res/$name.version" >"$res/$name.strings"
    field() { sed -n "s/^$1=//p" "$res/$name.strings"; }
    [ "$(field FileVersion)" = "$version" ] || problems+=("FileVersion '$(field FileVersion)'")
    [ "$(field ProductVersion)" = "$version" ] || problems+=("ProductVersion '$(field ProductVersion)'")
    [ "$(field fixed)" = "$version.0" ] || problems+=("fixed version '$(field fixed)'")
    [ "$(field ProductName)" = sorune ] || problems+=("ProductName '$(field ProductName)'")
    [ "$(field OriginalFilename)" = "$name.exe" ] || problems+=("OriginalFilename '$(field OriginalFilename)'")
    [ -n "$(field LegalCopyright)" ] || problems+=("no LegalCopyright")
    description="$(field FileDescription)"
    # A description of its own, in Japanese.
    if ! LC_ALL=C grep -q $'[\x80-\xff]' <<<"$description"; then problems+=("FileDescription '$description'"); fi
    descriptions+=("$description")
    # Exactly one manifest, id 1, and one that parses: a broken manifest
    # stops Windows from starting the program at all.
    [ "$(wrestool -l --type=24 "$exe" 2>/dev/null | grep -c -- '--name=1 ')" -eq 1 ] &&
      [ "$(wrestool -l --type=24 "$exe" 2>/dev/null | wc -l)" -eq 1 ] || problems+=("not exactly one manifest with id 1")
    manifest="$res/$name.manifest"
    wrestool -x --raw --type=24 "$exe" >"$manifest" 2>/dev/null
    python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$manifest" 2>/dev/null ||
      problems+=("the manifest is not well-formed XML")
    tr -d '\n' <"$manifest" >"$manifest.line"
    for want in '<activeCodePage[^>]*>UTF-8</activeCodePage>' '<longPathAware[^>]*>true</longPathAware>' \
      '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' '<dpiAware [^>]*>true/pm</dpiAware>' \
      'name="Microsoft.Windows.Common-Controls" *version="6\.0\.0\.0"' 'level="asInvoker"' \
      'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"'; do
      grep -Eq "$want" "$manifest.line" || problems+=("manifest lacks $want")
    done
    if [ "$name" = sorune ]; then
      wrestool -x --type=14 "$exe" >"$res/sorune.ico" 2>/dev/null
      sizes="$(icotool -l "$res/sorune.ico" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\1 .*/\1/p' | sort -n | tr '\n' ' ')"
      [ "$sizes" = "16 24 32 48 64 256 " ] || problems+=("icon sizes '$sizes'")
    elif [ "$(wrestool -l --type=14 "$exe" 2>/dev/null | wc -l)" -ne 0 ]; then
      problems+=("an icon of its own")
    fi
    if [ "${#problems[@]}" -eq 0 ]; then
      pass "$name.exe: version $version, 「$description」, manifest (UTF-8, long paths, PerMonitorV2, common controls 6, asInvoker)$([ "$name" = sorune ] && echo ", icon of 16-256 px")"
    else
      fail "$name.exe resources: $(IFS=';'; echo "${problems[*]}")"
    fi
  done
  distinct="$(printf '%s\n' "${descriptions[@]}" | sort -u | wc -l)"
  [ "$distinct" -eq 6 ] && pass "six programs, six descriptions" || fail "$distinct distinct descriptions for six programs"
else
  fail "wrestool and icotool are missing (icoutils: scripts/install-windows-deps.sh)"
fi

# ---- 5. The installer -----------------------------------------------------------

msi="$repo/dist/sorune-$version-x64.msi"
installed="$profile_unix/AppData/Local/Programs/sorune"
start_menu="$profile_unix/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
startup="$start_menu/StartUp"
mkdir -p "$desktop"
# The Windows Installer's entries for sorune: "DisplayVersion" of each
# Apps & features entry named sorune (Wine keeps a per-user product's in
# HKLM, Windows in the user's part of the registry: both are asked).
arp_versions() {
  for hive in HKCU HKLM; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null | tr -d '\r' |
      awk '/^HKEY/ {name = ""; v = ""} /DisplayName/ {name = $3} /DisplayVersion/ {v = $3} /^$/ {if (name == "sorune") print v; name = ""}
           END {if (name == "sorune") print v}'
  done | sort | tr '\n' ' '
}
if [ ! -f "$msi" ]; then
  fail "no installer package $msi (scripts/build-windows.sh makes it)"
elif ! command -v wixl >/dev/null; then
  fail "wixl is missing (scripts/install-windows-deps.sh)"
else
  wineserver -k 2>/dev/null
  # What the data folder holds before: it must come through unchanged.
  marker="$data/インストーラ確認.txt"
  echo "残っているか確認します" >"$marker"
  (cd "$data" && find . -type f -exec md5sum {} + | sort -k 2) >"$scratch/data-before.txt"
  msi_win="$(wine winepath -w "$msi" 2>/dev/null | tr -d '\r')"
  wine msiexec /i "$msi_win" /qn /l*v 'C:\install.log' >/dev/null 2>&1
  status=$?
  cp "$WINEPREFIX/drive_c/install.log" "$artifacts/msi-install.log" 2>/dev/null
  [ "$status" -eq 0 ] && pass "msiexec /i installed the package for the user (/qn, exit 0)" || fail "msiexec /i ended with $status"
  # Every file of the package, byte for byte, under its own (Japanese) name.
  missing=0 differ=0
  while IFS= read -r -d '' rel; do
    if [ ! -f "$installed/$rel" ]; then missing=$((missing + 1)); echo "    missing: $rel"
    elif ! cmp -s "$dir/package/sorune/$rel" "$installed/$rel"; then differ=$((differ + 1)); echo "    differs: $rel"; fi
  done < <(cd "$dir/package/sorune" && find . -type f -printf '%P\0')
  count="$(cd "$dir/package/sorune" && find . -type f | wc -l)"
  extra="$(cd "$installed" 2>/dev/null && find . -type f | wc -l)"
  if [ "$missing" -eq 0 ] && [ "$differ" -eq 0 ] && [ "$extra" -eq "$count" ]; then
    pass "all $count files of the package in AppData\\Local\\Programs\\sorune, e.g. ソルネちゃん/web/ソルネちゃん_ver5.jpg"
  else
    fail "installed files: $missing missing, $differ different, $extra installed for $count packaged"
  fi
  if [ -f "$start_menu/rovuzu.lnk" ] &&
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); sys.exit(0 if "sorune.exe".encode("utf-16le") in d or b"sorune.exe" in d else 1)' "$start_menu/rovuzu.lnk"; then
    pass "Start menu entry rovuzu.lnk to sorune.exe"
  else
    fail "no Start menu entry rovuzu.lnk naming sorune.exe"
  fi
  [ "$(arp_versions)" = "$version " ] && pass "Apps & features: sorune $version" || fail "Apps & features entries: '$(arp_versions)'"
  # The installed program finds its bundle beside it: setup copies a
  # missing page from there.
  rm -f "$data/ようこそ.html"
  wine "$installed/sorune.exe" --setup >"$artifacts/installed-setup.out" 2>&1
  status=$?
  if [ "$status" -eq 0 ] && cmp -s "$installed/ようこそ.html" "$data/ようこそ.html"; then
    pass "the installed sorune.exe --setup ran (exit 0) and copied ようこそ.html from the install folder"
  else
    fail "the installed sorune.exe --setup: exit $status, ようこそ.html $([ -f "$data/ようこそ.html" ] && echo differs || echo missing)"
  fi
  wineserver -k 2>/dev/null
  # The installed program checks the sample list dragged onto it.
  mkdir -p "$profile_unix/Documents"
  sample="$profile_unix/Documents/予約一覧_サンプル.pdf"
  cp "$repo/resources/sample/予約一覧_サンプル.pdf" "$sample"
  drag_onto "$installed/sorune.exe" "$sample" "$artifacts/installed-check.out"
  if [ "$status" -eq 0 ] && [ "$pages_after" -eq $((pages_before + 1)) ] &&
    grep -q '実行完了: .*予約一覧_サンプル.pdf（562件、元の場所のまま）' "$log"; then
    pass "the installed sorune.exe checked the sample list (562 appointments) and opened its page"
  else
    fail "the installed sorune.exe on the sample list: exit $status; $(head -c 300 "$artifacts/installed-check.out")"
  fi
  # What the installed program added (its page, log lines) is the clinic's
  # data from here on: the upgrade and the removal must keep it too.
  (cd "$data" && find . -type f -exec md5sum {} + | sort -k 2) >"$scratch/data-before.txt"

  # A newer version over it: the same files in a package one patch
  # version up.
  IFS=. read -r major minor patch <<<"$version"
  next="$major.$minor.$((patch + 1))"
  next_msi="$scratch/sorune-$next-x64.msi"
  if python3 "$repo/scripts/windows/make_msi.py" "$dir/package/sorune" "$next" "$dir/shell/sorune.ico" "$next_msi" \
    >"$artifacts/msi-next.out" 2>&1; then
    wine msiexec /i "$(wine winepath -w "$next_msi" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "the $next package installed over $version (exit 0)" || fail "the $next package: msiexec ended with $status"
    [ "$(arp_versions)" = "$next " ] && pass "after the upgrade only sorune $next is installed" ||
      fail "after the upgrade, Apps & features entries: '$(arp_versions)'"
    [ -f "$installed/sorune.exe" ] && [ -f "$installed/取り込み設定/ハクモクレン予約帳.json" ] &&
      pass "the program is in place after the upgrade" || fail "files missing after the upgrade"
    (cd "$data" && find . -type f -exec md5sum {} + | sort -k 2) >"$scratch/data-after.txt"
    if diff -q "$scratch/data-before.txt" "$scratch/data-after.txt" >/dev/null; then
      pass "the data folder came through the upgrade unchanged ($(wc -l <"$scratch/data-before.txt") files)"
    else
      fail "the data folder changed in the upgrade: $(diff "$scratch/data-before.txt" "$scratch/data-after.txt" | head -c 300)"
    fi
    wineserver -k 2>/dev/null

    # Uninstalling, with the two shortcuts sorune's setup would have made
    # (Wine has no PowerShell to make them: copies of the Start menu's).
    cp "$start_menu/rovuzu.lnk" "$desktop/rovuzu.lnk"
    mkdir -p "$startup" && cp "$start_menu/rovuzu.lnk" "$startup/sorune見張り.lnk"
    wine msiexec /x "$(wine winepath -w "$next_msi" 2>/dev/null | tr -d '\r')" /qn >/dev/null 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "msiexec /x ended with 0" || fail "msiexec /x ended with $status"
    [ ! -e "$installed" ] && pass "the install folder is gone" || fail "left in the install folder: $(cd "$installed" && find . | head -c 300)"
    left=()
    for link in "$start_menu/rovuzu.lnk" "$desktop/rovuzu.lnk" "$startup/sorune見張り.lnk"; do
      [ -e "$link" ] && left+=("${link#"$profile_unix"/}")
    done
    [ "${#left[@]}" -eq 0 ] && pass "the Start menu entry and setup's desktop and log-in shortcuts are gone" ||
      fail "shortcuts left: ${left[*]}"
    [ -z "$(arp_versions)" ] && pass "no Apps & features entry left" || fail "Apps & features entries left: '$(arp_versions)'"
    (cd "$data" && find . -type f -exec md5sum {} + | sort -k 2) >"$scratch/data-after.txt"
    if diff -q "$scratch/data-before.txt" "$scratch/data-after.txt" >/dev/null; then
      pass "the data folder is kept, unchanged, after the uninstall"
    else
      fail "the data folder changed in the uninstall: $(diff "$scratch/data-before.txt" "$scratch/data-after.txt" | head -c 300)"
    fi
  else
    fail "no $next package: $(tail -c 300 "$artifacts/msi-next.out")"
  fi
  wineserver -k 2>/dev/null
fi

echo
echo "Windows build under Wine: $total_passed unit tests passed, $total_failed failed, $total_skipped skipped;" \
  "$failures failure(s) in all. Logs: $artifacts"
[ "$failures" -eq 0 ]
