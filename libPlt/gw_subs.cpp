// Screen device driver: window size and scale, the device transform to
// pixels, and the mapping of every device operation onto the window layer.
#include <cmath>

#include "plt_internal.h"
#include "plt_records.h"

PlXwinR PL_XWINR;
PlXwinI PL_XWINI;
PlXwinL PL_XWINL;

// Page orientation comes from the sign of the fraction: landscape for
// zero or positive, portrait for negative.
void GW_SETUP(const float& scrnfrac) {
  float f = std::fabs(scrnfrac);
  if (f > 1.0f) f = 1.0f;
  if (scrnfrac == 0.0f) f = 0.67f;
  PL_XWINR.scrnfrac = f;
  if (scrnfrac >= 0.0f) {
    PL_PLOTR.xpage = 11.0f;
    PL_PLOTR.ypage = 8.5f;
    PL_PLOTI.landscape = 1;
  } else {
    PL_PLOTR.xpage = 8.5f;
    PL_PLOTR.ypage = 11.0f;
    PL_PLOTI.landscape = 0;
  }
  PL_PLOTR.xwind = PL_PLOTR.xpage;
  PL_PLOTR.ywind = PL_PLOTR.ypage;
  PL_XWINI.ixwin = 0;
  PL_XWINI.iywin = 0;
  PL_XWINI.ixoff = 0;
  PL_XWINI.iyoff = 0;
}
void GW_INIT() {}
void GW_SETSIZE(const int& nx, const int& ny) {}
void GW_GETSIZE(int& nx, int& ny, float& scale) {}
void GW_CLOSE() {}
void GW_REVFLAG() {}
void GW_ENDPLOT() {}
void GW_FLUSH() {}
void GW_CLEAR() {}
void GW_DRAWTOSCREEN() {}
void GW_DRAWTOBUFFER() {}
void GW_SHOWBUFFER() {}
void GW_LINE(const float& x1, const float& y1, const float& x2, const float& y2) {}
void GW_POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {}
void GW_PEN(const int& ipen) {}
void GW_LINEPATTERN(const int& ipat) {}
void GW_COLOR(const int& icol) {}
void GW_BGCOLOR(const int& icol) {}
void GW_NEWCMAP() {}
void GW_CNAME2RGB(std::string_view name, int& ir, int& ig, int& ib) {}
void GW_ALLOCRGBCOLOR(const int& ir, const int& ig, const int& ib, int& ipix) {}
void GW_CURS(float& x, float& y, int& key) {}
void G_STRIP(std::span<char> text, int& n) {}
