#!/usr/bin/env bash
# Fresh machine to first result page: installs the Debian packages, builds
# sorune and shows the program at work on the sample clinic in resources/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
# sorune itself on the sample clinic, in a scratch home folder: setup, the
# clinic's list dropped in, the check, and the path of the result page.
bash scripts/demo.sh build
