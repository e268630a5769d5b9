"""The build steps pyproject.toml cannot say: where the shared library is,
or (LIBPLT_BUNDLE=1) the shared library built and carried in the wheel."""
import os
import pathlib
import shutil
import subprocess

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

SOURCE = pathlib.Path(__file__).resolve().parent.parent
BUNDLE = os.environ.get("LIBPLT_BUNDLE") == "1"
LIBRARY = "libPlt.so.1"


def installed_libdir():
    """The library directory of an installed libPlt, as its pkg-config file
    says; None when there is none to ask."""
    try:
        done = subprocess.run(["pkg-config", "--variable=libdir", "libPlt"], capture_output=True,
                              text=True, check=False)
    except OSError:
        return None
    if done.returncode != 0 or not done.stdout.strip():
        return None
    libdir = os.path.normpath(done.stdout.strip())
    return libdir if os.path.exists(os.path.join(libdir, LIBRARY)) else None


def build_shared_library(where):
    """libPlt.so.1 built from this source tree with CMake, nothing but the
    library (no tests, examples or Fortran): offline, as every part it needs
    is on the machine."""
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "2")
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(where), "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_SHARED_LIBS=ON", "-DPLT_BUILD_TESTS=OFF", "-DPLT_BUILD_BENCH=OFF",
                    "-DPLT_BUILD_EXAMPLES=OFF", "-DPLT_FORTRAN=OFF", "-DPLT_PYTHON=OFF"], check=True)
    subprocess.run(["cmake", "--build", str(where), "--target", "Plt", "-j", jobs], check=True)
    return where / "libPlt" / LIBRARY


class BuildPy(build_py):
    def run(self):
        super().run()
        package = pathlib.Path(self.build_lib) / "libplt"
        # The build directory outlives a build: what an earlier one of the
        # other kind left there must not ride along.
        for stale in (package / LIBRARY, package / "_libdir.py"):
            stale.unlink(missing_ok=True)
        if BUNDLE:
            built = build_shared_library(pathlib.Path(self.build_lib).parent / "libPlt-shared")
            shutil.copyfile(built, package / LIBRARY)  # the file itself, not the link
            return
        libdir = installed_libdir()
        if libdir:
            (package / "_libdir.py").write_text(
                "# Written by pip from pkg-config: where libPlt.so.1 was installed.\n"
                f"LIBDIR = {libdir!r}\n")


class Distribution(Distribution):
    # A wheel that carries the shared library is for this platform only.
    def has_ext_modules(self):
        return BUNDLE


setup(cmdclass={"build_py": BuildPy}, distclass=Distribution)
