#!/usr/bin/env bash
# Cross-builds the libraries sorune links on Windows, from Debian's own
# sources, as static libraries for x86_64-w64-mingw32, into a prefix outside
# the source tree:
#
#   scripts/build-windows-deps.sh [LIBRARY...]      (default: all of them)
#
#   SORUNE_WIN_PREFIX   the prefix (default ~/.cache/sorune-win): include/,
#                       lib/, lib/pkgconfig/, stamps/ and the downloaded
#                       sources in src/
#   SORUNE_WIN_JOBS     parallel jobs (default 2)
#
# Idempotent: each library leaves a stamp naming its Debian source version
# and a hash of how it was built (its build function, the compiler, the
# toolchain file and the stamps of the libraries it builds on). A library
# whose stamp matches is not built again. Needs the packages of
# scripts/install-windows-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
PREFIX="${SORUNE_WIN_PREFIX:-$HOME/.cache/sorune-win}"
JOBS="${SORUNE_WIN_JOBS:-2}"
HOST=x86_64-w64-mingw32
TOOLCHAIN="$repo/cmake/mingw-w64-x86_64.cmake"
export SORUNE_WIN_PREFIX="$PREFIX"
export PKG_CONFIG_LIBDIR="$PREFIX/lib/pkgconfig" PKG_CONFIG_PATH=""
mkdir -p "$PREFIX"/{include,lib/pkgconfig,stamps,src,build}

CC="$(command -v $HOST-gcc-posix || command -v $HOST-gcc)"
CXX="$(command -v $HOST-g++-posix || command -v $HOST-g++)"
compiler_id="$("$CXX" --version | head -n 1)"

log() { printf '[%(%H:%M:%S)T] %s\n' -1 "$*"; }

# ---- Fetching Debian sources ----------------------------------------------

# The versions of a source package apt knows, newest first.
source_versions() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -u |
    while read -r v; do printf '%s\n' "$v"; done |
    sort -r -V
}

