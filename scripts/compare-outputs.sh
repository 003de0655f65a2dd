#!/usr/bin/env bash
# Runs the single-file commands of two build trees over the same inputs and
# reports every difference in what they print, write and return. Used to show
# that a change of the code's inner shape leaves every output byte-identical.
#
#   scripts/compare-outputs.sh OLD_BUILD NEW_BUILD
#
# Commands: miora, parse_vantoza, parse_shift, sorune_import, report_html,
# each found by name anywhere under the build folder (the folder holding a
# command moved between layouts). Inputs:
#   - the sample clinic (resources/sample, its own settings, as scripts/setup.sh
#     runs it), and the PDFs drawn from tests/fixtures/sample_clinic;
#   - the test data: tests/*/data (CSV, xlsx, xls), tests/browser/fixtures
#     (records and schedule as JSON, a clinic's settings, a failure text);
#   - any further folders named in SORUNE_COMPARE_EXTRA (space-separated),
#     whose PDF, CSV, xlsx and xls files are added to the lists.
# SORUNE_COMPARE_KEEP=1 keeps the scratch folder with both trees' outputs.
# Each list runs under three clinics: the built-in defaults, the sample
# clinic's settings and the browser test's settings.
#
# Compared per run: standard output, standard error, exit status and every
# file written. The result page shows the time it was made ("🕐 YYYY-MM-DD
# HH:MM" in its header chips); that one time is masked before comparing, so
# two runs a minute apart still compare equal.
#
# Exit status 0 when every output agrees, 1 when any differs (the runs that
# differ are listed, then counted by kind: output of a successful run changed,
# a run that now fails, a failure message reworded), 2 for wrong use.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 OLD_BUILD NEW_BUILD" >&2
  exit 2
fi
repo="$(cd "$(dirname "$0")/.." && pwd)"
old_build="$(cd "$1" && pwd)" || exit 2
new_build="$(cd "$2" && pwd)" || exit 2

find_command() {  # build_dir name -> path of the executable, or nothing
  find "$1" -type f -name "$2" -perm -u+x -not -path '*/CMakeFiles/*' 2>/dev/null | sort | head -n 1
}

commands=(miora parse_vantoza parse_shift sorune_import report_html)
declare -A old_cmd new_cmd
for c in "${commands[@]}"; do
  old_cmd[$c]="$(find_command "$old_build" "$c")"
  new_cmd[$c]="$(find_command "$new_build" "$c")"
  if [ -z "${old_cmd[$c]}" ] || [ -z "${new_cmd[$c]}" ]; then
    echo "command $c not found in both build folders" >&2
    exit 2
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/sorune-compare.XXXXXX")"
if [ -n "${SORUNE_COMPARE_KEEP:-}" ]; then
  echo "outputs kept in $work" >&2
else
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/inputs" "$work/old" "$work/new"

# The same shipped files for both trees: pictures and import configurations.
export SORUNE_BUNDLE_DIR="$repo/resources"

# Clinics: each is a home folder whose data folder "sorune" holds the settings.
mkdir -p "$work/home/defaults" "$work/home/sample/sorune" "$work/home/browser/sorune"
cp "$repo/resources/sample/sorune/医院設定.json" "$work/home/sample/sorune/"
cp "$repo/tests/browser/fixtures/settings.json" "$work/home/browser/sorune/医院設定.json"
homes=(defaults sample browser)
# Each clinic has the shipped import configurations in its data folder, as
# setup leaves them (the CSV and Excel lists are read through them).
for h in "${homes[@]}"; do
  mkdir -p "$work/home/$h/sorune/取り込み設定"
  cp "$repo/resources/取り込み設定/"*.json "$work/home/$h/sorune/取り込み設定/"
done

# The sample clinic's PDFs as the fixture tool draws them today.
drawer="$(find_command "$new_build" make_sample_pdfs)"
[ -n "$drawer" ] || drawer="$(find_command "$old_build" make_sample_pdfs)"
pdfs=("$repo/resources/sample/予約一覧_サンプル.pdf" "$repo/resources/sample/勤務予定表_サンプル.pdf")
shift_pdfs=("$repo/resources/sample/勤務予定表_サンプル.pdf")
if [ -n "$drawer" ]; then
  fixtures="$repo/tests/fixtures/sample_clinic"
  "$drawer" list "$fixtures/予約一覧_サンプル.json" "$work/inputs/drawn_予約一覧.pdf" &&
    pdfs+=("$work/inputs/drawn_予約一覧.pdf")
  "$drawer" shift "$fixtures/勤務予定表_サンプル.json" "$work/inputs/drawn_勤務予定表.pdf" &&
    pdfs+=("$work/inputs/drawn_勤務予定表.pdf") && shift_pdfs+=("$work/inputs/drawn_勤務予定表.pdf")
else
  echo "note: make_sample_pdfs not built; the drawn fixture PDFs are left out" >&2
fi

