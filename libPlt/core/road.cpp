// The low-level drawing road: every segment and polygon, first drawn or
// replayed, passes PLOT_1 / POLYLINE_1 on its way to the devices.  Nothing
// here records a primitive.
#include "core/road.h"

#include <cmath>
#include <vector>

#include "core/core.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

// Brings pen, pattern and colour up to date on the selected devices, in
// list order, just before something visible is drawn.
inline void send_pending_state() {
  const PlPlotI& i = ploti();
  if (i.ipenset != i.ipen) SET_PEN(i.ipen);
  if (i.ipatset != i.ipat) SET_PAT(i.ipat);
  if (i.icolset != i.icol) SET_COLOR(i.icol);
}


void draw_polygon(const float x[], const float y[], int n, int ifill) {
  send_pending_state();
  devices_polyline(x, y, n, ifill);
}

}  // namespace

void draw_segment(float x0, float y0, float x1, float y1) {
  send_pending_state();
  devices_line(x0, y0, x1, y1);
}

void report_function_code(std::string_view text, std::string_view at, int ifunc, float x, float y) {
  std::string rec(text);
  free_int(rec, ifunc);
  console_free(rec);
  rec = at;
  free_real(rec, x);
  free_real(rec, y);
  console_free(rec);
}

void PLOT_1(const float& x, const float& y, const int& ifunc) { pen_step(x, y, ifunc); }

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
  plotr().xpen = x[n - 1];
  plotr().ypen = y[n - 1];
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

namespace {

// True when a part of the marker lies farther from its centre than the
// clip window is wide or high.
bool reaches_beyond(const PlStamp& z, float width, float height) {
  auto far = [](const std::vector<float>& v, float room) {
    for (float d : v)
      if (!(std::fabs(d) <= room)) return true;
    return false;
  };
  return far(z.fill_x, width) || far(z.x0, width) || far(z.x1, width) || far(z.fill_y, height) ||
         far(z.y0, height) || far(z.y1, height);
}

// The marker at absolute (x, y) drawn as the road draws a polygon and its
// lines, clipped to the clip window.
void stamp_clipped(const PlStamp& s, float x, float y) {
  const std::size_t n = s.fill_x.size();
  if (n >= 3 && n <= MaxPolyline) {
    float bx[MaxPolyline], by[MaxPolyline];
    for (std::size_t k = 0; k < n; ++k) {
      bx[k] = x + s.fill_x[k];
      by[k] = y + s.fill_y[k];
    }
    POLYLINE_1(bx, by, static_cast<int>(n), 1);
  }
  for (std::size_t k = 0; k < s.x0.size(); ++k) {
    PLOT_1(x + s.x0[k], y + s.y0[k], 3);
    PLOT_1(x + s.x1[k], y + s.y1[k], 2);
  }
  plotr().xpen = x;
  plotr().ypen = y;
}

}  // namespace

// Drawn whole where its centre is inside the clip window; a marker that a
// zoom has made larger than the window is clipped as lines are, so that no
// device is handed strokes beyond what its records hold.
void STAMP_1(const PlStamp& s, const float& x, const float& y) {
  plotr().xpen = x;
  plotr().ypen = y;
  float left, bottom, right, top;
  clip_window(left, bottom, right, top);
  const float xz = x_abs2zm(x), yz = y_abs2zm(y);
  if (!(xz >= left && xz <= right && yz >= bottom && yz <= top)) return;
  send_pending_state();
  if (plotr().xzfac == 1.0f && plotr().yzfac == 1.0f) {
    devices_stamp(s, xz, yz);
    return;
  }
  // Under a zoom the marker grows with everything else.
  PlStamp z = s;
  for (float& v : z.fill_x) v *= plotr().xzfac;
  for (float& v : z.fill_y) v *= plotr().yzfac;
  for (float& v : z.x0) v *= plotr().xzfac;
  for (float& v : z.y0) v *= plotr().yzfac;
  for (float& v : z.x1) v *= plotr().xzfac;
  for (float& v : z.y1) v *= plotr().yzfac;
  if (reaches_beyond(z, right - left, top - bottom)) {
    stamp_clipped(s, x, y);
    return;
  }
  devices_stamp(z, xz, yz);
}

void SET_SCL(const float& fx, const float& fy) {
  plotr().xfac = fx;
  plotr().yfac = fy;
}

void SET_PEN(const int& ipen) {
  ploti().ipenset = ipen;
  devices_pen(ipen);
}

void SET_PAT(const int& ipat) {
  ploti().ipatset = ipat;
  devices_pattern(ipat);
}

void SET_COLOR(const int& icol) {
  ploti().icolset = icol;
  devices_color(icol);
}
