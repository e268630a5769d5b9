#!/usr/bin/env bash
# Builds libPlt from scratch and runs every test, for Linux and then for
# Windows (cross-built, under Wine).  Installs, with apt-get, only what a
# fresh machine lacks (Xvfb for the window tests, Ghostscript for the
# rendering checks, XTest for synthetic input, pkg-config for the packaging
# test, libpng and AGG for PNG output, libdeflate and zlib for PDF output,
# the readers the PDF and SVG files are checked with (qpdf, pdftoppm,
# rsvg-convert, xmllint), clang and libFuzzer for the fuzz run, the system's
# python3 with numpy, IPython, venv, setuptools and wheel for the Python
# module's tests and its pip install; mingw-w64, Wine, the
# GoogleTest sources and xdotool through tools/run_windows_tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v Xvfb >/dev/null || need+=(xvfb)
command -v gs >/dev/null || need+=(ghostscript)
[ -e /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
# PNG output: libpng to encode, AGG to rasterize.
[ -e /usr/include/png.h ] || need+=(libpng-dev)
[ -e /usr/include/agg2/agg_basics.h ] || need+=(libagg-dev)
# The smooth window puts its image into the window through MIT-SHM (libXext).
[ -e /usr/include/X11/extensions/XShm.h ] || need+=(libxext-dev)
# PDF output: libdeflate (zlib where it is missing, and for the fuzz target).
[ -e /usr/include/libdeflate.h ] || need+=(libdeflate-dev)
[ -e /usr/include/zlib.h ] || need+=(zlib1g-dev)
# The readers the PDF and SVG files are checked with.
command -v qpdf >/dev/null || need+=(qpdf)
command -v pdftoppm >/dev/null || need+=(poppler-utils)
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
command -v xmllint >/dev/null || need+=(libxml2-utils)
# clang with libFuzzer builds the fuzz target.
command -v clang++ >/dev/null || need+=(clang)
[ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ] || need+=(libclang-rt-dev)
# The Python module is tested with the system's python3, and with numpy
# arrays passed to it.
/usr/bin/python3 -c 'import numpy' 2>/dev/null || need+=(python3 python3-numpy)
# A notebook cell's display of plots goes through IPython's formatters.
/usr/bin/python3 -c 'import IPython' 2>/dev/null || need+=(python3-ipython)
# The plot window in a browser: Boost (Beast, header-only) builds it; the
# browser tests drive Debian's Chromium with node's puppeteer-core.
[ -e /usr/include/boost/beast.hpp ] || need+=(libboost-dev)
command -v chromium >/dev/null || need+=(chromium)
command -v node >/dev/null || need+=(nodejs npm)
# pip install ./python in a fresh virtual environment, offline.
/usr/bin/python3 -c 'import ensurepip, setuptools, wheel' 2>/dev/null || need+=(python3-venv python3-setuptools python3-wheel)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi
# The browser driver from the npm registry, as its lock file fixes it
# (puppeteer-core downloads no browser).
if [ ! -d tests/window/browser/node_modules/puppeteer-core ]; then
  echo "installing: puppeteer-core (npm ci)"
  (cd tests/window/browser && npm ci --no-audit --no-fund >/dev/null)
fi

# Four builds, warnings as errors in each, every optional part required:
# the normal one (static) runs every test; one with a shared libPlt runs
# what a shared library adds (the export check, the installed consumers,
# the Python module); one with AddressSanitizer and UndefinedBehaviorSanitizer (with
# LeakSanitizer) runs every test again, halting on the first report; one
# with ThreadSanitizer runs the window tests.
# Compilers and test programs at once: from the cores and the free memory
# (tools/jobs.sh), looked at again before each build, as the other builds
# of a shared machine come and go.
jobs=$(tools/jobs.sh)
build_tree() {  # dir sanitizers [cmake options] [--target targets...]
  local dir=$1 sanitize=$2
  shift 2
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--target" ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && targets=("$@")
  rm -rf "$dir"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLT_SANITIZE="$sanitize" -DPLT_WERROR=ON \
    -DPLT_BUILD_TESTS=ON -DPLT_FORTRAN=ON -DPLT_BUILD_EXAMPLES=ON -DPLT_PNG=ON -DPLT_BUILD_BENCH=OFF "${options[@]}" >/dev/null
  jobs=$(tools/jobs.sh)
  cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

# The window tests need an X server.
source tools/xvfb.sh

# A case that fails is run once more before it counts: on a loaded machine
# the shared X server has been seen to refuse one connection now and then
# ("cannot open display"), which says nothing of the code under test.  A
# real fault fails both times.
run_suite() {  # dir [ctest options]
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2 "$@"
}

echo "== normal build"
# The benchmarks are built (not run) so that they keep compiling.
build_tree build-test "" -DPLT_BUILD_BENCH=ON
run_suite build-test

# The test programs of a shared build link the same objects as those of the
# normal build, in a static archive (plt_full): they would test the same
# code again.  What a shared libPlt adds is tested here: its exports, the
# installed consumers and the Python module that loads it (label shared),
# with the programs those tests run beside it.
echo "== shared library"
build_tree build-shared "" -DBUILD_SHARED_LIBS=ON -DPLT_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 \
  --target Plt python_scene example_graph example_quick_graph example_report
run_suite build-shared -L shared

echo "== Python wheel with its own library"
bash tools/test_python_wheel.sh "$jobs"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build_tree build-asan "address,undefined"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-asan
# A sanitizer build that passed is not looked at again: its 6 GB (3 GB for
# ThreadSanitizer's) go before the next build, so the run needs the disk of
# its largest stage, not of all of them.  A failing stage ends the run
# before this, its tree kept.
rm -rf build-asan

echo "== ThreadSanitizer, window tests"
build_tree build-tsan "thread"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp" run_suite build-tsan -L screen
rm -rf build-tsan

# The Windows build: cross-built with mingw-w64, every test run under Wine
# (which, with the compilers, is installed by the script when missing),
# then set beside the Linux build: the same PostScript from demo_voltage
# and a gfortran program, and the same window pixels where the rules fix them.
echo "== Windows build under Wine"
rm -rf build-win-test
PLT_LINUX_BUILD=build-test bash tools/run_windows_tests.sh build-win-test
bash tools/compare_windows.sh build-test build-win-test
