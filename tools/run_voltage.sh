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

source "$root/tools/xvfb.sh"

printf '\n\n\n' | "$root/build/demos/demo_voltage"
echo "PostScript written to $(pwd)/plot.ps"
