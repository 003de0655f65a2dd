#!/usr/bin/env bash
# Installs the Debian packages that the Windows build needs on top of
# scripts/install-deps.sh: the mingw-w64 cross compiler, the tools and font
# packages the dependency build uses (MuPDF compiles its fonts in), Wine to
# run the Windows programs and tests, a virtual display for the message
# box test, ImageMagick for sorune.exe's icon, wixl and msitools for the
# installer package, and icoutils to read the executables' resources back. Enables Debian's source lists, from which
# scripts/build-windows-deps.sh fetches the libraries' sources.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A deb-src twin of every deb822 source list that has none.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  if grep -q '^Types:.*deb-src' "$list"; then continue; fi
  src="${list%.sources}-src.sources"
  [ -e "$src" ] && continue
  sed 's/^Types: deb$/Types: deb-src/' "$list" | $SUDO tee "$src" >/dev/null
done

$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  cmake make pkg-config python3 dpkg-dev patch xxd zip \
  afdko-bin fonts-urw-base35 fonts-droid-fallback \
  wine wine64 xvfb xauth xdotool imagemagick wixl msitools icoutils
