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

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 150 190); do
    { [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:detect_deadlocks=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
ctest --test-dir "$build" -L screen --output-on-failure -j4 --timeout 300