tables=()  # CSV and workbook exports
while IFS= read -r -d '' f; do tables+=("$f"); done < <(
  find "$repo"/tests/*/data -type f \( -iname '*.csv' -o -iname '*.xlsx' -o -iname '*.xls' \) -print0 | sort -z)
for dir in ${SORUNE_COMPARE_EXTRA:-}; do
  while IFS= read -r -d '' f; do pdfs+=("$f"); done < <(find "$dir" -type f -iname '*.pdf' -print0 | sort -z)
  while IFS= read -r -d '' f; do tables+=("$f"); done < <(
    find "$dir" -type f \( -iname '*.csv' -o -iname '*.xlsx' -o -iname '*.xls' \) -print0 | sort -z)
done
configs=()
while IFS= read -r -d '' f; do configs+=("$f"); done < <(find "$repo/resources/取り込み設定" -name '*.json' -print0 | sort -z)
browser="$repo/tests/browser/fixtures"

# run CASE HOME COMMAND ARGS...: runs the command of both trees; an argument
# @OUT names the file the command writes (the same path for both).
n_runs=0
run() {
  local id="$1" home="$2" cmd="$3"
  shift 3
  local side build_cmd out="$work/run/out"
  for side in old new; do
    rm -rf "$work/run" && mkdir -p "$work/run"
    if [ "$side" = old ]; then build_cmd="${old_cmd[$cmd]}"; else build_cmd="${new_cmd[$cmd]}"; fi
    local args=() a
    for a in "$@"; do [ "$a" = @OUT ] && args+=("$out") || args+=("$a"); done
    local dest="$work/$side/$id"
    mkdir -p "$dest"
    (cd "$work/run" && SORUNE_HOME="$work/home/$home" "$build_cmd" "${args[@]}" \
      >"$dest/stdout" 2>"$dest/stderr"; echo $? >"$dest/status")
    if [ -e "$out" ]; then
      sed -E 's/🕐 [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}/🕐 (time masked)/' "$out" >"$dest/written"
    fi
  done
  n_runs=$((n_runs + 1))
}

key() { basename "$1" | tr ' ' '_'; }  # a case name part

for p in "${pdfs[@]}"; do
  k="$(key "$p")_$n_runs"
  run "parse_vantoza/$k" defaults parse_vantoza "$p" @OUT
  run "parse_shift/$k" defaults parse_shift "$p"
done
for t in "${tables[@]}"; do
  for c in "${configs[@]}"; do
    run "sorune_import/$(key "$t")_$(key "$c")_$n_runs" defaults sorune_import "$t" "$c"
  done
done
lists=("${pdfs[@]}" "${tables[@]}" "$browser/records.json")
shifts=("${shift_pdfs[@]}" "$browser/shift.json")
for h in "${homes[@]}"; do
  for p in "${pdfs[@]}"; do
    run "miora/$h/$(key "$p")_$n_runs" "$h" miora "$p"
    for s in "${shift_pdfs[@]}"; do run "miora/$h/$(key "$p")+$(key "$s")_$n_runs" "$h" miora "$p" "$s"; done
  done
  for l in "${lists[@]}"; do
    run "report_html/$h/$(key "$l")_$n_runs" "$h" report_html "$l" @OUT
    for s in "${shifts[@]}"; do
      run "report_html/$h/$(key "$l")+$(key "$s")_$n_runs" "$h" report_html "$l" "$s" @OUT
    done
  done
  run "report_html/$h/error_page_$n_runs" "$h" report_html --error "a&b<1>.csv" "$browser/detail.txt" @OUT "$work/エラー"
done

export LC_ALL=C.UTF-8  # file names in Japanese, shown as they are
cd "$work" || exit 2
if diff -rq old new >diff.txt; then
  echo "identical: $n_runs runs of ${#commands[@]} commands (old $old_build, new $new_build)"
  exit 0
fi
# The runs sorted by what changed: a run that succeeds in both trees must give
# the same output and written file; failures may be reworded or new on purpose
# (the summary says how many of each, the list below names them).
same() { cmp -s "$1" "$2" 2>/dev/null || { [ ! -e "$1" ] && [ ! -e "$2" ]; }; }
declare -A classes
while IFS= read -r -d '' status; do
  id="${status#old/}"; id="${id%/status}"
  o="$(cat "old/$id/status")"; n="$(cat "new/$id/status")"
  if [ "$o" = 0 ] && [ "$n" = 0 ]; then
    if same "old/$id/stdout" "new/$id/stdout" && same "old/$id/written" "new/$id/written"; then
      c="succeeds in both, output identical"
    else
      c="succeeds in both, OUTPUT DIFFERS"; echo "output differs: $id"
    fi
  elif [ "$o" = 0 ]; then
    c="succeeded before, fails now"; echo "fails now: $id: $(head -c 300 "new/$id/stderr")"
  elif [ "$o" = "$n" ] && same "old/$id/stdout" "new/$id/stdout" && same "old/$id/written" "new/$id/written"; then
    if same "old/$id/stderr" "new/$id/stderr"; then c="fails in both, identical"; else c="fails in both, message reworded"; fi
  else
    c="exit status $o -> $n"; echo "exit status $o -> $n: $id"
  fi
  classes[$c]=$(( ${classes[$c]:-0} + 1 ))
done < <(find old -name status -print0 | sort -z)
echo "--- $n_runs runs (old $old_build, new $new_build):"
for c in "${!classes[@]}"; do printf '%6d  %s\n' "${classes[$c]}" "$c"; done | sort -k2
exit 1
