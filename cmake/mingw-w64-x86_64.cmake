# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX-thread
# variant, which std::thread and std::mutex need), against the static
# libraries that scripts/build-windows-deps.sh puts into SORUNE_WIN_PREFIX.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DSORUNE_WIN_PREFIX=$HOME/.cache/sorune-win
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_triplet}-gcc-posix ${_triplet}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triplet}-g++-posix ${_triplet}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_triplet}-windres)
set(CMAKE_AR ${_triplet}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triplet}-ranlib CACHE FILEPATH "")

# The prefix of the cross-built libraries; the environment variable serves the
# dependency script's own CMake builds, which pass no cache entry.
if(NOT SORUNE_WIN_PREFIX)
  if(DEFINED ENV{SORUNE_WIN_PREFIX})
    set(SORUNE_WIN_PREFIX "$ENV{SORUNE_WIN_PREFIX}")
  else()
    set(SORUNE_WIN_PREFIX "$ENV{HOME}/.cache/sorune-win")
  endif()
endif()
set(SORUNE_WIN_PREFIX "${SORUNE_WIN_PREFIX}" CACHE PATH "Prefix of the cross-built Windows libraries")
# Try-compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORUNE_WIN_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} ${SORUNE_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config answers only from the prefix, never with the host's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${SORUNE_WIN_PREFIX}/lib/pkgconfig:${SORUNE_WIN_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Run the cross-built programs (gtest discovery, try-run) under Wine.
find_program(SORUNE_WINE NAMES wine64 wine)
if(SORUNE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SORUNE_WINE})
endif()

# Every executable stands alone: the C and C++ runtimes and winpthread are
# linked in, so no MinGW DLL has to lie beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
