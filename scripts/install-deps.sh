#!/usr/bin/env bash
# Installs every Debian package that building, running and testing sorune
# needs, and the npm package of the browser test.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libicu-dev nlohmann-json3-dev \
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev \
  libharfbuzz-dev libfreetype-dev zlib1g-dev \
  libzip-dev libexpat1-dev \
  libcairo2-dev fontconfig fonts-ipafont-gothic
# The message box on Linux is a zenity dialog; its test runs it on a virtual
# X display (Xvfb), closes it with xdotool and photographs it with
# ImageMagick.
$SUDO apt-get install -y --no-install-recommends zenity xvfb xauth xdotool imagemagick
# The morning reminder's end-to-end test starts the watcher at a set time
# with faketime (libfaketime preloaded).
$SUDO apt-get install -y --no-install-recommends faketime
# The fuzz targets (scripts/fuzz-smoke.sh) build with clang; clang only
# recommends the libFuzzer and sanitizer runtimes, so they are named.
$SUDO apt-get install -y --no-install-recommends clang libclang-rt-14-dev
# The browser test of the result pages (tests/browser): headless Chromium
# driven from node; the emoji font makes its screenshots readable. A node
# that brings its own npm (as NodeSource's does) is kept: Debian's npm
# package conflicts with it.
browser_pkgs="chromium fonts-noto-color-emoji"
command -v node >/dev/null || browser_pkgs="$browser_pkgs nodejs"
command -v npm >/dev/null || browser_pkgs="$browser_pkgs npm"
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $browser_pkgs
# The browser test's one npm package, from its lock file, so that running the
# tests needs no network.
(cd tests/browser && npm ci --no-audit --no-fund)