# fetch PACKAGE VERSION -> unpacked tree (Debian's patches applied) in
# $PREFIX/src/PACKAGE-VERSION; false when that version cannot be downloaded.
fetch() {
  local pkg="$1" ver="$2" dir="$PREFIX/src/$1-${2//:/_}"
  if [ -f "$dir/.unpacked" ]; then echo "$dir/tree"; return 0; fi
  rm -rf "$dir" && mkdir -p "$dir"
  if (cd "$dir" && apt-get source --download-only "$pkg=$ver" >fetch.log 2>&1); then
    (cd "$dir" && dpkg-source --no-check -x ./*.dsc tree >unpack.log 2>&1)
  elif [ -n "${ORIG_ONLY_OK:-}" ] && compgen -G "$dir/*.orig.tar.*" >/dev/null && [ -z "$(compgen -G "$dir/*.debian.tar.*")$(compgen -G "$dir/*.diff.gz")" ]; then
    # Some mirrors lack a package's Debian part. For a library only the
    # tests use, the upstream tarball apt fetched (checked against the
    # .dsc) serves.
    echo "note: $pkg $ver without Debian's packaging part: upstream tarball only" >&2
    mkdir -p "$dir/tree"
    tar -xf "$(compgen -G "$dir/*.orig.tar.*" | head -n 1)" -C "$dir/tree" --strip-components=1
  else
    rm -rf "$dir"
    return 1
  fi
  touch "$dir/.unpacked"
  echo "$dir/tree"
}

# ---- Building one library ---------------------------------------------------

# The stamp a build with these inputs leaves: the source version and a hash
# of the recipe, the compiler, the toolchain file and the stamps it builds on.
stamp_text() {
  local name="$1" pkg="$2" ver="$3"
  shift 3
  local deps=""
  for d in "$@"; do deps+="$(cat "$PREFIX/stamps/$d" 2>/dev/null || echo "missing $d")"$'\n'; done
  local recipe
  recipe="$(declare -f "build_$name")"
  printf 'source %s %s\nrecipe %s\n' "$pkg" "$ver" \
    "$(printf '%s\n%s\n%s\n%s' "$recipe" "$compiler_id" "$(cat "$TOOLCHAIN")" "$deps" | sha256sum | cut -c1-16)"
}

# library NAME DEBIAN_SOURCE [DEPENDENCY...]: builds NAME with build_NAME
# unless its stamp is current.
library() {
  local name="$1" pkg="$2"
  shift 2
  local ver tree want
  for ver in $(source_versions "$pkg"); do
    want="$(stamp_text "$name" "$pkg" "$ver" "$@")"
    if [ -f "$PREFIX/stamps/$name" ] && [ "$(cat "$PREFIX/stamps/$name")" = "$want" ]; then
      log "$name: $pkg $ver is built already"
      return 0
    fi
    if tree="$(fetch "$pkg" "$ver")"; then
      log "$name: building $pkg $ver"
      local started=$SECONDS work="$PREFIX/build/$name"
      rm -f "$PREFIX/stamps/$name"
      rm -rf "$work" && mkdir -p "$work"
      # A subshell of its own, so that set -e holds inside the recipe.
      local status=0
      set +e
      (set -e; cd "$work"; "build_$name" "$tree") >"$PREFIX/build/$name.log" 2>&1
      status=$?
      set -e
      if [ "$status" -ne 0 ]; then
        log "$name: FAILED, see $PREFIX/build/$name.log"
        tail -n 30 "$PREFIX/build/$name.log"
        return 1
      fi
      printf '%s\n' "$want" >"$PREFIX/stamps/$name"
      rm -rf "$work"
      log "$name: done in $((SECONDS - started)) s"
      return 0
    fi
    log "$name: $pkg $ver could not be downloaded, trying an older version"
  done
  log "$name: no version of $pkg could be downloaded"
  return 1
}

# cmake_build SOURCE_DIR [CMAKE ARGUMENTS...]: a static release build installed
# into the prefix.
cmake_build() {
  local src="$1"
  shift
  cmake -S "$src" -B cmake-build -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
  cmake --build cmake-build -j"$JOBS"
  cmake --install cmake-build
}

# write_pc NAME VERSION CFLAGS LIBS [REQUIRES]: a pkg-config file in the prefix.
write_pc() {
  cat >"$PREFIX/lib/pkgconfig/$1.pc" <<PC
prefix=$PREFIX
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: $1
Description: $1 (static, cross-built for Windows)
Version: $2
Requires.private: ${5:-}
Cflags: -I\${includedir} $3
Libs: -L\${libdir} $4
PC
}

# ---- The recipes --------------------------------------------------------------

build_zlib() {
  # The library's C files compiled directly: Debian's repacked source has no
  # Windows makefile, and zlib needs no configuration.
  local f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil; do
    "$CC" -O2 -I"$1" -c "$1/$f.c" -o "$f.o"
    objs+=("$f.o")
  done
  $HOST-ar rcs libz.a "${objs[@]}"
  install -m 644 "$1/zlib.h" "$1/zconf.h" "$PREFIX/include/"
  install -m 644 libz.a "$PREFIX/lib/"
  write_pc zlib 1.2.13 "" "-lz"
}

build_libjpeg() {
  # Its own install-directory logic takes a relative library folder as
  # relative to the build folder.
  cmake_build "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib"
  rm -f "$PREFIX"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
}

build_openjpeg() {
  cmake_build "$1" -DBUILD_CODEC=OFF -DBUILD_TESTING=OFF -DBUILD_DOC=OFF \
    -DBUILD_JPIP=OFF -DBUILD_JAVA=OFF
}

build_jbig2dec() {
  # Its few C files compiled directly: the configure script is not shipped
  # in Debian's source, and the library needs no configuration.
  local f objs=()
  for f in "$1"/jbig2*.c; do
    case "$(basename "$f")" in jbig2dec.c | jbig2_image_png.c) continue ;; esac
    # inline named as itself: jbig2.h otherwise defines it away, which turns
    # MinGW's inline library functions into duplicate definitions.
    "$CC" -O2 -Dinline=__inline__ -DHAVE_STDINT_H -DJBIG_EXTERNAL_MEMENTO_H='"memento.h"' -I"$1" \
      -c "$f" -o "$(basename "$f" .c).o"
    objs+=("$(basename "$f" .c).o")
  done
  "$CC" -O2 -I"$1" -c "$1/memento.c" -o memento.o
  $HOST-ar rcs libjbig2dec.a "${objs[@]}" memento.o
  install -m 644 libjbig2dec.a "$PREFIX/lib/"
  install -m 644 "$1/jbig2.h" "$PREFIX/include/"
  write_pc jbig2dec 0.19 "" "-ljbig2dec"
}

build_freetype() {
  cmake_build "$1" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DZLIB_ROOT="$PREFIX"
}

build_harfbuzz() {
  # The amalgamated source (src/harfbuzz.cc) in one compile; MuPDF brings its
  # own font functions, so no FreeType or GLib glue.
  "$CXX" -O2 -std=c++11 -fno-exceptions -fno-rtti -DHB_NO_MT -DHAVE_ATEXIT \
    -c "$1/src/harfbuzz.cc" -o harfbuzz.o
  $HOST-ar rcs libharfbuzz.a harfbuzz.o
  mkdir -p "$PREFIX/include/harfbuzz"
  install -m 644 "$1"/src/hb.h "$1"/src/hb-*.h "$PREFIX/include/harfbuzz/"
  install -m 644 libharfbuzz.a "$PREFIX/lib/"
  write_pc harfbuzz 6.0.0 "-I\${includedir}/harfbuzz" "-lharfbuzz"
}

# MuPDF's fonts as Debian provides them (debian/replace-fonts.sh): the base 14
# PDF fonts converted from URW's Type 1 fonts, and DroidSansFallback for CJK.
# The language-specific CJK fonts, the Noto fonts of other scripts and the
# SIL fonts are left out, which the TOFU_* defines tell MuPDF.
mupdf_fonts() {
  ln -sf /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf resources/fonts/droid/
  ln -sf /usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf resources/fonts/droid/
  (
    cd resources/fonts/urw
    export PATH="$PATH:/usr/libexec/afdko"
    mkdir -p input
    for f in /usr/share/fonts/type1/urw-base35/*; do ln -sf "$f" "input/$(basename "$f")"; done
    mv input/D050000L.afm input/Dingbats.afm
    mv input/D050000L.t1 input/Dingbats.t1
    # shellcheck disable=SC1091
    source tocff.sh
    mv D050000L.cff Dingbats.cff
  )
}

build_mupdf() {
  cp -a "$1"/. src && cd src
  # Without HTML documents MuPDF has no use for the HTML5 parser (gumbo,
  # whose source this archive lacks); the patch leaves it out.
  patch -p1 <"$repo/scripts/windows/mupdf-without-gumbo.patch"
  mupdf_fonts
  local xcflags="-DFZ_ENABLE_JS=0 -DFZ_ENABLE_HTML=0 -DFZ_ENABLE_EPUB=0 -DFZ_ENABLE_XPS=0"
  xcflags+=" -DFZ_ENABLE_SVG=0 -DFZ_ENABLE_CBZ=0 -DFZ_ENABLE_ICC=0 -DFZ_ENABLE_OCR_OUTPUT=0"
  xcflags+=" -DFZ_ENABLE_DOCX_OUTPUT=0 -DFZ_ENABLE_ODT_OUTPUT=0 -DFZ_NO_HTML5_PARSER"
  xcflags+=" -DTOFU_NOTO -DTOFU_SIL -DTOFU_CJK_LANG -DOPJ_STATIC -I$PREFIX/include"
  local sys=(
    USE_SYSTEM_LIBS=yes USE_SYSTEM_MUJS=yes USE_SYSTEM_LCMS2=yes USE_SYSTEM_GUMBO=yes
    SYS_FREETYPE_CFLAGS="$(pkg-config --cflags freetype2)"
    SYS_HARFBUZZ_CFLAGS="$(pkg-config --cflags harfbuzz)"
    SYS_OPENJPEG_CFLAGS="$(pkg-config --cflags libopenjp2)"
    SYS_LIBJPEG_CFLAGS="-I$PREFIX/include"
    SYS_JBIG2DEC_CFLAGS="-I$PREFIX/include"
    SYS_ZLIB_CFLAGS="-I$PREFIX/include"
  )
  make OS=mingw64-cross build=release HAVE_OBJCOPY=no HAVE_GLUT=no HAVE_X11=no \
    HAVE_LIBCRYPTO=no HAVE_CURL=no XCFLAGS="$xcflags" "${sys[@]}" -j"$JOBS" libs
  local out=build/mingw64-cross/release
  install -m 644 "$out/libmupdf.a" "$out/libmupdf-third.a" "$PREFIX/lib/"
  rm -rf "$PREFIX/include/mupdf" && cp -a include/mupdf "$PREFIX/include/"
  write_pc mupdf 1.21.1 "" \
    "-lmupdf -lmupdf-third -lharfbuzz -lfreetype -lopenjp2 -ljbig2dec -ljpeg -lz"
}

build_expat() {
  # Debian's security patches test "#if XML_DTD == 1", as its autotools
  # build defines it; CMake's configuration header defines it empty.
  cp -a "$1/expat" src
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' src/expat_config.h.cmake
  cmake_build src -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_BUILD_FUZZERS=OFF
  # Static use needs XML_STATIC, which the generated .pc file does not say.
  write_pc expat 2.5.0 "-DXML_STATIC" "-lexpat"
}

build_libzip() {
  cmake_build "$1" -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_ROOT="$PREFIX"
  write_pc libzip 1.7.3 "-DZIP_STATIC" "-lzip" "zlib"
  sed -i 's/^Libs: .*/& -lz/' "$PREFIX/lib/pkgconfig/libzip.pc"
}

build_json() {
  # Header-only; installed into the prefix so that the cross build never
  # looks at the host's /usr/include.
  cmake_build "$1" -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
}

build_googletest() {
  cmake_build "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# cairo, with pixman below it, only for the tests: they draw their PDF
# fixtures with it. PDF surface and FreeType fonts; no fontconfig, no PNG.
build_pixman() {
  "$1/configure" --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
    --disable-gtk --disable-libpng --disable-openmp --disable-loongson-mmi
  make -j"$JOBS"
  make install
}

build_cairo() {
  # Debian's patches touch configure.ac and Makefile.am, which its own build
  # regenerates with autoreconf; the shipped generated files serve here, so
  # they are made newer than their sources.
  cp -a "$1"/. tree && cd tree
  touch aclocal.m4 && sleep 1
  touch configure config.h.in && sleep 1
  find . -name Makefile.in -exec touch {} +
  CPPFLAGS="-I$PREFIX/include" LDFLAGS="-L$PREFIX/lib" \
    ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared \
    --enable-ft --disable-fc --enable-pdf --disable-png --disable-ps --disable-svg \
    --disable-script --disable-interpreter --disable-trace --disable-gobject \
    --disable-xlib --disable-xcb --disable-full-testing --enable-win32 \
    --disable-win32-font
  make -j"$JOBS" -C src
  make -C src install
  # Static use on Windows needs CAIRO_WIN32_STATIC_BUILD.
  local pc
  for pc in "$PREFIX"/lib/pkgconfig/cairo*.pc; do
    sed -i 's/^Cflags: .*/& -DCAIRO_WIN32_STATIC_BUILD/' "$pc"
  done
}

# ICU's data trimmed to what sorune uses: the converters of the encodings an
# import configuration may name (the cp932 family, EUC-JP, windows-1252; the
# UTF and Latin-1 converters need no data), NFKC normalisation (NFC is built
# into the library), and the property data regular expressions look up.
# Debian's source ships the data as one prebuilt archive, so the trim picks
# items out of it with icupkg.
build_icu() {
  local data_items=(
    cnvalias.icu
    ibm-943_P15A-2003.cnv
    euc-jp-2007.cnv
    ibm-5348_P100-1997.cnv
    nfkc.nrm
    uemoji.icu ulayout.icu unames.icu
  )
  # A copy of the source, since the data archive in it is replaced.
  cp -a "$1" icu-src
  local src="$PWD/icu-src/source" native="$PWD/native" cross="$PWD/cross"
  # Stage 1: ICU for this machine, for the tools the cross build runs (its
  # own data is not needed).
  mkdir -p "$native" && (
    cd "$native"
    "$src/configure" --disable-tests --disable-samples --disable-extras \
      --disable-layoutex --disable-icuio --disable-icu-config
    local part
    mkdir -p lib bin
    for part in stubdata common i18n tools; do make -j"$JOBS" -C "$part"; done
    make config/icucross.mk config/icucross.inc
  )
  local icupkg=(env LD_LIBRARY_PATH="$native/lib" "$native/bin/icupkg")
  local dat="$src/data/in/icudt72l.dat"
  mkdir -p items
  printf '%s\n' "${data_items[@]}" >items.txt
  "${icupkg[@]}" -x items.txt -d items "$dat"
  # The package takes its name (its items' prefix) from its file name.
  mkdir -p trimmed
  "${icupkg[@]}" -tl new trimmed/icudt72l.dat
  "${icupkg[@]}" -a items.txt -s items trimmed/icudt72l.dat
  "${icupkg[@]}" -l trimmed/icudt72l.dat
  cp trimmed/icudt72l.dat "$dat"
  # Stage 2: the static libraries for Windows.
  mkdir -p "$cross" && (
    cd "$cross"
    CFLAGS="-O2 -DU_STATIC_IMPLEMENTATION" CXXFLAGS="-O2 -DU_STATIC_IMPLEMENTATION" \
      "$src/runConfigureICU" MinGW --host=$HOST --with-cross-build="$native" \
      --prefix="$PREFIX" --enable-static --disable-shared --disable-tests \
      --disable-samples --disable-extras --disable-layoutex --disable-icuio \
      --disable-tools --disable-icu-config --with-data-packaging=static
    make -j"$JOBS"
    make install
  )
  # The data library: the trimmed archive as one object under ICU's entry
  # point (icudt72_dat), which is what the static libraries look for.
  env LD_LIBRARY_PATH="$native/lib" "$native/bin/genccode" -a gcc-mingw64 -d trimmed -e icudt72 trimmed/icudt72l.dat
  "$CC" -c trimmed/icudt72l_dat.S -o trimmed/icudt72l_dat.o
  rm -f "$PREFIX/lib/libsicudt.a"
  $HOST-ar rcs "$PREFIX/lib/libsicudt.a" trimmed/icudt72l_dat.o
  # MinGW's static ICU libraries are named sicu*; the usual names serve
  # CMake's FindICU.
  local l
  for l in uc in dt; do cp "$PREFIX/lib/libsicu$l.a" "$PREFIX/lib/libicu$l.a"; done
}

# ---- All of them, in link order ----------------------------------------------

all=(zlib libjpeg openjpeg jbig2dec freetype harfbuzz mupdf expat libzip json googletest icu pixman cairo)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${all[@]}")
started=$SECONDS
for lib in "${wanted[@]}"; do
  case "$lib" in
    zlib) library zlib zlib ;;
    libjpeg) library libjpeg libjpeg-turbo ;;
    openjpeg) library openjpeg openjpeg2 ;;
    jbig2dec) library jbig2dec jbig2dec ;;
    freetype) library freetype freetype zlib ;;
    harfbuzz) library harfbuzz harfbuzz ;;
    mupdf) library mupdf mupdf zlib libjpeg openjpeg jbig2dec freetype harfbuzz ;;
    expat) library expat expat ;;
    libzip) library libzip libzip zlib ;;
    json) library json nlohmann-json3 ;;
    googletest) library googletest googletest ;;
    icu) library icu icu ;;
    pixman) ORIG_ONLY_OK=1 library pixman pixman ;;
    cairo) ORIG_ONLY_OK=1 library cairo cairo zlib freetype pixman ;;
    *) echo "unknown library: $lib (known: ${all[*]})" >&2; exit 2 ;;
  esac
done
log "all done in $((SECONDS - started)) s; prefix $PREFIX"
