"""A labelled graph with axes, drawn into plot.ps: a damped oscillation
scaled with SCALE, axes with AXIS, the data with LINE (graph.cpp and
graph.f in Python)."""
import math

import libplt as plt

n = 50
t = [0.1 * i for i in range(n)] + [0.0, 0.0]  # SCALE stores its first value and step behind the data
v = [math.exp(-0.5 * x) * math.cos(3.0 * x) for x in t[:n]] + [0.0, 0.0]
plt.PLOTS(0, 0, 0)  # PostScript only
plt.PLOT(1.5, 1.0, -3)
plt.SCALE(t, 8.0, n, 1)
plt.SCALE(v, 6.0, n, 1)
plt.AXIS(0.0, 0.0, "TIME (S)", -8, 8.0, 0.0, t[n], t[n + 1])
plt.AXIS(0.0, 0.0, "VOLTAGE (V)", 11, 6.0, 90.0, v[n], v[n + 1])
plt.LINE(t, v, n, 1, 1, 4)
plt.SYMBOL(1.0, 6.3, 0.21, "DAMPED OSCILLATION", 0.0, 18)
plt.PLOT(0.0, 0.0, 999)
