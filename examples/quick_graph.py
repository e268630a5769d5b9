"""A graph in three calls, as examples/quick_graph.cpp draws it: PLOPEN,
PLGRAPH (the labelled axes box, data units from then on) and PLDATA for
each series, into plot.ps."""
import math

import libplt

tau = 3.0  # ms
t = [2.0 * i for i in range(7)]
down = [10.0 * math.exp(-x / tau) for x in t]
up = [10.0 - v for v in down]

libplt.PLINITIALIZE()
libplt.PLOPEN(0.0, 0, 2)
libplt.PLGRAPH(0.0, 12.0, 0.0, 10.0, 0, "Time (ms)", "Voltage (V)", "A capacitor charging and discharging")
libplt.PLDATA(t, up, len(t), 2)    # triangles, joined
libplt.PLDATA(t, down, len(t), 0)  # squares, joined
libplt.PLCLOSE()
