// A labelled graph with axes, drawn into plot.ps: a damped oscillation
// scaled with SCALE, axes with AXIS, the data with LINE.
#include <cmath>

#include "libPlt.h"

int main() {
  constexpr int n = 50;
  float t[n + 2], v[n + 2];  // SCALE stores its first value and step behind the data
  for (int i = 0; i < n; ++i) {
    t[i] = 0.1f * static_cast<float>(i);
    v[i] = std::exp(-0.5f * t[i]) * std::cos(3.0f * t[i]);
  }
  PLOTS(0, 0, 0);  // PostScript only
  PLOT(1.5f, 1.0f, -3);
  SCALE(t, 8.0f, n, 1);
  SCALE(v, 6.0f, n, 1);
  AXIS(0.0f, 0.0f, "TIME (S)", -8, 8.0f, 0.0f, t[n], t[n + 1]);
  AXIS(0.0f, 0.0f, "VOLTAGE (V)", 11, 6.0f, 90.0f, v[n], v[n + 1]);
  LINE(t, v, n, 1, 1, 4);
  SYMBOL(1.0f, 6.3f, 0.21f, "DAMPED OSCILLATION", 0.0f, 18);
  PLOT(0.0f, 0.0f, 999);
}
