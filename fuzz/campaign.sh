#!/usr/bin/env bash
# A fuzzing campaign: every target for a set number of runs, corpora kept in
# a scratch folder so a later campaign goes on from them, one summary line
# per target: runs, runs per second, wall seconds, coverage (cov, ft) and
# the number of findings. Build the targets first (scripts/fuzz-smoke.sh
# does, or see the README).
# Usage: fuzz/campaign.sh [options] [TARGET...]   (default: every target)
#   -b DIR   fuzz build folder (default build-fuzz)
#   -w DIR   scratch folder for corpora, findings and logs
#            (default fuzz-campaign beside the build folder)
#   -n RUNS  runs per target (default 1000000)
#   -p RUNS  runs per PDF target (default 200000)
#   -f JOBS  run the PDF targets with -fork=JOBS (default 2; 0 for one process)
#   -t SECS  stop each target after this many seconds even short of its runs
#            (default 0: no limit)
# Exit status 1 when any target left a finding.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
# shellcheck source=fuzz/targets.sh
source fuzz/targets.sh
build=build-fuzz work="" runs=1000000 pdf_runs=200000 fork=2 seconds=0
while getopts "b:w:n:p:f:t:" opt; do
  case "$opt" in
    b) build="$OPTARG" ;;
    w) work="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    p) pdf_runs="$OPTARG" ;;
    f) fork="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${FUZZ_TARGETS[@]}")
work="${work:-$(dirname "$build")/fuzz-campaign}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
mkdir -p "$work/tmp" "$work/logs"
[ -d "$work/seeds" ] || bash fuzz/make-seeds.sh "$work/seeds" "$build" >/dev/null
export TMPDIR="$work/tmp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

summary="$work/summary.txt"
printf '%-14s %10s %9s %8s %8s %8s %s\n' target runs exec/s seconds cov ft findings | tee -a "$summary"
found=0
for t in "${targets[@]}"; do
  exe="$build/fuzz/${t}_fuzz"
  [ -x "$exe" ] || { echo "campaign: no $exe; build the fuzz targets first" >&2; exit 2; }
  n="$runs" extra=()
  if fuzz_is_pdf "$t"; then
    n="$pdf_runs"
    # With -fork the runs are shared among the jobs; -ignore_crashes keeps
    # the jobs going after a finding, which is saved all the same.
    [ "$fork" -gt 0 ] && extra=(-fork="$fork" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  d="$(fuzz_dict "$t")"
  [ -n "$d" ] && extra+=(-dict="$root/fuzz/$d")
  mkdir -p "$work/corpus/$t" "$work/findings/$t"
  log="$work/logs/$t.log"
  start=$SECONDS
  "$exe" -runs="$n" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "${extra[@]}" \
    -artifact_prefix="$work/findings/$t/" "$work/corpus/$t" "$work/seeds/$t" >"$log" 2>&1 || true
  secs=$((SECONDS - start))
  # The last status line of the log carries the run count and the coverage
  # ("#N" and "cov: C ft: F" in both forms; the -fork parent writes "exec/s R"
  # where a single process writes "exec/s: R").
  last=$(grep -E '#[0-9]+.*cov: [0-9]+' "$log" | tail -n 1 || true)
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$done_runs" ] || done_runs=$(printf '%s' "$last" | sed -n 's/^#\([0-9]*\).*/\1/p')
  cov=$(printf '%s' "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s' "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  # libFuzzer's own rate leaves out start-up and seed loading.
  rate=$(printf '%s' "$last" | sed -n 's/.*exec\/s:\{0,1\} \([0-9]*\).*/\1/p')
  [ -n "$rate" ] || rate=$(( ${done_runs:-0} / (secs > 0 ? secs : 1) ))
  findings=$(find "$work/findings/$t" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  [ "$findings" -gt 0 ] && found=1
  printf '%-14s %10s %9s %8s %8s %8s %s\n' "$t" "${done_runs:-?}" "$rate" "$secs" "${cov:-?}" "${ft:-?}" "$findings" \
    | tee -a "$summary"
done
echo "campaign: corpora in $work/corpus, findings in $work/findings, logs in $work/logs"
exit "$found"
