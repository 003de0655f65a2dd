#!/usr/bin/env bash
# Gathers the seed corpus of every fuzz target into OUT_DIR/<target>/: the
# committed seeds in fuzz/seeds, the test data and shipped samples, and the
# real-world files of the shared corpus when it is there.
# Usage: fuzz/make-seeds.sh OUT_DIR [FUZZ_BUILD_DIR]
#   FUZZ_BUILD_DIR (default build-fuzz) provides xlsx_parts, which adds the
#   parts form of every .xlsx seed, and make_sample_pdfs when the build has
#   the tests, which draws the test layouts' PDFs.
#   SORUNE_CORPUS_DIR names the shared corpus (default ../shared/corpus).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: make-seeds.sh OUT_DIR [FUZZ_BUILD_DIR]}"
build="${2:-$root/build-fuzz}"
corpus="${SORUNE_CORPUS_DIR:-$root/../shared/corpus}"
[ -d "$corpus" ] && corpus="$(cd "$corpus" && pwd)"
seeds="$root/fuzz/seeds"

# shellcheck source=fuzz/targets.sh
source "$root/fuzz/targets.sh"
targets=("${FUZZ_TARGETS[@]}")
rm -rf "$out"
for t in "${targets[@]}"; do mkdir -p "$out/$t"; done

# A seed's name: its path below the tree or the corpus, flattened (corpus
# files share names across folders).
seed_name() {
  local rel="${1#"$root"/}"
  case "$1" in "$corpus"/*) rel="corpus/${1#"$corpus"/}" ;; esac
  printf '%s' "$rel" | tr '/ ' '__'
}
# Copies a file into the seed folders of the targets named after it.
add() {
  local file="$1"; shift
  [ -f "$file" ] || return 0
  local name
  name="$(seed_name "$file")"
  for t in "$@"; do cp "$file" "$out/$t/$name"; done
}
# The same with a first byte in front: csv_import's choice of configuration.
add_prefixed() {
  local byte="$1" file="$2"
  [ -f "$file" ] || return 0
  { printf "\\$(printf '%03o' "$byte")"; cat "$file"; } > "$out/csv_import/$byte-$(seed_name "$file")"
}

pdf_targets=("${FUZZ_PDF_TARGETS[@]}")
for f in "$seeds"/pdf/*.pdf "$root"/resources/sample/*.pdf; do add "$f" "${pdf_targets[@]}"; done
for f in "$seeds"/pdf_geometry/*; do add "$f" pdf_geometry; done
for t in csv_import grid_import settings import_config watch_state; do
  for f in "$seeds/$t"/*; do add "$f" "$t"; done
done
# Configurations: 0 and 1 are the shipped cp932 ones, 2 UTF-8, 3 UTF-16.
for f in "$root"/tests/import/data/*.csv; do add_prefixed 0 "$f"; add "$f" grid_import; done
for f in "$root"/tests/import/data/*.xls; do add "$f" xls; done
for f in "$root"/tests/import/data/*.xlsx; do add "$f" xlsx; done
for f in "$root"/resources/sample/sorune/医院設定.json "$root"/tests/browser/fixtures/settings.json; do add "$f" settings; done
for f in "$root"/resources/取り込み設定/*.json; do add "$f" import_config; done

if [ -d "$corpus" ]; then
  while IFS= read -r -d '' f; do add "$f" "${pdf_targets[@]}"; done < <(find "$corpus/pdf" -name '*.pdf' -print0 2>/dev/null)
  while IFS= read -r -d '' f; do add "$f" xls; done < <(find "$corpus/xls" -type f -print0 2>/dev/null)
  while IFS= read -r -d '' f; do add "$f" xlsx; done < <(find "$corpus/xlsx" -type f -print0 2>/dev/null)
  while IFS= read -r -d '' f; do add_prefixed 2 "$f"; add "$f" grid_import; done \
    < <(find "$corpus/csv" -type f ! -name '*.json' -print0 2>/dev/null)
  while IFS= read -r -d '' f; do add_prefixed 0 "$f"; done < <(find "$corpus/japanese_text" -name '*.txt' -print0 2>/dev/null)
else
  echo "make-seeds: no shared corpus at $corpus; using the tree's seeds only" >&2
fi

if [ -x "$build/fuzz/xlsx_parts" ]; then
  for f in "$out"/xlsx/*; do
    "$build/fuzz/xlsx_parts" "$f" > "$f.parts" 2>/dev/null || rm -f "$f.parts"
  done
fi
if [ -x "$build/tests/fixtures/make_sample_pdfs" ]; then
  "$build/tests/fixtures/make_sample_pdfs" list "$seeds/drawn/list.json" "$out/vantoza_pdf/drawn-list.pdf"
  "$build/tests/fixtures/make_sample_pdfs" shift "$seeds/drawn/shift.json" "$out/shift_pdf/drawn-shift.pdf"
  cp "$out/vantoza_pdf/drawn-list.pdf" "$out/shift_pdf/drawn-shift.pdf" "$out/pdf_page/"
fi
for t in "${targets[@]}"; do printf '%s %s\n' "$t" "$(find "$out/$t" -type f | wc -l)"; done
