#!/usr/bin/env bash
# Builds a libPlt tree and collects every output its programs write into one
# folder, so that two trees (a change and the tree before it) can be
# compared file by file: `diff -r BEFORE AFTER` must print nothing.
#
#   - each demo with the answers the demo tests give (demo_colormap with its
#     click at the window's top-left corner), writing PostScript, PDF, SVG
#     and PNG at once through KESTREL_OUTPUT besides what it writes itself
#     (demo_voltage's plot.ps); its console and error stream;
#   - the gallery's pictures (tools/make_gallery.sh);
#   - the example programs (C++, Fortran 77 and 90) and their files;
#   - the two workloads W1 and W2 of bench/peers at 200,000 segments:
#     PostScript (plot.ps), PostScript on a unit of the program's own, its
#     replay from the store, and PDF, SVG and PNG through KESTREL_OUTPUT.
# Times the programs print (the workloads' "@peers" lines) are left out.
#
# usage: tools/capture_outputs.sh SOURCE_TREE OUT_DIR [BUILD_DIR]
#   BUILD_DIR defaults to SOURCE_TREE/build-capture (built in RelWithDebInfo
#   with Fortran, the examples and PNG output).  OUT_DIR is made anew.
# The demos open their window: without DISPLAY a private Xvfb is started.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_TREE OUT_DIR [BUILD_DIR]" >&2; exit 2; }
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
build=${3:-$src/build-capture}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
segments=200000

echo "capture: building $src in $build ..."
mkdir -p "$build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLT_BUILD_TESTS=OFF -DPLT_FORTRAN=ON \
  -DPLT_BUILD_EXAMPLES=ON -DPLT_PNG=ON >"$build/capture-build.log" 2>&1 ||
  { tail -30 "$build/capture-build.log"; exit 1; }
cmake --build "$build" -j 4 >>"$build/capture-build.log" 2>&1 || { tail -30 "$build/capture-build.log"; exit 1; }
cmake --install "$build" --prefix "$build/capture-stage" >>"$build/capture-build.log" 2>&1
stage=$build/capture-stage
# The workloads' program, against the installed library as a user builds it.
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -ffp-contract=off -I"$stage/include" "$src/bench/peers/peer_libplt.cpp" -o "$build/peer_libplt" \
  $(PKG_CONFIG_PATH=$stage/lib/pkgconfig pkg-config --libs --static libPlt)

rm -rf "${out:?}"/*
unset KESTREL_OUTPUT KESTREL_BACKGROUND KESTREL_WEB KESTREL_SMOOTH
# shellcheck source=xvfb.sh
source "$here/xvfb.sh"

# run NAME ANSWERS PROGRAM...: in OUT/NAME, the answers on standard input.
run() {
  local name=$1 answers=$2
  shift 2
  mkdir -p "$out/$name"
  (cd "$out/$name" && printf '%s' "$answers" | timeout 300 "$@" >console.txt 2>errors.txt) ||
    echo "capture: $name ended with status $?" | tee -a "$out/status.txt"
}

echo "capture: the demos ..."
files=demo.ps,demo.pdf,demo.svg,demo.png
run demo_voltage $'\n\n\n' env KESTREL_OUTPUT=$files "$build/demos/demo_voltage"
run demo_fonts $'\n\n\n\n\n\n\n' env KESTREL_OUTPUT=$files "$build/demos/demo_fonts"
run demo_squares $'\n3\n\n' env KESTREL_OUTPUT=$files "$build/demos/demo_squares"
# demo_colormap waits for its click: saturation 100, a click at the corner
# (outside the triangle: the pass ends), then 0 ends the program.
mkdir -p "$out/demo_colormap"
(cd "$out/demo_colormap" && exec env KESTREL_OUTPUT=$files "$build/demos/demo_colormap" \
   < <(printf '100\n'; while [ ! -e answered ]; do sleep 0.05; done; printf '0\n') >console.txt 2>errors.txt) &
colormap=$!
for _ in $(seq 600); do grep -q "Click on colors" "$out/demo_colormap/console.txt" 2>/dev/null && break; sleep 0.05; done
for _ in $(seq 100); do
  "$build/examples/gallery/gallery_click" 0 0 >/dev/null 2>&1 || true
  sleep 0.1
  grep -q " R G B  = " "$out/demo_colormap/console.txt" && break
done
touch "$out/demo_colormap/answered"
wait "$colormap" || echo "capture: demo_colormap ended with status $?" | tee -a "$out/status.txt"
rm -f "$out/demo_colormap/answered"

echo "capture: the examples ..."
for program in example_graph example_quick_graph example_formats example_graph_f example_graph_f90 \
               example_quick_graph_f90 gallery/legacy_plot gallery/fill_tiling; do
  [ -x "$build/examples/$program" ] || continue
  name=$(basename "$program")
  run "$name" "" "$build/examples/$program"
  run "$name-files" "" env KESTREL_OUTPUT=run.ps,run.pdf,run.svg,run.png "$build/examples/$program"
done

echo "capture: the workloads at $segments segments ..."
for w in w1 w2; do
  run "$w-ps" "" "$build/peer_libplt" ps "$w" "$segments" out.ps
  run "$w-direct" "" "$build/peer_libplt" direct "$w" "$segments" out.ps
  run "$w-replay" "" "$build/peer_libplt" replay "$w" "$segments" out.ps
  for ext in pdf svg png; do run "$w-$ext" "" "$build/peer_libplt" file "$w" "$segments" "out.$ext"; done
done
# The timing lines move from run to run.
find "$out" -name errors.txt -exec sed -i '/^@peers /d' {} +

echo "capture: the gallery ..."
mkdir -p "$out/gallery"
("$src/tools/make_gallery.sh" "$build" "$out/gallery" >"$out/gallery/make_gallery.txt" 2>&1) ||
  echo "capture: make_gallery ended with status $?" | tee -a "$out/status.txt"
# Its last line gives the directory, which differs between trees.
sed -i '/^make_gallery: [0-9]* pictures/d' "$out/gallery/make_gallery.txt"

echo "capture: $(find "$out" -type f | wc -l) files in $out"
[ ! -e "$out/status.txt" ] || { cat "$out/status.txt"; exit 1; }
