#!/usr/bin/env bash
# Builds libPlt from scratch and runs every test.  Installs, with apt-get,
# only what a fresh machine lacks (Xvfb for the window tests, Ghostscript
# for the rendering checks, XTest for synthetic input, pkg-config for the
# packaging test, libpng and AGG for PNG output, clang and libFuzzer for the
# fuzz run).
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
# clang with libFuzzer builds the fuzz target.
command -v clang++ >/dev/null || need+=(clang)
[ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)" ] || need+=(libclang-rt-dev)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

# Three builds: the normal one runs every test; one with AddressSanitizer
# and UndefinedBehaviorSanitizer (with LeakSanitizer) runs every test again, halting on the
# first report; one with ThreadSanitizer runs the window tests.
jobs=$(nproc)
build_tree() {  # dir sanitizers
  rm -rf "$1"
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLT_SANITIZE="$2" -DPLT_BUILD_BENCH=OFF >/dev/null
  cmake --build "$1" -j "$jobs"
}

# The window tests need an X server.
source tools/xvfb.sh

run_suite() {  # dir [ctest options]
  local dir=$1
  shift
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300 "$@"
}

echo "== normal build"
build_tree build-test ""
# The benchmarks are built (not run) so that they keep compiling.
cmake -S . -B build-test -DPLT_BUILD_BENCH=ON >/dev/null && cmake --build build-test -j "$jobs"
run_suite build-test

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build_tree build-asan "address,undefined"
ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  run_suite build-asan

echo "== ThreadSanitizer, window tests"
build_tree build-tsan "thread"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_suite build-tsan -L screen
