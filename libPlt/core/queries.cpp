// Queries of the plot state: the requested pen and pattern, the user
// transform, the last pen position and the page.  They return what was
// asked for, not what the devices were last sent, and call no device.
#include "core/core.h"

void GETPEN(int& ipen) { ipen = PL_PLOTI.ipen; }
void GETPAT(int& ipat) { ipat = PL_PLOTI.ipat; }

void GETORIGIN(float& x, float& y) {
  x = PL_PLOTR.xorg;
  y = PL_PLOTR.yorg;
}

void GETFACTORS(float& fx, float& fy) {
  fx = PL_PLOTR.xfac;
  fy = PL_PLOTR.yfac;
}

void GETUSERTRANS(float& xorg, float& yorg, float& xfac, float& yfac) {
  xorg = PL_PLOTR.xorg;
  yorg = PL_PLOTR.yorg;
  xfac = PL_PLOTR.xfac;
  yfac = PL_PLOTR.yfac;
}

void GETLASTXY(float& x, float& y) {
  x = x_abs2usr(PL_PLOTR.xpen);
  y = y_abs2usr(PL_PLOTR.ypen);
}

void GETLASTXYABS(float& x, float& y) {
  x = PL_PLOTR.xpen;
  y = PL_PLOTR.ypen;
}

void GETPAGESIZE(float& w, float& h) {
  w = PL_PLOTR.xpage;
  h = PL_PLOTR.ypage;
}

void GETVERSION(int& major, int& minor, int& patch) {
  major = LIBPLT_VERSION_MAJOR;
  minor = LIBPLT_VERSION_MINOR;
  patch = LIBPLT_VERSION_PATCH;
}
