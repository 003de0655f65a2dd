#!/usr/bin/env bash
# Fresh machine to first report: installs the Debian packages, builds sorune
# and runs the check command on the sample clinic shipped in resources/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
# The sample clinic: a fortnight's appointment list and its month's shift
# schedule, checked with the clinic's own settings (resources/sample/sorune
# serves as its data folder, so nothing is written to the real home folder).
SORUNE_HOME=resources/sample build/shell/miora \
  resources/sample/予約一覧_サンプル.pdf resources/sample/勤務予定表_サンプル.pdf
