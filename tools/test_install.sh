#!/usr/bin/env bash
# Installs the built libPlt into a fresh temporary prefix, then builds the
# example graph out of tree three ways (CMake find_package, make with
# pkg-config, a plain gfortran line) and runs each, checking its plot.ps.
# Usage: test_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

check_plot() {  # dir: run ./graph there and check one complete page
  (cd "$1" && ./graph >/dev/null)
  grep -q '^%%Pages:    1$' "$1/plot.ps" || { echo "no complete plot.ps in $1"; exit 1; }
  echo "ok: $1"
}

# 1. CMake package.
mkdir -p "$work/cmake"
cmake -S "$src/examples/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
check_plot "$work/cmake"

# 2. make with pkg-config.
mkdir -p "$work/make/consumer"
cp "$src/examples/consumer/Makefile" "$work/make/consumer/"
cp "$src/examples/graph.cpp" "$work/make/"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -s -C "$work/make/consumer" graph
check_plot "$work/make/consumer"

# 3. gfortran command line.
mkdir -p "$work/fortran"
gfortran -o "$work/fortran/graph" "$src/examples/graph.f" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --libs --static libPlt)
check_plot "$work/fortran"
