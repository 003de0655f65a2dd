#!/usr/bin/env bash
# The fuzzing smoke round: builds the fuzz targets with clang into their own
# build folder, runs every target once over each of its seeds, then fuzzes
# all targets for about a minute in all. Exits non-zero on any finding
# (crash, leak, sanitizer report, foreign exception, timeout, memory blow-up).
# Usage: scripts/fuzz-smoke.sh [BUILD_DIR] [SECONDS_PER_TARGET]
#   defaults: build-fuzz, 6 seconds. Findings and the logs stay in
#   BUILD_DIR/smoke/.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="${1:-build-fuzz}"
seconds="${2:-6}"
# shellcheck source=fuzz/targets.sh
source fuzz/targets.sh

started=$SECONDS
# Tests on in this folder only for the fixture tool that draws seed PDFs.
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DSORUNE_FUZZ=ON -DSORUNE_TESTS=ON -DSORUNE_BENCH=OFF -DSORUNE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets make_sample_pdfs
built=$SECONDS

smoke="$build/smoke"
rm -rf "$smoke"
mkdir -p "$smoke/findings" "$smoke/logs" "$smoke/corpus" "$smoke/tmp"
bash fuzz/make-seeds.sh "$smoke/seeds" "$build"
export TMPDIR="$root/$smoke/tmp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

limits=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$root/$smoke/findings/")
failed=()
for t in "${FUZZ_TARGETS[@]}"; do
  exe="$build/fuzz/${t}_fuzz"
  dict=()
  d="$(fuzz_dict "$t")"
  [ -n "$d" ] && dict=(-dict="fuzz/$d")
  mkdir -p "$smoke/corpus/$t"
  # Each seed once, then fuzzing into a scratch corpus that starts from the
  # seeds (the seed folder itself is never written).
  if ! "$exe" "${limits[@]}" "${dict[@]}" -runs=0 "$smoke/seeds/$t" >"$smoke/logs/$t-seeds.log" 2>&1 ||
     ! "$exe" "${limits[@]}" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=1 \
         "$smoke/corpus/$t" "$smoke/seeds/$t" >"$smoke/logs/$t-fuzz.log" 2>&1; then
    failed+=("$t")
    echo "fuzz-smoke: $t FAILED; log:"
    tail -n 40 "$smoke/logs/$t-seeds.log" "$smoke/logs/$t-fuzz.log" 2>/dev/null || true
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$smoke/logs/$t-fuzz.log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$smoke/logs/$t-fuzz.log" | tail -n 1)
  printf 'fuzz-smoke: %-14s ok  %s runs, %s\n' "$t" "${runs:-?}" "${cov:-no coverage line}"
done
echo "fuzz-smoke: build $((built - started)) s, runs $((SECONDS - built)) s"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz-smoke: findings in: ${failed[*]} (inputs in $smoke/findings)"
  exit 1
fi
