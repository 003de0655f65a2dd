# The fuzz targets and their dictionaries, sourced by fuzz/campaign.sh and
# scripts/fuzz-smoke.sh. Executables are FUZZ_BUILD_DIR/fuzz/<target>_fuzz.
# shellcheck shell=bash
FUZZ_TARGETS=(vantoza_pdf shift_pdf pdf_page pdf_geometry csv_import grid_import xlsx xls settings import_config watch_state)
# Targets that go through MuPDF: a run costs milliseconds, not microseconds.
FUZZ_PDF_TARGETS=(vantoza_pdf shift_pdf pdf_page)

# The dictionary of a target (a path below fuzz/), or nothing.
fuzz_dict() {
  case "$1" in
    vantoza_pdf|shift_pdf|pdf_page) echo pdf.dict ;;
    xlsx) echo xml.dict ;;
    xls) echo biff.dict ;;
    settings|import_config|watch_state) echo json.dict ;;
    csv_import|grid_import) echo csv.dict ;;
  esac
}

fuzz_is_pdf() {
  local t
  for t in "${FUZZ_PDF_TARGETS[@]}"; do [ "$t" = "$1" ] && return 0; done
  return 1
}
