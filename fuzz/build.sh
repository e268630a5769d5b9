#!/usr/bin/env bash
# Builds the libFuzzer targets with clang: plt_fuzz, of the library
# sources, the call decoder, the PostScript, PDF and SVG checkers and the
# target, and web_fuzz, the browser layer's request handling; all with
# AddressSanitizer and UndefinedBehaviorSanitizer (and libpng and AGG for
# PNG output when they are installed).
# PLT_FUZZ_SANITIZERS=none builds the same target without the sanitizers,
# for profiling under callgrind (fuzz/measure_cost.sh): what the sanitizers
# cost is the difference between the two builds.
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
# -ffp-contract=off as in the library's own build: single-precision results
# must not depend on fused multiply-adds.
sanitizers=${PLT_FUZZ_SANITIZERS:-address,undefined}
sanitize=(-fsanitize="$sanitizers" -fno-sanitize-recover=all)
link_sanitizers=fuzzer,$sanitizers
debug=-g
if [ "$sanitizers" = none ]; then
  sanitize=()
  link_sanitizers=fuzzer
  # valgrind's reader knows DWARF 4, not clang's default 5.
  debug=-gdwarf-4
fi
flags=(-std=c++20 "$debug" -O2 -fno-omit-frame-pointer -ffp-contract=off "${sanitize[@]}"
       -I"$src/libPlt" -I"$src/libPlt/include" -I"$src/fuzz")
# Coverage guides the fuzzer through the library and the call decoder; the
# target and the PostScript checker only judge, and are left uninstrumented
# (they would cost time and count as coverage of their own).  Comparisons
# are traced in the decoder only: the values the library compares with are
# in the decoder's tables of edge values, and tracing every loop bound of
# the library costs a quarter of its time.
guided=-fsanitize=fuzzer-no-link
untraced="-fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp"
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
# The library's Linux sources: every module but the Win32 window layer and
# the browser layer's server (its page decoder, window/web_wire.cpp, is in).
library_sources=()
while IFS= read -r f; do
  library_sources+=("$f")
done < <(find "$src/libPlt" -name '*.cpp' ! -path '*/window/win32.cpp' ! -path '*/window/x11.cpp' \
           ! -path '*/window/web.cpp' ! -path '*/window/web_surface.cpp' | sort)
# The X11 windows, built as in the library's build.
platform_sources=("$src"/libPlt/window/x11.cpp)
guided_sources=("$src"/fuzz/plt_calls.cpp)
# The PDF checker inflates streams with the tests' own reader (tests/support/inflate_stream.cpp).
judging_sources=("$src"/fuzz/ps_check.cpp "$src"/fuzz/vector_check.cpp "$src"/tests/support/inflate_stream.cpp
                 "$src"/fuzz/plt_fuzz.cpp)
# The judges (the checkers and the target's own code) are plain optimised
# code, without the sanitizers: they read back every file an input writes,
# which under the sanitizers cost a third of the target's time, and what
# they check is the library's output, not themselves.
judge_flags=(-std=c++20 -O2 -I"$src/libPlt" -I"$src/libPlt/include" -I"$src/fuzz" -I"$src/tests/support")
if [ ${#png_libs[@]} -gt 0 ]; then
  judge_flags+=(-DPLT_WITH_PNG $(pkg-config --cflags libpng))
fi
# Four compilers at most: the machine is shared.
compile() {  # compiler options, then sources
  local options=$1
  shift
  printf '%s\n' "$@" | xargs -P 4 -I{} sh -c \
    'f="{}"; o="'"$out"'/obj/$(echo "${f#'"$src"'/}" | tr / _ | sed "s/\\.cpp\$//").o"; exec '"$cxx"' '"$options"' -c "$f" -o "$o"'
}
compile "${flags[*]} $untraced" "${library_sources[@]}"
compile "${flags[*]} $untraced" "${platform_sources[@]}"
compile "${flags[*]} $guided" "${guided_sources[@]}"
compile "${judge_flags[*]}" "${judging_sources[@]}"
objs=()
# Built from the sources without PLT_HAVE_LIBDEFLATE, the PDF device packs with zlib.
for f in "${library_sources[@]}" "${platform_sources[@]}" "${guided_sources[@]}" "${judging_sources[@]}"; do
  objs+=("$out/obj/$(echo "${f#"$src"/}" | tr / _ | sed 's/\.cpp$//').o")
done
"$cxx" -fsanitize="$link_sanitizers" "${objs[@]}" "${png_libs[@]}" -lX11 -lpthread -lz -o "$out/plt_fuzz"
echo "built $out/plt_fuzz"

# The second target, fuzz/web_fuzz.cpp: the browser layer's request
# handling (window/web_request.cpp, among the library's sources above, and
# Beast's parsers, whose code is made in the target's own object, guided
# with its comparisons traced) and the page's messages after a handshake.
compile "${flags[*]} $guided" "$src/fuzz/web_fuzz.cpp"
web_objs=("$out/obj/fuzz_web_fuzz.o")
for f in "${library_sources[@]}" "${platform_sources[@]}"; do
  web_objs+=("$out/obj/$(echo "${f#"$src"/}" | tr / _ | sed 's/\.cpp$//').o")
done
"$cxx" -fsanitize="$link_sanitizers" "${web_objs[@]}" "${png_libs[@]}" -lX11 -lpthread -lz -o "$out/web_fuzz"
echo "built $out/web_fuzz"
