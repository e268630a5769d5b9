// A two-page colour plot that touches every kind of argument: reals,
// integers, logicals and texts in, arrays in and updated, results read
// back and used.  scene.py makes the same calls through the Python module;
// test_libplt.py compares the two plot.ps files byte for byte.
#include "libPlt.h"

int main() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 4);  // colour PostScript into plot.ps

  // Page 1: a frame, a dashed wide diagonal, an open and a filled polygon.
  const float fx[5] = {0.5f, 10.5f, 10.5f, 0.5f, 0.5f};
  const float fy[5] = {0.5f, 0.5f, 8.0f, 8.0f, 0.5f};
  POLYLINEABS(fx, fy, 5, 0);
  NEWPEN(3);
  NEWPAT(255);
  NEWFACTOR(0.5f);
  PLOT(2.0f, 2.0f, 3);
  PLOT(8.0f, 6.0f, 2);
  NEWPAT(-1);
  NEWPEN(1);
  const float px[4] = {1.0f, 3.0f, 3.0f, 1.0f};
  const float py[4] = {1.0f, 1.0f, 2.5f, 2.5f};
  NEWCOLORNAME("Orange");
  POLYLINE(px, py, 4, 1);
  NEWCOLORRGB(30, 144, 255);
  NEWFACTORS(2.0f, 1.5f);
  POLYLINE(px, py, 4, 0);
  NEWFACTOR(1.0f);

  // A grid with a spacing array (1003: three intervals of their own widths)
  // under a clip window, in a spectrum colour.
  COLORSPECTRUMHUES(8, "BCGYR");
  NEWCOLOR(-3);
  const float xd[3] = {1.0f, 0.5f, 0.25f};
  const float yd[1] = {0.4f};
  NEWCLIP(6.0f, 7.5f, 1.0f, 2.0f);
  PLGRIDABS(6.0f, 1.0f, 1003, xd, 4, yd, 0x0F0F);
  CLRCLIP();

  // Text in the three fonts, continued where the last text ended, a marker
  // and a number placed from the pen position read back.
  NEWCOLOR(1);
  PLCHAR(1.0f, 7.0f, 0.25f, "Kestrel ", 0.0f, -1);
  PLSLAN(999.0f, 999.0f, 0.25f, "slanted", 0.0f, 7);
  PLMATH(1.0f, 6.4f, 0.25f, "abc", 15.0f, 3);
  float x, y;
  GETLASTXY(x, y);
  PLSYMB(x + 0.3f, y, 0.2f, 5, 0.0f, 0);
  PLNUMB(x + 0.6f, y, 0.2f, 3.14159f, 0.0f, 3);
  float xorg, yorg, xfac, yfac;
  GETUSERTRANS(xorg, yorg, xfac, yfac);
  NEWUSERTRANS(xorg + 4.0f, yorg + 3.0f, xfac, yfac);
  // A smooth dashed curve through five points.
  const float cx[5] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
  const float cy[5] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
  CURVE(cx, cy, 5, -0.1f);
  PLEND();

  // Page 2: the legacy calls on scaled data arrays (values that binary
  // floating point holds exactly, so that Python computes the same ones).
  constexpr int n = 30;
  float t[n + 2], v[n + 2];
  for (int i = 0; i < n; ++i) {
    t[i] = 0.25f * static_cast<float>(i);
    v[i] = 0.125f * static_cast<float>((i * i) % 11 - 5);
  }
  NEWUSERTRANS(1.5f, 1.0f, 1.0f, 1.0f);
  SCALE(t, 8.0f, n, 1);
  SCALE(v, 6.0f, n, 1);
  AXIS(0.0f, 0.0f, "TIME", -4, 8.0f, 0.0f, t[n], t[n + 1]);
  AXIS2(0.0f, 0.0f, "AMPLITUDE", 9, 1.0f, 6.0f, 0.5f, 90.0f, v[n], v[n + 1]);
  NEWCOLORNAME("green");
  LINE(t, v, n, 1, 3, 2);
  NEWCOLOR(1);
  SYMBOL(1.0f, 6.3f, 0.21f, "STEPPED DATA", 0.0f, 12);
  NUMBER(999.0f, 999.0f, 0.21f, v[n + 1], 0.0f, 4);
  PLCLOSE();
}
