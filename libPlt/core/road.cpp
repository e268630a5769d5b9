// The low-level drawing road: every segment and polygon, first drawn or
// replayed, passes PLOT_1 / POLYLINE_1 on its way to the devices.  Nothing
// here records a primitive.
#include "core/road.h"
#include "core/core.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

// Brings pen, pattern and colour up to date on the selected devices, in
// list order, just before something visible is drawn.
inline void send_pending_state() {
  if (PL_PLOTI.ipenset != PL_PLOTI.ipen) SET_PEN(PL_PLOTI.ipen);
  if (PL_PLOTI.ipatset != PL_PLOTI.ipat) SET_PAT(PL_PLOTI.ipat);
  if (PL_PLOTI.icolset != PL_PLOTI.icol) SET_COLOR(PL_PLOTI.icol);
}

void draw_segment(float x0, float y0, float x1, float y1) {
  send_pending_state();
  devices_line(x0, y0, x1, y1);
}

void draw_polygon(const float x[], const float y[], int n, int ifill) {
  send_pending_state();
  devices_polyline(x, y, n, ifill);
}

}  // namespace

void report_function_code(std::string_view text, std::string_view at, int ifunc, float x, float y) {
  std::string rec(text);
  free_int(rec, ifunc);
  console_free(rec);
  rec = at;
  free_real(rec, x);
  free_real(rec, y);
  console_free(rec);
}

void PLOT_1(const float& x, const float& y, const int& ifunc) {
  const int code = ifunc;
  const float xe = x, ye = y;
  if (code == 2 || code == -2) {
    float x0 = PL_PLOTR.xpen, y0 = PL_PLOTR.ypen, x1 = xe, y1 = ye;
    bool visible = false;
    CLIP_LS(x0, y0, x1, y1, visible);
    if (visible) draw_segment(x0, y0, x1, y1);
  } else if (code != 3 && code != -3) {
    report_function_code("PLOTABS_1: unknown function code ", "       at point X,Y =", code, xe, ye);
    return;
  }
  PL_PLOTR.xpen = xe;
  PL_PLOTR.ypen = ye;
  if (code < 0) {
    PL_PLOTR.xorg = xe;
    PL_PLOTR.yorg = ye;
  }
}

void POLYLINE_1(const float x[], const float y[], const int& n, const int& ifill) {
  if (ifill <= 0) {
    if (n <= 1) return;
    PLOT_1(x[0], y[0], 3);
    for (int i = 1; i < n; ++i) PLOT_1(x[i], y[i], 2);
    return;
  }
  if (n > MaxPolyline) {
    console_free("polyline_1: array overflow.  Increase MaxPolyline.");
    return;
  }
  if (n <= 1) return;
  PL_PLOTR.xpen = x[n - 1];
  PL_PLOTR.ypen = y[n - 1];
  float xz[MaxPolyline], yz[MaxPolyline];
  for (int i = 0; i < n; ++i) {
    xz[i] = x_abs2zm(x[i]);
    yz[i] = y_abs2zm(y[i]);
  }
  float xout[MaxPolyline], yout[MaxPolyline];
  int nout = 0;
  clip_polygon(xz, yz, n, xout, yout, nout);
  if (nout >= 2) draw_polygon(xout, yout, nout, ifill);
}

void STAMP_1(const PlStamp& s, const float& x, const float& y) {
  PL_PLOTR.xpen = x;
  PL_PLOTR.ypen = y;
  float left, bottom, right, top;
  clip_window(left, bottom, right, top);
  const float xz = x_abs2zm(x), yz = y_abs2zm(y);
  if (!(xz >= left && xz <= right && yz >= bottom && yz <= top)) return;
  send_pending_state();
  if (PL_PLOTR.xzfac == 1.0f && PL_PLOTR.yzfac == 1.0f) {
    devices_stamp(s, xz, yz);
    return;
  }
  // Under a zoom the marker grows with everything else.
  PlStamp z = s;
  for (float& v : z.fill_x) v *= PL_PLOTR.xzfac;
  for (float& v : z.fill_y) v *= PL_PLOTR.yzfac;
  for (float& v : z.x0) v *= PL_PLOTR.xzfac;
  for (float& v : z.y0) v *= PL_PLOTR.yzfac;
  for (float& v : z.x1) v *= PL_PLOTR.xzfac;
  for (float& v : z.y1) v *= PL_PLOTR.yzfac;
  devices_stamp(z, xz, yz);
}

void SET_SCL(const float& fx, const float& fy) {
  PL_PLOTR.xfac = fx;
  PL_PLOTR.yfac = fy;
}

void SET_PEN(const int& ipen) {
  PL_PLOTI.ipenset = ipen;
  devices_pen(ipen);
}

void SET_PAT(const int& ipat) {
  PL_PLOTI.ipatset = ipat;
  devices_pattern(ipat);
}

void SET_COLOR(const int& icol) {
  PL_PLOTI.icolset = icol;
  devices_color(icol);
}
