#!/usr/bin/env bash
# Builds the libFuzzer target with clang: the library sources, the call
# decoder, the PostScript, PDF and SVG checkers and the target, all with
# AddressSanitizer and UndefinedBehaviorSanitizer (and libpng and AGG for
# PNG output when they are installed).
# Usage: fuzz/build.sh [--if-available] <output directory>
# Exit status 77 when clang++ or its libFuzzer is not available; with
# --if-available that case is a message and status 0 (the build goes on).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
missing=77
if [ "${1:-}" = "--if-available" ]; then
  missing=0
  shift
fi
out=${1:?usage: fuzz/build.sh [--if-available] <output directory>}
mkdir -p "$out/obj"
cxx=${CLANGXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
  echo "fuzz/build.sh: $cxx not found: the fuzz target is not built" >&2
  exit $missing
fi
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined
       -fno-sanitize-recover=all -I"$src/libPlt" -I"$src/fuzz")
# libFuzzer comes with clang's runtime; a clang without it cannot link a target.
probe="$out/obj/probe.cpp"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe"
if ! "$cxx" -fsanitize=fuzzer "$probe" -o "$out/obj/probe" 2>/dev/null; then
  echo "fuzz/build.sh: $cxx cannot link with -fsanitize=fuzzer: the fuzz target is not built" >&2
  exit $missing
fi
# PNG output when libpng and AGG are there, as in the library's own build.
png_libs=()
if pkg-config --exists libpng 2>/dev/null && [ -e /usr/include/agg2/agg_basics.h ]; then
  flags+=(-DPLT_WITH_PNG -isystem /usr/include/agg2 $(pkg-config --cflags libpng))
  png_libs=(-lagg $(pkg-config --libs libpng) -lz)
fi
# The library's Linux sources: every module but the Win32 window layer.
sources=()
for f in "$src"/libPlt/*.cpp; do
  case $(basename "$f") in W32win*) ;; *) sources+=("$f") ;; esac
done
sources+=("$src"/fuzz/plt_calls.cpp "$src"/fuzz/ps_check.cpp "$src"/fuzz/vector_check.cpp "$src"/fuzz/plt_fuzz.cpp)
# Four compilers at most: the machine is shared.
printf '%s\n' "${sources[@]}" | xargs -P 4 -I{} sh -c \
  'f="{}"; o="'"$out"'/obj/$(basename "$f" .cpp).o"; exec '"$cxx"' '"${flags[*]}"' -c "$f" -o "$o"'
objs=()
for f in "${sources[@]}"; do objs+=("$out/obj/$(basename "$f" .cpp).o"); done
# Built from the sources without PLT_HAVE_LIBDEFLATE, the PDF device packs with zlib.
"$cxx" -fsanitize=fuzzer,address,undefined "${objs[@]}" "${png_libs[@]}" -lX11 -lpthread -lz -o "$out/plt_fuzz"
echo "built $out/plt_fuzz"
