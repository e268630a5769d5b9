#!/usr/bin/env bash
# Draws every picture of docs/gallery.md as PNG through libPlt's own PNG
# device: each program runs unchanged with KESTREL_OUTPUT naming a PNG file,
# which receives every page it draws (one file a page).  The demos get the
# answers that docs/gallery.md shows; demo_colormap's clicks are sent to its
# plot window by examples/gallery/gallery_click (XTest).
#
# Usage: tools/make_gallery.sh [BUILD_DIR [OUT_DIR]]
#   BUILD_DIR  a built tree with the demos and examples (default: build)
#   OUT_DIR    where the pictures go (default: docs/gallery); the *.png
#              files there are replaced, and only when every picture is made
# The windows need an X server: without DISPLAY a private Xvfb is started.
# Exit status 77 (nothing written) when the build has no PNG output.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build}
out=${2:-$src/docs/gallery}
[ -d "$build" ] || { echo "make_gallery: no build tree $build (cmake -S . -B build && cmake --build build)" >&2; exit 1; }
build=$(cd "$build" && pwd)
cache=$build/CMakeCache.txt

# On a shared X server (DISPLAY set) the demos' windows take the server's
# turn with the window tests, so that no other window covers ours or takes
# our clicks: the whole run goes on under plt_screen_turn, which the tests'
# build makes (tests/support/screen_turn.h).  A private server (DISPLAY
# unset: tools/xvfb.sh, below) is nobody else's.
turn=$build/tests/plt_screen_turn
if [ -n "${DISPLAY:-}" ] && [ "${PLT_SCREEN_TURN:-}" != "$DISPLAY" ] && [ -x "$turn" ]; then
  exec "$turn" bash "$0" "$@"
fi

for program in demos/demo_voltage demos/demo_fonts demos/demo_squares demos/demo_colormap \
               examples/example_graph examples/example_quick_graph examples/example_report examples/gallery/legacy_plot \
               examples/gallery/fill_tiling; do
  [ -x "$build/$program" ] || { echo "make_gallery: $build/$program not built" >&2; exit 1; }
done

