"""The report figure, as examples/report.cpp draws it: the same PostScript."""
import numpy as np

import libplt

t = np.arange(11.0)
a = [[1.00, 0.84, 0.64, 0.43, 0.22, 0.04, -0.11, -0.21, -0.27, -0.29, -0.28],
     [1.00, 0.64, 0.22, -0.11, -0.27, -0.28, -0.20, -0.09, 0.01, 0.07, 0.08],
     [1.00, 0.22, -0.27, -0.20, 0.01, 0.08, 0.03, -0.02, -0.02, 0.00, 0.01]]
err = [0.05, 0.05, 0.06, 0.06, 0.07, 0.07, 0.08, 0.08, 0.09, 0.09, 0.1]
f = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000]
model = [0.999, 0.998, 0.985, 0.941, 0.8, 0.39, 0.138, 0.0385, 0.00636, 0.0016]
measured = [0.999, 1.11, 0.838, 1.02, 0.827, 0.339, 0.157, 0.0363, 0.00594, 0.00183]
libplt.PLINITIALIZE()
libplt.PLOPEN(0.0, 0, 4)
libplt.PLPANEL(2, 1, 1)
libplt.PLGRAPH(0.0, 10.0, -0.4, 1.2, 0, "Delay (µs)", "Amplitude (V)", "Pulse response")
for k, alpha in enumerate(["0.5", "1", "2"]):
    libplt.PLLABEL(f"α = {alpha}")
    libplt.PLDATA(t, a[k], 11, -1)
    if k == 0:
        libplt.PLERRBARS(t, a[0], 11, err, err, idir=2, cap=0.08)
libplt.PLLEGEND(0)
libplt.PLPANEL(2, 1, 2)
libplt.PLGRAPH(1.0, 1000.0, 1e-3, 2.0, 3, "Frequency (kHz)", "Power (relative)", "Spectrum")
libplt.PLLABEL("model")
libplt.PLDATA(f, model, 10, -1)
libplt.PLLABEL("measured")
libplt.PLSCATTER(f, measured, 10, -1, 0.0)
libplt.PLLEGEND(3)
libplt.PLCLOSE()
