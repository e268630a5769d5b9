// The legacy pen-plotter calls on one page: PLOTS starts the plot, SCALE
// fits the data to the axes, AXIS draws them, LINE draws the samples
// (joined by straight lines, or as markers alone), CURVE a smooth dashed
// curve through them, SYMBOL and NUMBER the labels.  A capacitor charging
// and another discharging through the same time constant, sampled every
// two milliseconds.
#include <cmath>
#include <string_view>

#include "libPlt.h"

int main() {
  constexpr int n = 7;
  constexpr float tau = 3.0f;  // ms
  // SCALE stores its first value and step behind the data: two spare places.
  float t[n + 2], up[n + 2], down[n + 2], both[2 * n + 2];
  for (int i = 0; i < n; ++i) {
    t[i] = 2.0f * static_cast<float>(i);
    down[i] = 10.0f * std::exp(-t[i] / tau);
    up[i] = 10.0f - down[i];
    both[i] = up[i];
    both[n + i] = down[i];
  }

  PLOTS(0, 0, 0);  // plot.ps, no window
  PLOT(1.5f, 1.0f, -3);
  SCALE(t, 6.0f, n, 1);
  // One voltage scale for both series: SCALE over all their values.
  SCALE(both, 6.0f, 2 * n, 1);
  up[n] = down[n] = both[2 * n];
  up[n + 1] = down[n + 1] = both[2 * n + 1];
  AXIS(0.0f, 0.0f, "TIME (MS)", -9, 6.0f, 0.0f, t[n], t[n + 1]);
  AXIS(0.0f, 0.0f, "VOLTAGE (V)", 11, 6.0f, 90.0f, up[n], up[n + 1]);

  // Charging: the samples joined by straight lines, a triangle on each.
  LINE(t, up, n, 1, 1, 2);
  // Discharging: a square on each sample, a smooth dashed curve through them.
  LINE(t, down, n, 1, -1, 0);
  CURVE(t, down, -n, -0.08f);

  // The legend: each series' marker (a centred symbol), then its name.
  const char triangle = 2, square = 0;
  SYMBOL(3.1f, 5.85f, 0.1f, std::string_view(&triangle, 1), 0.0f, -1);
  SYMBOL(3.3f, 5.8f, 0.12f, "CHARGING: LINE", 0.0f, 14);
  SYMBOL(3.1f, 5.6f, 0.1f, std::string_view(&square, 1), 0.0f, -1);
  SYMBOL(3.3f, 5.55f, 0.12f, "DISCHARGING: LINE, CURVE", 0.0f, 24);
  SYMBOL(3.3f, 5.3f, 0.12f, "TAU = ", 0.0f, 6);
  NUMBER(999.0f, 999.0f, 0.12f, tau, 0.0f, 1);
  SYMBOL(999.0f, 999.0f, 0.12f, " MS, HALF WAY AT ", 0.0f, 17);
  NUMBER(999.0f, 999.0f, 0.12f, tau * std::log(2.0f), 0.0f, 2);
  SYMBOL(999.0f, 999.0f, 0.12f, " MS", 0.0f, 3);

  SYMBOL(0.5f, 6.4f, 0.21f, "RC CHARGE AND DISCHARGE", 0.0f, 23);
  PLOT(0.0f, 0.0f, 999);
}
