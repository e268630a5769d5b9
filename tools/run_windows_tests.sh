#!/usr/bin/env bash
# Cross-builds libPlt for Windows (cmake/mingw-w64.cmake) and runs its test
# suite under Wine, window tests included, on the X server in DISPLAY (a
# private Xvfb when DISPLAY is unset).
#   tools/run_windows_tests.sh [build-dir]        (default build-win)
# PLT_LINUX_BUILD names a Linux build of the tree (the browser test's
# reference: its demo_voltage and web_probe).
# Installs with apt-get, when missing: the mingw-w64 C++ and Fortran cross
# compilers, Wine, the GoogleTest sources, xdotool, xwd, xwininfo and
# ImageMagick (the tests and tools/compare_windows.sh read the X display
# Wine draws on), zlib and the Boost headers; AGG and libpng are built
# from Debian's sources by tools/mingw_deps.sh (once, in PLT_MINGW_DEPS).  The Wine prefix is
# made once, in PLT_WINEPREFIX (default ~/.cache/libplt/wine).  Every Wine
# run is bounded: by ctest's time-outs, and by `timeout` here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win}

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v x86_64-w64-mingw32-gfortran-posix >/dev/null || need+=(gfortran-mingw-w64-x86-64)
# Debian's wine package brings wine64 too, kept in /usr/lib/wine, not on PATH.
command -v wine >/dev/null || need+=(wine wine64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
command -v xdotool >/dev/null || need+=(xdotool)
command -v xwd >/dev/null || need+=(x11-apps)
command -v xwininfo >/dev/null || need+=(x11-utils)
command -v convert >/dev/null || need+=(imagemagick)
# zlib for the PDF device (libdeflate has no Windows package).
[ -f /usr/x86_64-w64-mingw32/include/zlib.h ] || need+=(libz-mingw-w64-dev)
# Boost.Beast for the plot window in a browser; dpkg-dev unpacks the sources.
[ -f /usr/include/boost/version.hpp ] || need+=(libboost-dev)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
# The plot window under Wine is driven from the Linux Chromium.
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs npm)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

tools/mingw_deps.sh
if [ ! -d tests/window/browser/node_modules/puppeteer-core ]; then
  (cd tests/window/browser && npm ci --no-audit --no-fund >/dev/null)
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPLT_BUILD_BENCH=OFF -DPLT_LINUX_BUILD="${PLT_LINUX_BUILD:+$(cd "$PLT_LINUX_BUILD" && pwd)}" >/dev/null
# Compilers at once from the cores and the free memory (tools/jobs.sh): an
# unbounded -j runs the compilers out of memory.
jobs=$(tools/jobs.sh)
cmake --build "$build" -j "$jobs"

source tools/xvfb.sh
source tools/wine_env.sh

# A case that fails is run once more before it counts, as in the Linux
# stages (tools/run_tests.sh): a loaded display or Wine can miss one.
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120 --repeat until-pass:2
