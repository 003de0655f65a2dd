#!/usr/bin/env bash
# Times report_html and the manual check of sorune (the processing of one
# dropped file, as the watcher does it) on the exports of make_bench_exports:
# a realistic four-month export (as CSV and as a 300-page PDF), three past
# what a clinic can have, and three at the limits of what sorune accepts (see
# bench/make_bench_exports_main.cc). One line per run: seconds, peak memory
# (maximum resident set size), the size of the page written and what came of
# it (a result page, or the reason the file was refused). With a second
# build folder, its commands run too, for a before/after table.
#
#   bench/oversized_exports.sh [BUILD_DIR] [OTHER_BUILD_DIR]
#
# Every run has an address-space cap (BENCH_MEM_CAP_MB, default 8192) and a
# time limit (BENCH_TIMEOUT seconds, default 600), so that a build without
# bounds cannot take the machine down; a run stopped by either says so.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-build}" && pwd)"
other="${2:+$(cd "$2" && pwd)}"
cap_mb="${BENCH_MEM_CAP_MB:-8192}"
limit="${BENCH_TIMEOUT:-600}"
[[ -x "$build/bench/make_bench_exports" ]] || { echo "not built: $build/bench/make_bench_exports" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/sorune-oversized.XXXXXX")"
trap 'rm -rf "$work"' EXIT
"$build/bench/make_bench_exports" "$work/exports"
mkdir -p "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"  # pages are written, never opened
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH" SORUNE_BUNDLE_DIR="$repo/resources"
unset DISPLAY WAYLAND_DISPLAY

# A scratch home with the sample clinic's settings and only the configuration
# the exports are written for.
new_home() {
  rm -rf "$1" && mkdir -p "$1/Desktop" "$1/sorune/取り込み設定"
  cp "$repo/resources/sample/sorune/医院設定.json" "$1/sorune/"
  cp "$repo/resources/取り込み設定/ハクモクレン予約帳.json" "$1/sorune/取り込み設定/"
}

# measure LOG COMMAND...: runs the command capped, with /usr/bin/time -v.
measure() {
  local log="$1"
  shift
  /usr/bin/time -v -o "$log" prlimit --as=$((cap_mb * 1024 * 1024)) timeout "$limit" "$@" \
    >"$work/stdout" 2>"$work/stderr" || true
}
seconds() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }'; }
peak_mb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1" | awk '{ printf "%.0f", $1 / 1024 }'; }
stopped() { sed -n 's/.*Exit status: 124$/stopped after '"$limit"' s/p; s/.*Command terminated by signal \([0-9]*\).*/killed by signal \1/p' "$1"; }
size_mb() { if [[ -f "$1" ]]; then stat -c %s "$1" | awk '{ printf "%.2f", $1 / 1048576 }'; else echo -; fi; }
# The first 100 characters of a text on one line (sed counts characters in a UTF-8 locale).
brief() { tr '\n' ' ' | LC_ALL=C.UTF-8 sed -E 's/^(.{0,100}).*/\1/'; }

printf '%-7s %-19s %-11s %8s %8s %8s  %s\n' build case command seconds "peak MB" "page MB" outcome
for tree in "$build" ${other:+"$other"}; do
  label=$([[ "$tree" == "$build" ]] && echo this || echo other)
  for input in four_months.csv list_300_pages.pdf conflict_1mb.csv conflict_130k.xlsx plain_200mb.csv \
    rows_at_limit.csv crowded_days.csv repeated_staff.csv; do
    home="$work/home"
    new_home "$home"
    page="$work/page.html"
    rm -f "$page"
    SORUNE_HOME="$home" measure "$work/time" "$tree/shell/report_html" "$work/exports/$input" "$page"
    outcome="$(stopped "$work/time")"
    [[ -n "$outcome" ]] || outcome="$(if [[ -s "$work/stderr" ]]; then sed 's@.* / @@' "$work/stderr" | brief; else echo "result page"; fi)"
    printf '%-7s %-19s %-11s %8s %8s %8s  %s\n' "$label" "$input" report_html "$(seconds "$work/time")" \
      "$(peak_mb "$work/time")" "$(size_mb "$page")" "$outcome"

    # The manual check: setup first, then the file in the drop folder.
    new_home "$home"
    SORUNE_HOME="$home" "$tree/shell/sorune" --setup >/dev/null 2>&1
    cp "$work/exports/$input" "$home/Desktop/sorune_取込/"
    SORUNE_HOME="$home" measure "$work/time" "$tree/shell/sorune"
    written="$(ls -t "$home/sorune/"*.html 2>/dev/null | grep -E 'ミオラ結果_|読み取れませんでした_' | head -n 1 || true)"
    outcome="$(stopped "$work/time")"
    if [[ -z "$outcome" ]]; then
      case "$written" in
        *ミオラ結果_*) outcome="result page" ;;
        *読み取れませんでした_*) outcome="error page: $(grep -E '^[A-Za-z_:]+: ' "$home/sorune/watch_log.txt" | tail -n 1 | brief)" ;;
        *) outcome="no page" ;;
      esac
    fi
    printf '%-7s %-19s %-11s %8s %8s %8s  %s\n' "$label" "$input" "sorune" "$(seconds "$work/time")" \
      "$(peak_mb "$work/time")" "$(size_mb "$written")" "$outcome"
  done
done