work=$(mktemp -d)
colormap_pid=""
cleanup() {
  [ -n "$colormap_pid" ] && kill "$colormap_pid" 2>/dev/null || true
  rm -rf "$work"
  # The private X server, when tools/xvfb.sh started one.
  [ -n "${plt_xvfb_pid:-}" ] && kill "$plt_xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
mkdir "$work/pictures"

fail() {  # message [console file]
  echo "make_gallery: $1" >&2
  [ -n "${2:-}" ] && [ -e "$2" ] && cat "$2" >&2
  exit 1
}

# page_files name pages: the files a run of that many pages leaves.
page_files() {
  if [ "$2" -eq 1 ]; then
    echo "$1.png"
  else
    for ((k = 0; k < $2; k++)); do printf '%s%03d.png\n' "$1" "$k"; done
  fi
}

# keep_pages name pages: checks that the run in $work/name left exactly
# those pages, and keeps them among the pictures.
keep_pages() {
  local dir=$work/$1 expected made
  expected=$(page_files "$1" "$2")
  made=$(cd "$dir" && ls -1 -- *.png 2>/dev/null | sort || true)
  [ "$made" = "$expected" ] || fail "$1: pages made: $(echo $made), expected: $(echo $expected)" "$dir/console.txt"
  for f in $expected; do mv "$dir/$f" "$work/pictures/"; done
}

# draw name dpi pages answers program...: runs the program in a directory
# of its own with the answers on its standard input.
draw() {
  local name=$1 dpi=$2 pages=$3 answers=$4
  shift 4
  mkdir "$work/$name"
  (cd "$work/$name" && printf '%s' "$answers" |
     KESTREL_OUTPUT="$name.png" KESTREL_PNG_DPI="$dpi" timeout 120 "$@" >console.txt 2>&1) ||
    fail "$name: $* ended with status $?" "$work/$name/console.txt"
  keep_pages "$name" "$pages"
}

# The legacy plot needs no window: it shows first whether PNG output is there.
mkdir "$work/probe"
(cd "$work/probe" && KESTREL_OUTPUT=probe.png "$build/examples/gallery/legacy_plot" >console.txt 2>&1) ||
  fail "legacy_plot ended with status $?" "$work/probe/console.txt"
if grep -q "PNG output is not available in this build" "$work/probe/console.txt"; then
  echo "make_gallery: skipped: this build has no PNG output"
  exit 77
fi

draw legacy_plot 100 1 "" "$build/examples/gallery/legacy_plot"
draw fill_tiling 100 1 "" "$build/examples/gallery/fill_tiling"
# The same data in three calls (PLGRAPH, PLDATA); the Fortran program must
# draw the same page, the Python one (double precision) a page.
draw quick_graph 100 1 "" "$build/examples/example_quick_graph"
if [ -x "$build/examples/example_quick_graph_f90" ]; then
  draw quick_graph_f90 100 1 "" "$build/examples/example_quick_graph_f90"
  cmp -s "$work/pictures/quick_graph.png" "$work/pictures/quick_graph_f90.png" ||
    fail "quick_graph_f90.png differs from quick_graph.png"
  rm "$work/pictures/quick_graph_f90.png"
fi

# The report figure; the Fortran program must draw the same page.
draw report_figure 100 1 "" "$build/examples/example_report"
if [ -x "$build/examples/example_report_f90" ]; then
  draw report_figure_f90 100 1 "" "$build/examples/example_report_f90"
  cmp -s "$work/pictures/report_figure.png" "$work/pictures/report_figure_f90.png" ||
    fail "report_figure_f90.png differs from report_figure.png"
  rm "$work/pictures/report_figure_f90.png"
fi

# The example graph: C++, and the Fortran 77, Fortran 90 and Python
# programs where this build has them.  The Fortran programs compute the data
# in single precision as the C++ one does and must draw the same picture;
# Python computes them in double precision, which moves a few points by a
# tenth of a point: its page must be there.
draw example_graph 100 1 "" "$build/examples/example_graph"
for variant in example_graph_f example_graph_f90; do
  [ -x "$build/examples/$variant" ] || continue
  draw "$variant" 100 1 "" "$build/examples/$variant"
  cmp -s "$work/pictures/example_graph.png" "$work/pictures/$variant.png" ||
    fail "$variant.png differs from example_graph.png"
  rm "$work/pictures/$variant.png"
done
if grep -q '^BUILD_SHARED_LIBS:BOOL=ON$' "$cache" && ! grep -q '^PLT_SANITIZE:STRING=.' "$cache" &&
   command -v python3 >/dev/null; then
  draw example_graph_py 100 1 "" env PYTHONPATH="$src/python" LD_LIBRARY_PATH="$build/libPlt" \
    PYTHONDONTWRITEBYTECODE=1 python3 "$src/examples/graph.py"
  rm "$work/pictures/example_graph_py.png"
  draw quick_graph_py 100 1 "" env PYTHONPATH="$src/python" LD_LIBRARY_PATH="$build/libPlt" \
    PYTHONDONTWRITEBYTECODE=1 python3 "$src/examples/quick_graph.py"
  rm "$work/pictures/quick_graph_py.png"
fi

# The demos open their plot window.
source "$src/tools/xvfb.sh"
trap cleanup EXIT  # in place of the one xvfb.sh set: it stops the server too

# Three passes, each after an empty answer; the colours cycle between them.
draw demo_voltage 80 3 $'\n\n\n' "$build/demos/demo_voltage"
# No PostScript of its own (-1), the default file (0), 32 colours (empty),
# then an empty answer after each of the four pages.
draw demo_fonts 90 4 $'-1\n0\n\n\n\n\n\n' "$build/demos/demo_fonts"
# Double buffered (empty), 6 colours, then end (empty): 2 * 6 + 1 frames.
draw demo_squares 40 13 $'\n6\n\n' "$build/demos/demo_squares"

# demo_colormap: saturation 100, then 150, then 0 to end; in each pass a
# click in the middle of the window (inside the triangle: its colour is
# told) and one at the top-left corner (outside: the pass ends).
click=$build/examples/gallery/gallery_click
if [ ! -x "$click" ]; then
  command -v xdotool >/dev/null || fail "demo_colormap needs $click (XTest) or xdotool to click in its window"
  click=xdotool_click
fi
xdotool_click() {  # fx fy, as gallery_click takes them
  local w
  w=$(xdotool search --name '^PltLib$' | head -1)
  [ -n "$w" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  xdotool mousemove --window "$w" "$(awk "BEGIN { print int($1 * ($WIDTH - 1)) }")" \
    "$(awk "BEGIN { print int($2 * ($HEIGHT - 1)) }")" click 1
}
dir=$work/demo_colormap
mkdir "$dir"
printf '100\n150\n0\n' >"$dir/answers.txt"
(cd "$dir" && exec env KESTREL_OUTPUT=demo_colormap.png KESTREL_PNG_DPI=60 "$build/demos/demo_colormap" \
   <answers.txt >console.txt 2>&1) &
colormap_pid=$!
console_has() {  # text count: waits until the console holds the text that many times
  local n
  for _ in $(seq 600); do
    n=$(grep -c -F -- "$1" "$dir/console.txt" 2>/dev/null || true)
    [ "${n:-0}" -ge "$2" ] && return 0
    kill -0 "$colormap_pid" 2>/dev/null || break
    sleep 0.05
  done
  fail "demo_colormap: the console never showed \"$1\" $2 times" "$dir/console.txt"
}
for pass in 1 2; do
  console_has "Click on colors..." $pass
  "$click" 0.5 0.5 || fail "demo_colormap: no plot window to click in"
  console_has " R G B  =" $((2 * pass - 1))
  "$click" 0 0 || fail "demo_colormap: no plot window to click in"
  console_has " R G B  =" $((2 * pass))
done
wait "$colormap_pid" || fail "demo_colormap ended with status $?" "$dir/console.txt"
colormap_pid=""
keep_pages demo_colormap 2

# docs/gallery.md shows exactly these pictures.
made=$(cd "$work/pictures" && ls -1 | sort)
shown=$( (grep -o 'gallery/[A-Za-z0-9_]*\.png' "$src/docs/gallery.md" || true) | sed 's|^gallery/||' | sort -u)
[ "$made" = "$shown" ] || fail "docs/gallery.md shows: $(echo $shown); made: $(echo $made)"

# ... and the code it shows after a line <!-- path --> is that file's.
for file in $(sed -n 's/^<!-- \([^ ]*\) -->$/\1/p' "$src/docs/gallery.md"); do
  awk -v marker="<!-- $file -->" '$0 == marker { m = 1; next } m == 1 && /^```/ { m = 2; next }
                                  m == 2 && /^```$/ { exit } m == 2 { print }' "$src/docs/gallery.md" |
    cmp -s - "$src/$file" || fail "docs/gallery.md shows $file other than it is"
done

mkdir -p "$out"
rm -f "$out"/*.png
mv "$work/pictures"/*.png "$out/"
echo "make_gallery: $(echo "$made" | wc -l) pictures, $(du -cb "$out"/*.png | tail -1 | cut -f1) bytes, in $out"
