#!/usr/bin/env bash
# Builds the four demos out of tree against a fresh install of libPlt, with
# nothing but what is installed (libPlt.h, plt_records.h, the library and
# its pkg-config file): a program started from a copy of a demo builds the
# same way.
# Usage: test_demos_installed.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
mkdir "$work/demos"
cp "$src"/demos/demo_*.cpp "$work/demos/"
for demo in "$work"/demos/demo_*.cpp; do
  name=$(basename "$demo" .cpp)
  g++ -std=c++20 -Wall -Wextra -Werror $(pkg-config --cflags libPlt) -o "$work/demos/$name" "$demo" \
    $(pkg-config --libs --static libPlt)
  echo "ok: $name"
done
