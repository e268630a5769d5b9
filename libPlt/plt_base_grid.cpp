// Public calls of the plot core around the drawing road: the clip window,
// the zoom transform, grids, the queries of the plot state, the pointer,
// and the screen's erase and buffer switches.
#include <cmath>
#include <cstdint>

#include "plt_internal.h"

namespace {

// The last pointer position (zoom coordinates) and key, returned again
// when the window cannot deliver new ones.
float cursor_x = 0.0f, cursor_y = 0.0f;
int cursor_key = 0;

float x_usr2abs(float x) { return PL_PLOTR.xfac * x + PL_PLOTR.xorg; }
float y_usr2abs(float y) { return PL_PLOTR.yfac * y + PL_PLOTR.yorg; }
float x_abs2usr(float x) { return (x - PL_PLOTR.xorg) / PL_PLOTR.xfac; }
float y_abs2usr(float y) { return (y - PL_PLOTR.yorg) / PL_PLOTR.yfac; }

// A NaN corner would leave the window undefined; infinite ones are fine,
// SET_CLIP holds them to the page.
bool clip_corners_valid(std::string_view routine, float xmin, float xmax, float ymin, float ymax) {
  if (!std::isnan(xmin) && !std::isnan(xmax) && !std::isnan(ymin) && !std::isnan(ymax)) return true;
  std::string rec(routine);
  rec += ": clip window not a number, not changed:";
  free_real(rec, xmin);
  free_real(rec, xmax);
  free_real(rec, ymin);
  free_real(rec, ymax);
  console_free(rec);
  return false;
}

void set_and_record_clip(float xmin, float xmax, float ymin, float ymax) {
  SET_CLIP(xmin, ymin, xmax, ymax);
  PUTPRIM(9, 0, xmin, ymin);
  PUTPRIM(10, 0, xmax, ymax);
}

// A grid count: n intervals, and whether they come from a spacing array.
// Counts of 2000 and above read the array like 1000 does, so the lines
// always fall on the n values that also give the grid's extent.
struct GridCount {
  int n;
  int stride;  // 0: every interval is the first value; 1: one value each
};

GridCount split_count(int count) {
  const std::int64_t a = count < 0 ? -std::int64_t{count} : count;
  return {static_cast<int>(a % 1000), a >= 1000 ? 1 : 0};
}

void grid_line(float x0, float y0, float x1, float y1) {
  PLOTABS(x0, y0, 3);
  PLOTABS(x1, y1, 2);
}

}  // namespace

// ---- Clip window ------------------------------------------------------------------

