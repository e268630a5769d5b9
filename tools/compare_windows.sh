#!/usr/bin/env bash
# The Linux build and the Windows build (under Wine) side by side:
# demo_voltage and a gfortran program must write the same plot.ps, line
# terminators aside, the window scene of tests/windows/window_scene.cpp
# must come out the same wherever the rules fix its pixels
# (tools/compare_windows.py tells where the two layers differ), and the
# scene and every pass of the demos' windows, read from the X display right
# after its flush, must match within the line-end differences of the two
# layers (tools/compare_windows_demos.py).
#   tools/compare_windows.sh LINUX_BUILD WINDOWS_BUILD
# Needs an X server (a private Xvfb when DISPLAY is unset) and a Windows
# build made by tools/run_windows_tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
work=$build/compare
rm -rf "$work"
mkdir -p "$work"/{linux,windows}

source tools/xvfb.sh
source tools/wine_env.sh

cmake --build "$linux" -j "$(tools/jobs.sh)" --target demo_voltage demo_fonts demo_squares fortran_plot plt_window_scene >/dev/null
status=0
run() {  # side program args... (stdin: answers)
  local side=$1
  shift
  if [ "$side" = windows ]; then
    (cd "$work/$side" && timeout 120 wine "$@")
  else
    (cd "$work/$side" && timeout 120 "$@")
  fi
}
same_ps() {  # what
  if cmp -s <(tr -d '\r' <"$work/windows/plot.ps") "$work/linux/plot.ps"; then
    echo "ok: $1 writes the same plot.ps on Linux and on Windows"
  else
    echo "FAILED: $1 writes a different plot.ps on Windows"
    status=1
  fi
  rm -f "$work"/{linux,windows}/plot.ps
}

# The demo waits for a line at each of its three colour passes.
# PNG output: the same AGG rasterizer, libpng and zlib on both sides, so
# the same bytes are expected; pixels decoded by ImageMagick tell apart a
# difference of compression from one of drawing.
same_png() {  # linux-file windows-file what
  if cmp -s "$1" "$2"; then
    echo "ok: $3: the same PNG bytes on Linux and on Windows"
  elif [ -f "$2" ] && cmp -s <(convert "$1" -depth 8 rgb:-) <(convert "$2" -depth 8 rgb:-); then
    echo "ok: $3: the same pixels on Linux and on Windows, compressed differently"
  else
    echo "FAILED: $3 differs on Windows"
    status=1
  fi
}

export KESTREL_OUTPUT=voltage.png
printf '\n\n\n' | run linux "$linux/demos/demo_voltage" >"$work/linux/voltage.txt"
printf '\n\n\n' | run windows "$build/demos/demo_voltage.exe" >"$work/windows/voltage.txt"
unset KESTREL_OUTPUT
same_ps demo_voltage
for page in "$work"/linux/voltage*.png; do
  same_png "$page" "$work/windows/${page##*/}" "demo_voltage's ${page##*/}"
done
# The PNG device's tests leave their pages in the builds' scratch folders.
for page in "$build"/scratch/png_*@Png.*/*.png; do
  case=${page#"$build"/scratch/}
  [ -d "$linux/scratch/${case%/*}" ] || continue
  same_png "$linux/scratch/$case" "$page" "test page $case"
done
unset KESTREL_BACKGROUND
run linux "$linux/tests/fortran_plot" >/dev/null
run windows "$build/tests/fortran_plot.exe" >/dev/null
same_ps "the gfortran program fortran_plot"

run linux "$linux/tests/plt_window_scene"
run windows "$build/tests/plt_window_scene.exe"
python3 tools/compare_windows.py "$work/linux/window.ppm" "$work/windows/window.ppm" "$work" || status=1
python3 tools/compare_windows_demos.py "$linux" "$build" "$work/demos" || status=1
exit $status
