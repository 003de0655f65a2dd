#!/usr/bin/env bash
# Runs every case of hostile_input_bench, each in a process of its own under
# /usr/bin/time -v, and prints one line per case: the time of one read, the
# process's peak memory (maximum resident set size, building the file
# included) and what the reader made of the file. The first line is the
# peak memory of the process running no case.
# Usage: bench/hostile_inputs.sh [BUILD_DIR] [FILTER_REGEX]
# A case still running after HOSTILE_TIMEOUT seconds (default 300) is stopped.
set -euo pipefail
dir="${1:-build}"
filter="${2:-.}"
bench="$dir/bench/hostile_input_bench"
[[ -x "$bench" ]] || { echo "not built: $bench (configure with -DSORUNE_BENCH=ON)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 2; }

printf '%-46s %10s %9s  %s\n' case "ms/read" "peak MB" outcome
/usr/bin/time -v "$bench" --benchmark_filter='^$' >/dev/null 2>"${TMPDIR:-/tmp}/hostile_baseline.$$" || true
printf '%-46s %10s %9s\n' "(no case)" - \
  "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "${TMPDIR:-/tmp}/hostile_baseline.$$" | awk '{ printf "%.0f", $1 / 1024 }')"
rm -f "${TMPDIR:-/tmp}/hostile_baseline.$$"
"$bench" --benchmark_list_tests=true --benchmark_filter="$filter" | while read -r name; do
  log=$(mktemp)
  # One iteration is enough: the point is bounds, not precision.
  /usr/bin/time -v timeout "${HOSTILE_TIMEOUT:-300}" "$bench" --benchmark_filter="^${name}\$" --benchmark_min_time=0 \
    --benchmark_format=json >"$log.json" 2>"$log" || true
  ms=$(sed -n 's/^ *"real_time": \([0-9.e+-]*\),$/\1/p' "$log.json" | head -1 | awk '{ printf "%.1f", $1 }')
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log" | awk '{ printf "%.0f", $1 / 1024 }')
  label=$(sed -n 's/^ *"label": "\(.*\)",\{0,1\}$/\1/p' "$log.json" | head -1)
  status=$(sed -n 's/.*Command terminated by signal \([0-9]*\).*/killed by signal \1/p
                    s/.*Exit status: 124$/stopped after '"${HOSTILE_TIMEOUT:-300}"' s/p' "$log")
  printf '%-46s %10s %9s  %s\n' "$name" "${ms:--}" "$rss" "${status:-$label}"
  rm -f "$log" "$log.json"
done
