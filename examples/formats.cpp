// One plot saved in every file format: a dashed grid, filled bars in the
// colours of a spectrum, a curve with markers and a caption, drawn on no
// device and written with PLSAVE to formats.ps, formats.pdf and
// formats.svg.  (Run any program with KESTREL_OUTPUT=run.pdf to get the
// same without a change to it.)
#include <cmath>

#include "libPlt.h"

int main() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);  // landscape page, no device: recorded only
  COLORSPECTRUMHUES(12, "BCGYR");

  // A grid of half-inch squares from (1, 1) to (10, 7), dotted.
  const float step[1] = {0.5f};
  PLGRIDABS(1.0f, 1.0f, 18, step, 12, step, 0x3333);

  // Twelve bars, each in the next colour of the spectrum.
  for (int k = 1; k <= 12; ++k) {
    const float x = 1.0f + 0.75f * static_cast<float>(k - 1), h = 0.5f + 0.4f * static_cast<float>(k);
    const float bx[4] = {x + 0.1f, x + 0.6f, x + 0.6f, x + 0.1f}, by[4] = {1.0f, 1.0f, 1.0f + h, 1.0f + h};
    NEWCOLOR(-k);
    POLYLINEABS(bx, by, 4, 1);
  }

  // A damped wave across them, pen 3, with a marker every tenth point.
  NEWCOLOR(1);
  NEWPEN(3);
  constexpr int n = 91;
  float x[n], y[n];
  for (int i = 0; i < n; ++i) {
    x[i] = 1.0f + 0.1f * static_cast<float>(i);
    y[i] = 4.0f + 2.0f * std::exp(-0.03f * static_cast<float>(i)) * std::sin(0.25f * static_cast<float>(i));
  }
  POLYLINEABS(x, y, n, 0);
  NEWPEN(2);
  NEWCOLOR(3);
  for (int i = 0; i < n; i += 10) PLSYMBABS(x[i], y[i], 0.15f, 0, 0.0f, 0);

  NEWCOLOR(1);
  PLCHARABS(1.0f, 7.7f, 0.3f, "Kestrel: PostScript, PDF, SVG", 0.0f, 29);

  PLSAVE("formats.ps");
  PLSAVE("formats.pdf");
  PLSAVE("formats.svg");
  PLCLOSE();
}
