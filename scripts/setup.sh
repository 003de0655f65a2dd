#!/usr/bin/env bash
# Fresh machine to first report: installs the Debian packages, builds sorune
# and runs the check command on the sample clinic shipped in resources/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
