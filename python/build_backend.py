"""setuptools' build backend, taken from the interpreter itself when the
build environment has none of its own.

pip builds in an environment of its own (or, with --no-build-isolation, in
the virtual environment it installs into).  A plain virtual environment has
setuptools but not wheel, which setuptools needs to make a wheel, and an
isolated build environment has neither unless pip can download them.  Both
are on the machine already (Debian's python3-setuptools and python3-wheel):
the site directories of the interpreter the environment was made from are
put after the environment's own, so what the environment has comes first
and the build needs no network."""
import importlib.util
import site
import sys


def _interpreter_site_directories():
    base = getattr(sys, "base_prefix", sys.prefix)
    return [d for d in site.getsitepackages([base]) if d not in sys.path]


if importlib.util.find_spec("setuptools") is None or importlib.util.find_spec("wheel") is None:
    sys.path.extend(_interpreter_site_directories())
    importlib.invalidate_caches()
    missing = [m for m in ("setuptools", "wheel") if importlib.util.find_spec(m) is None]
    if missing:
        raise ImportError(f"libplt's build needs {' and '.join(missing)} (Debian: apt-get install "
                          f"python3-setuptools python3-wheel)")

from setuptools.build_meta import *  # noqa: E402,F401,F403  (the backend's hooks)


# setuptools asks pip for wheel, which is found above: asking would send pip
# to the network for it.
def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []
