#!/usr/bin/env bash
# Builds libPlt with ThreadSanitizer in its own directory and runs the
# window tests (label "screen") under it, on a private Xvfb when DISPLAY is
# not set.  Any data race or lock-order problem fails the run.
#   tools/run_tsan_screen.sh [build-dir]   (default build-tsan-screen)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan-screen}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DPLT_SANITIZE=thread -DPLT_BUILD_BENCH=OFF >/dev/null
# Keep going past a target that does not build, so the window tests that
# do build still run; a missing test program shows up as a failure below.
cmake --build "$build" -j4 -- -k >/dev/null || echo "run_tsan_screen: some targets did not build" >&2

source tools/xvfb.sh

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:detect_deadlocks=1:suppressions=$PWD/tools/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
ctest --test-dir "$build" -L screen --output-on-failure -j4 --timeout 300
