#!/usr/bin/env bash
# Rebuilds the seed corpus fuzz/corpus/ and the regression inputs written
# by fuzz/make_corpus.cpp in tests/reliability/regress/, linked
# with a built libPlt.a.  Usage: fuzz/make_corpus.sh <build directory>
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz/make_corpus.sh <build directory with libPlt/libPlt.a>}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The archive's own dependencies, as its pkg-config file names them.
libs=$(sed -n 's/^Libs.private: //p' "$build/libPlt/libPlt.pc")
g++ -std=c++20 -O1 -I"$src/libPlt" -I"$src/libPlt/include" -I"$src/fuzz" "$src/fuzz/make_corpus.cpp" "$src/fuzz/plt_calls.cpp" \
  "$build/libPlt/libPlt.a" $libs -o "$tmp/make_corpus"
# tests/reliability/regress/ also keeps inputs copied from fuzz findings as they were
# found: those stay, the ones written here are written anew.
rm -f "$src"/fuzz/corpus/*
mkdir -p "$src/fuzz/corpus" "$src/tests/reliability/regress"
"$tmp/make_corpus" "$src/fuzz/corpus" "$src/tests/reliability/regress"
ls -l "$src/fuzz/corpus" "$src/tests/reliability/regress"
