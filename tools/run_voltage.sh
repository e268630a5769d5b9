#!/usr/bin/env bash
# Builds libPlt and its demos (cmake, in build/ of the repository), then runs
# demo_voltage with its default answers (an empty line at each prompt).  The
# window shows on $DISPLAY; without one, a private virtual X server (Xvfb,
# installed with apt-get when missing) is started for the run and stopped
# afterwards.  plot.ps is written in the directory the script is run from.
# The library's one build dependency beyond Xlib, a Flate compressor for
# PDF output (zlib or libdeflate), is installed with apt-get when missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ ! -e /usr/include/zlib.h ] && [ ! -e /usr/include/libdeflate.h ]; then
  echo "installing: zlib1g-dev"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq zlib1g-dev >/dev/null
fi

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j 4 --target demo_voltage

source "$root/tools/xvfb.sh"

printf '\n\n\n' | "$root/build/demos/demo_voltage"
echo "PostScript written to $(pwd)/plot.ps"
