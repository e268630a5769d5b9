// The plot core's low-level road: the _1 routines and SET_ steps that record
// nothing, the clippers and the zoom.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"
#include "core/core.h"

// ---- Plot core: low-level road (record nothing) ------------------------------
void PLOT_1(const float& x, const float& y, const int& ifunc);
void POLYLINE_1(const float x[], const float y[], const int& n, const int& ifill);
// The marker whole with its centre at (x, y), absolute, when the centre
// lies inside the clip window; the pen ends at the centre.
void STAMP_1(const PlStamp& stamp, const float& x, const float& y);
void SET_SCL(const float& fx, const float& fy);
void SET_PEN(const int& ipen);
void SET_PAT(const int& ipat);
void SET_COLOR(const int& icol);

// ---- Clipping and zoom ---------------------------------------------------------------
void SET_CLIP(const float& xmin, const float& ymin, const float& xmax, const float& ymax);
int ICLIP_1(float& a0, float& b0, float& a1, float& b1, const float& edge, const float& sign);

// The clip window carried into zoom coordinates and held inside the page.
inline void clip_window(float& left, float& bottom, float& right, float& top) {
  left = x_abs2zm(plotr().xclipmin);
  bottom = y_abs2zm(plotr().yclipmin);
  right = x_abs2zm(plotr().xclipmax);
  top = y_abs2zm(plotr().yclipmax);
  if (left < 0.0f) left = 0.0f;
  if (bottom < 0.0f) bottom = 0.0f;
  if (right > plotr().xpage) right = plotr().xpage;
  if (top > plotr().ypage) top = plotr().ypage;
}

// A segment not wholly inside the window, cut edge by edge with ICLIP_1
// (core/clip.cpp); false when nothing is left.
bool cut_at_edges(float& x0, float& y0, float& x1, float& y1, float left, float bottom,
                  float right, float top);

// A segment carried into zoom coordinates and clipped.  Inline: every
// segment of the road passes here, and most lie wholly inside.
inline void CLIP_LS(float& x0, float& y0, float& x1, float& y1, bool& visible) {
  float left, bottom, right, top;
  clip_window(left, bottom, right, top);
  // Both ends carried into zoom coordinates first, in locals, which no
  // store can alias.
  const float a0 = x_abs2zm(x0), b0 = y_abs2zm(y0);
  const float a1 = x_abs2zm(x1), b1 = y_abs2zm(y1);
  x0 = a0;
  y0 = b0;
  x1 = a1;
  y1 = b1;
  // Both ends strictly inside: each cut would keep the segment whole, so it
  // is visible unchanged (NaN fails these tests).
  visible = a0 > left && a1 > left && b0 > bottom && b1 > bottom && a0 < right && a1 < right &&
            b0 < top && b1 < top;
  if (!visible) visible = cut_at_edges(x0, y0, x1, y1, left, bottom, right, top);
}
// Pending pen, pattern and colour sent, then the segment to the devices
// (core/road.cpp).
void draw_segment(float x0, float y0, float x1, float y1);

// PLOT_1's step: the segment from the last pen position, carried into zoom
// coordinates and clipped, drawn when something of it is visible; the pen
// position becomes the unclipped target.  Inline: PLOTABS takes it for
// every segment it records, without a call between.
inline void pen_step(float xe, float ye, int code) {
  PlPlotR& r = plotr();
  if (code == 2 || code == -2) {
    float x0 = r.xpen, y0 = r.ypen, x1 = xe, y1 = ye;
    bool visible = false;
    CLIP_LS(x0, y0, x1, y1, visible);
    if (visible) draw_segment(x0, y0, x1, y1);
  } else if (code != 3 && code != -3) {
    report_function_code("PLOTABS_1: unknown function code ", "       at point X,Y =", code, xe, ye);
    return;
  }
  r.xpen = xe;
  r.ypen = ye;
  if (code < 0) {
    r.xorg = xe;
    r.yorg = ye;
  }
}

// xout and yout have room for MaxPolyline vertices and are never written past it.
void CLIP_POLY0(const float x[], const float y[], const int& n, const float xc[], const float yc[],
                const int& nc, float xout[], float yout[], int& nout);
// A polygon in zoom coordinates clipped against the clip window: rejected
// or accepted whole by its bounding box, otherwise cut edge by edge.
void clip_polygon(const float x[], const float y[], const int& n, float xout[], float yout[],
                  int& nout);
void SET_ZOOM(float& xoff, float& yoff, float& xfac, float& yfac, const bool& laspect,
              const bool& lcursor);
