// A graph in three calls: PLOPEN starts the plot, PLGRAPH draws a labelled
// axes box that fits the data and makes data units the user units,
// PLDATA draws each series.  The capacitor of the legacy plot
// (examples/gallery/legacy_plot.cpp), charging and discharging through the
// same time constant, sampled every two milliseconds.
#include <cmath>

#include "libPlt.h"

int main() {
  constexpr int n = 7;
  constexpr float tau = 3.0f;  // ms
  float t[n], up[n], down[n];
  for (int i = 0; i < n; ++i) {
    t[i] = 2.0f * static_cast<float>(i);
    down[i] = 10.0f * std::exp(-t[i] / tau);
    up[i] = 10.0f - down[i];
  }
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);  // landscape page, PostScript only, file plot.ps
  PLGRAPH(0.0f, 12.0f, 0.0f, 10.0f, 0, "Time (ms)", "Voltage (V)", "A capacitor charging and discharging");
  PLDATA(t, up, n, 2);    // triangles, joined
  PLDATA(t, down, n, 0);  // squares, joined
  PLCLOSE();
}
