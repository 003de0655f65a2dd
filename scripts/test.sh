#!/usr/bin/env bash
# Builds sorune and runs the whole test suite with CTest.
# Usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
# Tests on whatever an earlier configure of the folder said.
scripts/build.sh "$dir" -DSORUNE_TESTS=ON "$@"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"
