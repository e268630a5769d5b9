// The public zoom calls: the zoom transform and its inverse, and the zoom
// set, read back and cleared.  The zoom is not recorded: it survives
// REPLOT and every PLOPEN but the first.  The blow-up dialogue that
// chooses a zoom with the pointer is in core/zoom_dialogue.cpp.
#include <cmath>
#include <string>

#include "core/core.h"
#include "console/console.h"

float X_ABS2ZM(const float& x) { return x_abs2zm(x); }
float Y_ABS2ZM(const float& y) { return y_abs2zm(y); }
float X_ZM2ABS(const float& x) { return x / plotr().xzfac - plotr().xzoff; }
float Y_ZM2ABS(const float& y) { return y / plotr().yzfac - plotr().yzoff; }

void NEWZOOMABS(const float& xoff, const float& yoff, const float& xfac, const float& yfac) {
  const CallThatCanFail call;
  // The inverse divides by the factors, and everything drawn passes the
  // zoom: a zero or non-finite value would lose the whole picture.
  if (!std::isfinite(xoff) || !std::isfinite(yoff) || !std::isfinite(xfac) ||
      !std::isfinite(yfac) || xfac == 0.0f || yfac == 0.0f) {
    std::string rec("NEWZOOMABS: invalid zoom, not changed:");
    free_real(rec, xoff);
    free_real(rec, yoff);
    free_real(rec, xfac);
    free_real(rec, yfac);
    console_free(rec);
    return;
  }
  plotr().xzoff = xoff;
  plotr().yzoff = yoff;
  plotr().xzfac = xfac;
  plotr().yzfac = yfac;
}

void GETZOOMABS(float& xoff, float& yoff, float& xfac, float& yfac) {
  xoff = plotr().xzoff;
  yoff = plotr().yzoff;
  xfac = plotr().xzfac;
  yfac = plotr().yzfac;
}

// The identity zoom; also the zoom of the program's first PLOPEN.
void CLRZOOM() {
  plotr().xzoff = 0.0f;
  plotr().yzoff = 0.0f;
  plotr().xzfac = 1.0f;
  plotr().yzfac = 1.0f;
}
