#!/usr/bin/env bash
# Installs the built libPlt into a fresh temporary prefix, and libPlt of
# the other kind (shared for a static build tree, static for a shared one),
# built from the same sources, into a second.  Against each it builds the
# example graph out of tree four ways (CMake find_package, make with
# pkg-config, a plain gfortran line, gfortran with module libplt), runs
# each and checks its plot.ps: every one must be the same file.  Against
# the shared one it also runs the Python example with nothing but
# PYTHONPATH set, as cmake --install says.
# Usage: test_install.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if grep -q '^BUILD_SHARED_LIBS:BOOL=ON$' "$build/CMakeCache.txt"; then
  this=shared other=static other_shared=OFF
else
  this=static other=shared other_shared=ON
fi
cmake --install "$build" --prefix "$work/$this" >"$work/install-$this.log"
cmake -S "$src" -B "$work/build-$other" -DBUILD_SHARED_LIBS=$other_shared -DPLT_BUILD_TESTS=OFF \
  -DPLT_BUILD_BENCH=OFF -DPLT_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build-$other" -j 4 --target Plt >/dev/null
cmake --install "$work/build-$other" --prefix "$work/$other" >"$work/install-$other.log"

reference=""
check_plot() {  # dir [runner...]: run ./graph there, check one complete page, the same everywhere
  local dir=$1
  shift
  (cd "$dir" && "$@" ./graph >/dev/null)
  grep -q '^%%Pages:    1$' "$dir/plot.ps" || { echo "no complete plot.ps in $dir"; exit 1; }
  if [ -z "$reference" ]; then
    reference=$dir/plot.ps
  elif ! cmp -s "$reference" "$dir/plot.ps"; then
    echo "$dir/plot.ps differs from $reference"
    exit 1
  fi
  echo "ok: $kind: $dir"
}

links_shared() {  # program kind: libPlt.so.1 is needed exactly when kind is shared
  local needed=no
  readelf -d "$1" | grep -q 'NEEDED.*\[libPlt\.so\.1\]' && needed=yes
  if [ "$2" = shared ] && [ $needed = no ]; then echo "$1 does not link libPlt.so.1"; exit 1; fi
  if [ "$2" = static ] && [ $needed = yes ]; then echo "$1 links libPlt.so.1"; exit 1; fi
}

for kind in static shared; do
  prefix=$work/$kind
  lib=$prefix/lib
  export PKG_CONFIG_PATH=$lib/pkgconfig
  if [ $kind = shared ]; then
    [ -e "$lib/libPlt.so.1" ] || { echo "no libPlt.so.1 in $lib"; exit 1; }
    [ ! -e "$lib/libPlt.a" ] || { echo "a shared install holds libPlt.a"; exit 1; }
    readelf -d "$lib/libPlt.so.1" | grep -q 'SONAME.*\[libPlt\.so\.1\]' || { echo "libPlt.so.1 lacks its SONAME"; exit 1; }
    run=(env LD_LIBRARY_PATH="$lib")
  else
    [ -e "$lib/libPlt.a" ] || { echo "no libPlt.a in $lib"; exit 1; }
    run=(env)
  fi
  mkdir -p "$work/$kind-use"
  cd "$work/$kind-use"

  # 1. CMake package: the program finds the library by its run path.
  cmake -S "$src/examples/consumer" -B cmake -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build cmake >/dev/null
  links_shared cmake/graph $kind
  check_plot cmake env

  # 2. make with pkg-config.
  mkdir -p make/consumer
  cp "$src/examples/consumer/Makefile" make/consumer/
  cp "$src/examples/graph.cpp" make/
  make -s -C make/consumer graph
  links_shared make/consumer/graph $kind
  check_plot make/consumer "${run[@]}"

  # 3. A plain gfortran line.
  mkdir -p fortran
  gfortran -o fortran/graph "$src/examples/graph.f" $(pkg-config --libs --static libPlt)
  check_plot fortran "${run[@]}"

  # 4. gfortran with module libplt, compiled from the installed source.
  mkdir -p module
  (cd module && gfortran -o graph "$prefix/include/libplt.f90" "$src/examples/graph.f90" \
     $(pkg-config --libs --static libPlt))
  check_plot module "${run[@]}"
done

# 5. Python, against the shared install: PYTHONPATH as cmake --install said.
if ! command -v python3 >/dev/null; then
  echo "python3 not found: the installed Python module is not tried"
  exit 0
fi
pythonpath=$(sed -n 's/.*Python module libplt installed: export PYTHONPATH=//p' "$work/install-shared.log")
[ -n "$pythonpath" ] || { echo "cmake --install did not say where the Python module went"; exit 1; }
mkdir -p "$work/python"
(cd "$work/python" && env -u LD_LIBRARY_PATH PYTHONPATH="$pythonpath" PYTHONDONTWRITEBYTECODE=1 \
   python3 "$src/examples/graph.py" >/dev/null)
grep -q '^%%Pages:    1$' "$work/python/plot.ps" || { echo "no complete plot.ps from Python"; exit 1; }
echo "ok: shared: python"
