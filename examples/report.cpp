// The report figure: two panels, three series with a legend, a log
// axis, error bars.  report.f90 and report.py draw the same PostScript.
#include "libPlt.h"

int main() {
  const float t[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const float a[3][11] = {{1.00f, 0.84f, 0.64f, 0.43f, 0.22f, 0.04f, -0.11f, -0.21f, -0.27f, -0.29f, -0.28f},
                          {1.00f, 0.64f, 0.22f, -0.11f, -0.27f, -0.28f, -0.20f, -0.09f, 0.01f, 0.07f, 0.08f},
                          {1.00f, 0.22f, -0.27f, -0.20f, 0.01f, 0.08f, 0.03f, -0.02f, -0.02f, 0.00f, 0.01f}};
  const float err[11] = {0.05f, 0.05f, 0.06f, 0.06f, 0.07f, 0.07f, 0.08f, 0.08f, 0.09f, 0.09f, 0.1f};
  const float f[10] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
  const float model[10] = {0.999f, 0.998f, 0.985f, 0.941f, 0.8f, 0.39f, 0.138f, 0.0385f, 0.00636f, 0.0016f};
  const float measured[10] = {0.999f, 1.11f, 0.838f, 1.02f, 0.827f, 0.339f, 0.157f, 0.0363f, 0.00594f, 0.00183f};
  const char* names[3] = {"α = 0.5", "α = 1", "α = 2"};
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 4);  // landscape, colour PostScript into plot.ps
  PLPANEL(2, 1, 1);
  PLGRAPH(0.0f, 10.0f, -0.4f, 1.2f, 0, "Delay (µs)", "Amplitude (V)", "Pulse response");
  for (int k = 0; k < 3; ++k) {
    PLLABEL(names[k]);
    PLDATA(t, a[k], 11, -1);
    if (k == 0) PLERRBARS(t, a[0], 11, err, err, 2, 0.08f);  // in the colour of the series before
  }
  PLLEGEND(0);
  PLPANEL(2, 1, 2);
  PLGRAPH(1.0f, 1000.0f, 1e-3f, 2.0f, 3, "Frequency (kHz)", "Power (relative)", "Spectrum");
  PLLABEL("model");
  PLDATA(f, model, 10, -1);
  PLLABEL("measured");
  PLSCATTER(f, measured, 10, -1, 0.0f);
  PLLEGEND(3);
  PLCLOSE();
}
