#!/usr/bin/env bash
# Configures and builds sorune into a build folder (default: build).
# Usage: scripts/build.sh [BUILD_DIR] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
cmake -S . -B "$dir" -DSORUNE_WERROR=ON "$@"
cmake --build "$dir" -j"$(nproc)"
