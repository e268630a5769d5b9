#!/usr/bin/env bash
# The Python wheel that carries its own libPlt.so.1: built from this tree
# (LIBPLT_BUNDLE=1: CMake builds the shared library into the wheel),
# installed into a fresh virtual environment, and used there with no
# library anywhere else on the loader's path: a plot, an error heard as
# PltError, and the page as PNG.  Offline: setuptools and wheel come from
# Debian's packages.  Usage: test_python_wheel.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 -m venv "$work/venv"
CMAKE_BUILD_PARALLEL_LEVEL=${1:-2} LIBPLT_BUNDLE=1 \
  "$work/venv/bin/pip" wheel -q --no-build-isolation --no-deps --no-index -w "$work/wheels" ./python
"$work/venv/bin/pip" install -q --no-index "$work"/wheels/libplt-*.whl
cd "$work"
env -u LD_LIBRARY_PATH -u LIBPLT_LIBRARY -u PYTHONPATH "$work/venv/bin/python" - <<'PY'
import os
import libplt

assert os.path.dirname(libplt._lib._name) == os.path.dirname(libplt.__file__), libplt._lib._name
libplt.PLINITIALIZE()
libplt.PLOPEN(0.0, 0, 2)
libplt.POLYLINE([1, 3, 5], [1, 4, 2], 3, 0)
try:
    libplt.COLORSPECTRUMTRP(10, 2, [255, 0, 0, 0, 0, 255], [1.0, -3.0])
    raise SystemExit("no PltError")
except libplt.PltError:
    pass
assert libplt.page()._repr_png_()[:8] == b"\x89PNG\r\n\x1a\n"
libplt.PLCLOSE()
assert open("plot.ps").read().endswith("%%Trailer\n%%Pages:    1\n")
print("wheel", libplt.__version__, "with its own", os.path.basename(libplt._lib._name), ": ok")
PY
