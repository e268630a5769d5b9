// Queries of the plot state: the requested pen and pattern, the user
// transform, the last pen position and the page.  They return what was
// asked for, not what the devices were last sent, and call no device.
#include "core/core.h"

void GETPEN(int& ipen) { ipen = ploti().ipen; }
void GETPAT(int& ipat) { ipat = ploti().ipat; }

void GETORIGIN(float& x, float& y) {
  x = plotr().xorg;
  y = plotr().yorg;
}

void GETFACTORS(float& fx, float& fy) {
  fx = plotr().xfac;
  fy = plotr().yfac;
}

void GETUSERTRANS(float& xorg, float& yorg, float& xfac, float& yfac) {
  xorg = plotr().xorg;
  yorg = plotr().yorg;
  xfac = plotr().xfac;
  yfac = plotr().yfac;
}

void GETLASTXY(float& x, float& y) {
  x = x_abs2usr(plotr().xpen);
  y = y_abs2usr(plotr().ypen);
}

void GETLASTXYABS(float& x, float& y) {
  x = plotr().xpen;
  y = plotr().ypen;
}

void GETPAGESIZE(float& w, float& h) {
  w = plotr().xpage;
  h = plotr().ypage;
}

void GETVERSION(int& major, int& minor, int& patch) {
  major = LIBPLT_VERSION_MAJOR;
  minor = LIBPLT_VERSION_MINOR;
  patch = LIBPLT_VERSION_PATCH;
}
