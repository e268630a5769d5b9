"""A scatter of N markers into one PNG or PDF file, from Python, by libPlt
or by matplotlib, the same data in both (numpy's normal noise, seed 1, x
and y apart), one figure of 11 x 8.5 inches (1100 x 850 pixels), titles
on both axes and a title, filled round markers 2 points across
(matplotlib's s=4).  The whole run is timed, from before the imports to
the file closed, and printed as bench/run reads it:
  @peers seconds S rss_kb K

usage: scatter.py libplt|matplotlib N out.png|out.pdf
"""
import time

start = time.perf_counter()

import os
import resource
import sys

import numpy

library, n, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rng = numpy.random.default_rng(1)
x = rng.standard_normal(n)
y = rng.standard_normal(n)

if library == "matplotlib":
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(11, 8.5), dpi=100)
    ax.scatter(x, y, s=4)
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.set_title("Normal noise")
    fig.savefig(out)
else:
    os.environ["KESTREL_OUTPUT"] = out
    import libplt

    libplt.PLINITIALIZE()
    libplt.PLOPEN(0.0, 0, 0)
    libplt.PLAUTOGRAPH(x, y, n, 0, "x", "y", "Normal noise")
    libplt.PLSTYLE(0, 0, 1, 0.0, 1)
    libplt.PLSCATTER(x, y, n, 1, 2.0 / 72.0)
    libplt.PLCLOSE()

seconds = time.perf_counter() - start
print(f"@peers seconds {seconds:.6f} rss_kb {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}", file=sys.stderr)
