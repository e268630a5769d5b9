"""Dense data from Python, as a user would draw it, in libPlt (through its
Python module) or in matplotlib (Agg for PNG, its PDF backend for PDF,
defaults otherwise: path simplification on).  Both make the same data with
the same numpy code: a noisy sine, y = sin(x) + 0.3 n with n standard
normal noise from a fixed seed, x from 0 to 100 (about 16 periods) over
the points.

    peer_python.py libplt|matplotlib line|markers N out.png|out.pdf|out.svg

line: one line of N points; markers: three such series of N points, each
with a marker on every point.  One figure of 11 x 8.5 inches, 1100 x 850
pixels for PNG, axes titled on both axes and a title.  Timed as a whole
process by bench/peers/whole_process.py."""
import sys

import numpy as np


def data(n, k):
    rng = np.random.default_rng(k + 1)
    x = np.linspace(0.0, 100.0, n, dtype=np.float64)
    y = np.sin(x + k) + 0.3 * rng.standard_normal(n) + 3.0 * k
    return x, y


def with_libplt(kind, n, out):
    import libplt
    series = 1 if kind == "line" else 3
    xs, ys = zip(*(data(n, k) for k in range(series)))
    libplt.PLINITIALIZE()
    libplt.PLOPEN(0.0, 0, 0)
    ymin = min(float(y.min()) for y in ys)
    ymax = max(float(y.max()) for y in ys)
    libplt.PLGRAPH(0.0, 100.0, ymin, ymax, 0, "x", "y", "dense data")
    for k in range(series):
        libplt.NEWCOLOR(3 + k)
        libplt.PLDATA(xs[k].astype(np.float32), ys[k].astype(np.float32), n, -1 if kind == "line" else 1)
    libplt.PLSAVE(out)
    libplt.PLCLOSE()


def with_matplotlib(kind, n, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(11, 8.5), dpi=100)
    for k in range(1 if kind == "line" else 3):
        x, y = data(n, k)
        if kind == "line":
            ax.plot(x, y, lw=0.8)
        else:
            ax.plot(x, y, lw=0.8, marker="o", ms=2)
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.set_title("dense data")
    fig.savefig(out)


def main():
    who, kind, n, out = sys.argv[1], sys.argv[2], int(float(sys.argv[3])), sys.argv[4]
    (with_libplt if who == "libplt" else with_matplotlib)(kind, n, out)


main()
