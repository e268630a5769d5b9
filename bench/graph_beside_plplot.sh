#!/usr/bin/env bash
# The picture of docs/gallery.md that sets libPlt's three-call graph
# (examples/quick_graph.cpp: PLGRAPH and PLDATA) beside the same data drawn
# with PLplot's environment call (bench/peers/peer_plplot_graph.cpp: plenv,
# pllab, plline, plpoin): both as PNG pages of 1100 x 850 pixels, libPlt's
# by its own PNG device, PLplot's by its pngcairo driver, side by side.
#
# Usage: bench/graph_beside_plplot.sh [BUILD_DIR [OUT]]
#   BUILD_DIR  a built tree with PNG output (default: build)
#   OUT        the picture (default: docs/images/graph_beside_plplot.png)
# Needs PLplot with its cairo driver (libplplot-dev, plplot-driver-cairo;
# bench/run installs them) and ImageMagick's convert.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
out=${2:-$src/docs/images/graph_beside_plplot.png}
[ -x "$build/examples/example_quick_graph" ] || { echo "graph_beside_plplot: $build/examples/example_quick_graph not built" >&2; exit 1; }
pkg-config --exists plplot || { echo "graph_beside_plplot: PLplot not found (apt-get install libplplot-dev plplot-driver-cairo)" >&2; exit 1; }
command -v convert >/dev/null || { echo "graph_beside_plplot: ImageMagick's convert not found" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O1 "$src/bench/peers/peer_plplot_graph.cpp" $(pkg-config --cflags --libs plplot) -o "$work/peer_plplot_graph"
(cd "$work" && ./peer_plplot_graph plplot.png >/dev/null)
(cd "$work" && KESTREL_OUTPUT=libplt.png "$build/examples/example_quick_graph" >/dev/null)
[ -s "$work/libplt.png" ] || { echo "graph_beside_plplot: no PNG page from libPlt (a build without PNG output?)" >&2; exit 1; }
# Each page with its caption under it, then the two side by side, halved.
for name in libplt plplot; do
  caption="libPlt: PLGRAPH + PLDATA"
  [ "$name" = plplot ] && caption="PLplot: plenv + pllab + plline + plpoin"
  convert "$work/$name.png" -background white -fill black -pointsize 28 label:"$caption" -gravity center \
    -append -bordercolor '#888888' -border 1 "$work/$name-captioned.png"
done
convert "$work/libplt-captioned.png" "$work/plplot-captioned.png" -background white +append -resize 50% \
  -strip "$out"
echo "graph_beside_plplot: $out"
