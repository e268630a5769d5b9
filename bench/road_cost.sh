#!/usr/bin/env bash
# The cost of a drawing call on the road (public call -> record -> _1
# routine -> clip -> device table -> device), in instructions a call, for
# this tree and for another copy of it (the tree before a change, say):
# bench/road_calls.cpp built against each copy's static libPlt (Release)
# and run under callgrind, with no device and with PostScript.
#
# usage: bench/road_cost.sh OTHER_SOURCE_TREE
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
other=$(cd "${1:?usage: bench/road_cost.sh OTHER_SOURCE_TREE}" && pwd)
command -v valgrind >/dev/null || {
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends valgrind >/dev/null
}
work=$(mktemp -d "${TMPDIR:-/tmp}/plt_road.XXXXXX")
trap 'rm -rf "$work"' EXIT

build_calls() {  # SOURCE NAME
  cmake -S "$1" -B "$work/$2" -DCMAKE_BUILD_TYPE=Release -DPLT_BUILD_TESTS=OFF >"$work/$2.log" 2>&1
  cmake --build "$work/$2" -j4 --target Plt >>"$work/$2.log" 2>&1 || { tail -20 "$work/$2.log"; exit 1; }
  local lib
  lib=$(find "$work/$2" -name libPlt.a | head -1)
  g++ -O2 -std=c++20 -I"$1/libPlt/include" "$root/bench/road_calls.cpp" "$lib" \
    $(pkg-config --libs x11 xext libpng zlib 2>/dev/null) -lagg -ldeflate -pthread -o "$work/$2/road_calls"
}

instructions() {  # PROGRAM DEVICE
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" "$2" 2>&1) |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

build_calls "$other" other
build_calls "$root" this
printf '%-12s %14s %14s %8s\n' device other this change
for device in none postscript; do
  a=$(instructions "$work/other/road_calls" "$device")
  b=$(instructions "$work/this/road_calls" "$device")
  awk -v d="$device" -v a="$a" -v b="$b" \
    'BEGIN { printf "%-12s %14.1f %14.1f %+7.2f%%\n", d, a / 1e6, b / 1e6, 100 * (b / a - 1) }'
done
echo "(instructions a call: a million PLOTABS calls, program start and end included)"
