#!/usr/bin/env bash
# Builds libPlt and its demos (cmake, in build/ of the repository), then runs
# demo_voltage with its default answers (an empty line at each prompt).  The
# window shows on $DISPLAY; without one, a private virtual X server (Xvfb,
# installed with apt-get when missing) is started for the run and stopped
# afterwards.  plot.ps is written in the directory the script is run from.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j 4 --target demo_voltage

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "installing: xvfb"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq xvfb >/dev/null
  fi
  for n in $(seq 90 130); do
    { [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; } && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  [ -n "$xvfb_pid" ] || { echo "no free display number for Xvfb" >&2; exit 1; }
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
fi
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT

printf '\n\n\n' | "$root/build/demos/demo_voltage"
echo "PostScript written to $(pwd)/plot.ps"
