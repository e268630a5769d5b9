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
import os
import site
import sys


def _how_to_get(missing):
    """What gives this interpreter the modules: Debian's packages for
    Debian's own Python, pip into the interpreter otherwise (a Python built
    or installed by other means, pyenv's, conda's, does not see Debian's)."""
    base = getattr(sys, "base_prefix", sys.prefix)
    if os.path.exists("/etc/debian_version") and os.path.realpath(base) == "/usr":
        return "apt-get install " + " ".join(f"python3-{m}" for m in missing)
    return (f"{sys.executable} -m pip install {' '.join(missing)} (from a machine with network, or "
            f"from the wheel files: pip install --no-index --find-links DIR {' '.join(missing)})")


def _interpreter_site_directories():
    base = getattr(sys, "base_prefix", sys.prefix)
    return [d for d in site.getsitepackages([base]) if d not in sys.path]


if importlib.util.find_spec("setuptools") is None or importlib.util.find_spec("wheel") is None:
    sys.path.extend(_interpreter_site_directories())
    importlib.invalidate_caches()
    missing = [m for m in ("setuptools", "wheel") if importlib.util.find_spec(m) is None]
    if missing:
        raise ImportError(f"libplt's build needs {' and '.join(missing)}: {_how_to_get(missing)}")

from setuptools.build_meta import *  # noqa: E402,F401,F403  (the backend's hooks)


# setuptools asks pip for wheel, which is found above: asking would send pip
# to the network for it.
def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []
