"""The report figure of examples/report.py, drawn by matplotlib: the same data."""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt
import numpy as np

t = np.arange(11.0)
a = [[1.00, 0.84, 0.64, 0.43, 0.22, 0.04, -0.11, -0.21, -0.27, -0.29, -0.28],
     [1.00, 0.64, 0.22, -0.11, -0.27, -0.28, -0.20, -0.09, 0.01, 0.07, 0.08],
     [1.00, 0.22, -0.27, -0.20, 0.01, 0.08, 0.03, -0.02, -0.02, 0.00, 0.01]]
err = [0.05, 0.05, 0.06, 0.06, 0.07, 0.07, 0.08, 0.08, 0.09, 0.09, 0.1]
f = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000]
model = [0.999, 0.998, 0.985, 0.941, 0.8, 0.39, 0.138, 0.0385, 0.00636, 0.0016]
measured = [0.999, 1.11, 0.838, 1.02, 0.827, 0.339, 0.157, 0.0363, 0.00594, 0.00183]
fig, (left, right) = plt.subplots(1, 2, figsize=(11, 8.5))
for k, alpha in enumerate(["0.5", "1", "2"]):
    left.plot(t, a[k], label=f"α = {alpha}")
left.errorbar(t, a[0], yerr=err, fmt="none", capsize=3, color="C0")
left.set(xlim=(0, 10), ylim=(-0.4, 1.2), xlabel="Delay (µs)", ylabel="Amplitude (V)", title="Pulse response")
left.legend(loc="best")
right.loglog(f, model, label="model")
right.scatter(f, measured, label="measured", color="C1")
right.set(xlim=(1, 1000), ylim=(1e-3, 2), xlabel="Frequency (kHz)", ylabel="Power (relative)", title="Spectrum")
right.legend(loc="lower left")
fig.savefig(sys.argv[1] if len(sys.argv) > 1 else "report_matplotlib.png", dpi=100)