void NEWCLIP(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {
  const float ax0 = x_usr2abs(xmin), ax1 = x_usr2abs(xmax);
  const float ay0 = y_usr2abs(ymin), ay1 = y_usr2abs(ymax);
  if (!clip_corners_valid("NEWCLIP", ax0, ax1, ay0, ay1)) return;
  set_and_record_clip(ax0, ax1, ay0, ay1);
}

void NEWCLIPABS(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {
  if (!clip_corners_valid("NEWCLIPABS", xmin, xmax, ymin, ymax)) return;
  set_and_record_clip(xmin, xmax, ymin, ymax);
}

void CLRCLIP() { set_and_record_clip(0.0f, PL_PLOTR.xpage, 0.0f, PL_PLOTR.ypage); }

void GETCLIP(float& xmin, float& xmax, float& ymin, float& ymax) {
  xmin = x_abs2usr(PL_PLOTR.xclipmin);
  xmax = x_abs2usr(PL_PLOTR.xclipmax);
  ymin = y_abs2usr(PL_PLOTR.yclipmin);
  ymax = y_abs2usr(PL_PLOTR.yclipmax);
}

void GETCLIPABS(float& xmin, float& xmax, float& ymin, float& ymax) {
  xmin = PL_PLOTR.xclipmin;
  xmax = PL_PLOTR.xclipmax;
  ymin = PL_PLOTR.yclipmin;
  ymax = PL_PLOTR.yclipmax;
}

// ---- Zoom transform -----------------------------------------------------------------

float X_ABS2ZM(const float& x) { return (PL_PLOTR.xzoff + x) * PL_PLOTR.xzfac; }
float Y_ABS2ZM(const float& y) { return (PL_PLOTR.yzoff + y) * PL_PLOTR.yzfac; }
float X_ZM2ABS(const float& x) { return x / PL_PLOTR.xzfac - PL_PLOTR.xzoff; }
float Y_ZM2ABS(const float& y) { return y / PL_PLOTR.yzfac - PL_PLOTR.yzoff; }

void NEWZOOMABS(const float& xoff, const float& yoff, const float& xfac, const float& yfac) {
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
  PL_PLOTR.xzoff = xoff;
  PL_PLOTR.yzoff = yoff;
  PL_PLOTR.xzfac = xfac;
  PL_PLOTR.yzfac = yfac;
}

void GETZOOMABS(float& xoff, float& yoff, float& xfac, float& yfac) {
  xoff = PL_PLOTR.xzoff;
  yoff = PL_PLOTR.yzoff;
  xfac = PL_PLOTR.xzfac;
  yfac = PL_PLOTR.yzfac;
}

void CLRZOOM() {
  PL_PLOTR.xzoff = 0.0f;
  PL_PLOTR.yzoff = 0.0f;
  PL_PLOTR.xzfac = 1.0f;
  PL_PLOTR.yzfac = 1.0f;
}

// ---- Grids ----------------------------------------------------------------------------

void PLGRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
            const float yd[], const int& lmask) {
  // Room for the largest count of intervals, 999, so no count overruns it.
  float xw[999], yw[999];
  const GridCount cx = split_count(nx), cy = split_count(ny);
  xw[0] = xd[0] * PL_PLOTR.xfac;
  yw[0] = yd[0] * PL_PLOTR.yfac;
  for (int i = 1; i < cx.n * cx.stride; ++i) xw[i] = xd[i] * PL_PLOTR.xfac;
  for (int j = 1; j < cy.n * cy.stride; ++j) yw[j] = yd[j] * PL_PLOTR.yfac;
  PLGRIDABS(x_usr2abs(x), y_usr2abs(y), nx, xw, ny, yw, lmask);
}

void PLGRIDABS(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
               const float yd[], const int& lmask) {
  const GridCount cx = split_count(nx), cy = split_count(ny);
  const int saved_pat = PL_PLOTI.ipat;
  NEWPAT(lmask);

  float xend = x;
  if (cx.stride == 0) {
    xend = x + static_cast<float>(cx.n) * xd[0];
  } else {
    for (int i = 0; i < cx.n; ++i) xend += xd[i];
  }

  // Horizontal lines, bottom to top; the top is found whether or not they are drawn.
  float yv = y;
  if (ny > 0) grid_line(x, yv, xend, yv);
  for (int j = 0; j < cy.n; ++j) {
    yv += yd[j * cy.stride];
    if (ny > 0) grid_line(x, yv, xend, yv);
  }
  const float ytop = yv;

  if (nx > 0) {
    grid_line(x, y, x, ytop);
    float xv = x;
    for (int i = 0; i < cx.n; ++i) {
      xv += xd[i * cx.stride];
      grid_line(xv, y, xv, ytop);
    }
  }

  if (PL_PLOTI.ipat != saved_pat) {
    PL_PLOTI.ipat = saved_pat;
    PUTPRIM(5, saved_pat, 0.0f, 0.0f);
  }
}

// ---- Queries -------------------------------------------------------------------------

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

void GETCURSORXYABS(float& x, float& y, char& key) {
  GW_CURS(cursor_x, cursor_y, cursor_key);
  // A key code beyond one character (close request 283, menu key 377)
  // keeps its low byte, as a one-character result must.
  key = static_cast<char>(cursor_key);
  if (PL_XWINL.lscreen) GW_FLUSH();
  x = X_ZM2ABS(cursor_x);
  y = Y_ZM2ABS(cursor_y);
}

void GETCURSORXY(float& x, float& y, char& key) {
  GETCURSORXYABS(x, y, key);
  x = x_abs2usr(x);
  y = y_abs2usr(y);
}

void GETWINSIZE(float& w, float& h) {
  // Before the screen driver has a scale there are no pixels to divide:
  // the window's extent is then the one set up for it, the page's.
  const float scale = PL_XWINR.pixscale;
  if (!(scale > 0.0f)) {
    w = PL_PLOTR.xwind;
    h = PL_PLOTR.ywind;
    return;
  }
  w = static_cast<float>(PL_XWINI.nxwin) / scale;
  h = static_cast<float>(PL_XWINI.nywin) / scale;
}

void GETPAGESIZE(float& w, float& h) {
  w = PL_PLOTR.xpage;
  h = PL_PLOTR.ypage;
}

void GETREVVIDEO(bool& flag) { flag = PL_XWINL.lrevvid; }

// ---- Erase and buffer switches ------------------------------------------------------

void WINERASE() {
  if (PL_XWINL.lscreen) GW_CLEAR();
}

void DRAWTOSCREEN() { GW_DRAWTOSCREEN(); }
void DRAWTOBUFFER() { GW_DRAWTOBUFFER(); }
void SHOWBUFFER() { GW_SHOWBUFFER(); }

void reset_grid_queries() {
  cursor_x = 0.0f;
  cursor_y = 0.0f;
  cursor_key = 0;
}
