#!/usr/bin/env bash
# Cross-builds sorune for 64-bit Windows with mingw-w64 — sorune.exe, the
# single-file commands and the test programs — and packs the program for
# the clinics twice: the installer dist/sorune-VERSION-x64.msi (per user, no
# administrator rights; scripts/windows/make_msi.py) and the portable
# dist/sorune-windows-x64.zip.
#
#   scripts/build-windows.sh [BUILD_DIR]        (default: build-win)
#
# Needs the libraries of scripts/build-windows-deps.sh in SORUNE_WIN_PREFIX
# (default ~/.cache/sorune-win). Every executable is static: no MinGW DLL
# has to lie beside it, which the script checks.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
dir="${1:-build-win}"
prefix="${SORUNE_WIN_PREFIX:-$HOME/.cache/sorune-win}"
for lib in mupdf icu libzip expat json googletest; do
  if [ ! -f "$prefix/stamps/$lib" ]; then
    echo "The Windows libraries are missing from $prefix: run scripts/build-windows-deps.sh first." >&2
    exit 1
  fi
done

started=$SECONDS
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DSORUNE_WIN_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
  -DSORUNE_WERROR=ON -DSORUNE_TESTS=ON -DSORUNE_BENCH=OFF "${@:2}"
cmake --build "$dir" -j"${SORUNE_WIN_JOBS:-2}"
echo "built in $((SECONDS - started)) s"

# What each program needs from Windows itself: only system DLLs, and the
# subsystem it was meant for (sorune.exe opens no console window).
objdump=x86_64-w64-mingw32-objdump
status=0
while IFS= read -r -d '' exe; do
  dlls="$($objdump -p "$exe" | awk '/DLL Name:/ {print $3}')"
  if grep -Eiq '^lib(stdc\+\+|gcc_s|winpthread)|^(libicu|libmupdf|libzip|libexpat)' <<<"$dlls"; then
    echo "$exe needs DLLs that are not part of Windows:" $dlls >&2
    status=1
  fi
done < <(find "$dir" -name '*.exe' -not -path '*/CMakeFiles/*' -print0)
subsystem() { $objdump -p "$1" | awk '/^Subsystem/ {print $2}'; }
[ "$(subsystem "$dir/shell/sorune.exe")" = 00000002 ] || { echo "sorune.exe is not a GUI program" >&2; status=1; }
[ "$(subsystem "$dir/shell/miora.exe")" = 00000003 ] || { echo "miora.exe is not a console program" >&2; status=1; }
[ "$status" -eq 0 ] || exit "$status"

# The package: one folder "sorune" holding the program, the commands and the
# shipped files laid out as the bundle folder (the executable's folder).
stage="$dir/package"
rm -rf "$stage"
cmake --install "$dir" --prefix "$stage/sorune" >/dev/null
mkdir -p dist
rm -f dist/sorune-windows-x64.zip
(cd "$stage" && python3 - "$repo/dist/sorune-windows-x64.zip" <<'PY'
import os, sys, zipfile
# Python marks the non-ASCII names as UTF-8, which Explorer reads.
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for root, dirs, files in os.walk("sorune"):
        dirs.sort()
        for name in sorted(files):
            z.write(os.path.join(root, name))
PY
)

# The installer, from the same stage; the version is the project's.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
rm -f dist/sorune-*-x64.msi
python3 scripts/windows/make_msi.py "$stage/sorune" "$version" "$dir/shell/sorune.ico" "dist/sorune-$version-x64.msi"
ls -l "$dir/shell/sorune.exe" dist/sorune-windows-x64.zip "dist/sorune-$version-x64.msi"
