// Screen device driver: window size and scale, the device transform to
// pixels, and the mapping of every device operation onto the window layer.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/core.h"
#include "devices/screen.h"
#include "console/console.h"
#include "plt_records.h"
#include "window/gwx_window.h"
#include "devices/device_table.h"

PlXwinR PL_XWINR;
PlXwinI PL_XWINI;
PlXwinL PL_XWINL;

namespace {

// Pixel widths of pens 1 to 5; 0 is the window system's thinnest line.
constexpr int penwidths[6] = {0, 0, 0, 1, 1, 2};

// Hands the waiting lines to the window.
void send_lines(ScreenState& st) {
  if (st.nruns == 0) return;
  if (st.window) GWXLINES(st.window, st.x, st.y, st.runs, st.nruns);
  st.npoints = 0;
  st.nruns = 0;
}

// A line from (x1, y1) to (x2, y2) joins the waiting lines: it continues
// the last run when it starts where that run ends, else it begins a new one.
void add_line(ScreenState& st, int x1, int y1, int x2, int y2) {
  const bool continues = st.nruns > 0 && st.x[st.npoints - 1] == x1 && st.y[st.npoints - 1] == y1;
  if (st.npoints + (continues ? 1 : 2) > MaxScreenLinePoints) {
    send_lines(st);
    return add_line(st, x1, y1, x2, y2);
  }
  if (!continues) {
    st.x[st.npoints] = x1;
    st.y[st.npoints++] = y1;
    st.runs[st.nruns++] = 1;
  }
  st.x[st.npoints] = x2;
  st.y[st.npoints++] = y2;
  ++st.runs[st.nruns - 1];
}

// The last run goes on to (x, y).
void extend_line(ScreenState& st, int x, int y) {
  if (st.npoints == MaxScreenLinePoints) {
    const int x0 = st.x[st.npoints - 1], y0 = st.y[st.npoints - 1];
    send_lines(st);
    add_line(st, x0, y0, x, y);
    return;
  }
  st.x[st.npoints] = x;
  st.y[st.npoints++] = y;
  ++st.runs[st.nruns - 1];
}

// A product of a float scale and a float position, formed exactly and
// truncated toward zero.  NaN and huge values are held to a range that no
// window reaches, so the conversion is always defined.
inline int scaled(float scale, float v) {
  double p = static_cast<double>(scale) * static_cast<double>(v);
  if (std::isnan(p)) return 0;
  return static_cast<int>(std::clamp(p, -1.0e9, 1.0e9));
}

// Zoom coordinates to window pixels; rows count down from the top.  The
// records read once for the points of one line or polygon.
struct PixelMap {
  float scale;
  int xoff;
  int ybottom;  // the row of y = 0
};
PixelMap pixel_map() { return {xwinr().pixscale, xwini().ixoff, xwini().nywin - xwini().iyoff - 1}; }
inline int pixel_x(const PixelMap& m, float x) { return scaled(m.scale, x) + m.xoff; }
inline int pixel_y(const PixelMap& m, float y) { return m.ybottom - scaled(m.scale, y); }

// The window's w x h for the screen fraction, fitted to the page's aspect.
void size_from_fraction(int scrw, int scrh, int& w, int& h) {
  float f = xwinr().scrnfrac;
  float a = plotr().ypage / plotr().xpage;
  w = scaled(f, static_cast<float>(scrw));
  h = scaled(f, static_cast<float>(scrh));
  if (static_cast<float>(static_cast<double>(w) * a) < static_cast<float>(h))
    h = scaled(a, static_cast<float>(w));
  else
    w = static_cast<int>(std::clamp(std::trunc(static_cast<float>(h) / a), -1.0e9f, 1.0e9f));
  w = std::min(w, scrw);
  h = std::min(h, scrh);
}

// The page fills the drawing area in the direction that needs more pixels.
void set_scale() {
  int w = xwini().nxwin, h = xwini().nywin;
  float sx = static_cast<float>(w - 1) / plotr().xpage;
  float sy = static_cast<float>(h - 1) / plotr().ypage;
  xwinr().pixscale = std::max(sx, sy);
  // A one-pixel area has no scale; its extent is empty rather than 0/0.
  if (xwinr().pixscale <= 0.0f) {
    set_window_extent(0.0f, 0.0f);
    return;
  }
  set_window_extent(static_cast<float>(w - 1) / xwinr().pixscale,
                    static_cast<float>(h - 1) / xwinr().pixscale);
}

// The window of the screen, made anew: one left over from a driver whose
// records were reset goes first.
void open_window(int& w, int& h) {
  ScreenState& st = screen_state();
  if (st.window) GWXCLOSE(st.window);
  st.window = GWXOPEN(xwini().nxscr, xwini().nyscr, xwini().ndepth);
  if (xwinr().scrnfrac > 0.0f) {
    size_from_fraction(xwini().nxscr, xwini().nyscr, w, h);
  } else {
    w = std::min(xwini().nxwin, xwini().nxscr);
    h = std::min(xwini().nywin, xwini().nyscr);
  }
  GWXWINOPEN(st.window, xwini().ixwin, xwini().iywin, w, h);
  xwinl().lwinopen = true;
  xwinl().lcolor = xwini().ndepth > 4;
  if (!xwinl().lcolor) console_free("Warning: color depth < 4 bits, color not used...");
  xwini().ixcur = w / 2 + xwini().ixoff;
  xwini().iycur = h / 2 + xwini().iyoff;
  // A new window starts with an empty colour table in the window layer, so
  // handles cached for an earlier window would name the wrong colours.
  for (int k = 1; k <= MaxColors; ++k) xwini().icolpix[k] = -1;
}

// The window-layer handle for colour-table index icol, allocated on first
// use.  False when nothing is to be selected.
bool color_handle(int icol, const char* message, int& handle) {
  if (!xwinl().lwinopen || !xwinl().lcolor) return false;
  int n = colori().ncolors;
  if (icol < 1 || icol > n || icol > MaxColors) {
    std::string rec = message;
    free_int(rec, icol);
    console_free(rec);
    return false;
  }
  int k = icol;
  if (xwinl().lrevvid && k <= 2) k = 3 - k;  // white on black: 1 and 2 trade places
  if (xwini().icolpix[k] < 0) {
    int v = colori().irgb[k];
    int h = -1;
    GWXALLOCRGBCOLOR(screen_window(), v / 65536, (v / 256) % 256, v % 256, h);
    if (h >= 0) xwini().icolpix[k] = h;
  }
  handle = xwini().icolpix[k];
  return handle >= 0;
}


// The fraction of the screen, and the window placed anew.
void set_fraction(float scrnfrac) {
  float f = std::fabs(scrnfrac);
  if (f > 1.0f) f = 1.0f;
  if (scrnfrac == 0.0f) f = 0.67f;
  xwinr().scrnfrac = f;
  xwini().ixwin = 0;
  xwini().iywin = 0;
  xwini().ixoff = 0;
  xwini().iyoff = 0;
}

}  // namespace

GwxWindow* screen_window() {
  ScreenState& st = screen_state();
  send_lines(st);
  return st.window;
}

// The sign of the fraction also chooses the page's orientation.  PLOPEN
// sets the page itself from the same sign (core/plot.cpp), so the device
// table's entry below takes only the fraction.
void GW_SETUP(const float& scrnfrac) {
  set_fraction(scrnfrac);
  set_page(scrnfrac);
}

void GW_INIT() {
  // A window that another program destroyed, or whose connection to the
  // window system was lost, is closed here, so that this open makes a new one.
  if (xwinl().lwinopen && GWXGONE(screen_window())) GW_CLOSE();
  int w = 0, h = 0, x = xwini().ixwin, y = xwini().iywin;
  if (!xwinl().lwinopen) {
    open_window(w, h);
  } else if (xwinl().lnewsize) {
    size_from_fraction(xwini().nxscr, xwini().nyscr, w, h);
    GWXRESIZE(screen_window(), w, h);
    int w1 = w, h1 = h;
    GWXSTATUS(screen_window(), x, y, w1, h1);
    if (w1 != w || h1 != h) {
      console_free("Window resize fails, using old window size");
      w = xwini().nxwin;
      h = xwini().nywin;
    }
    xwinl().lresized = true;
    xwinl().lnewsize = false;
    GWXCLEAR(screen_window());
  } else {
    w = xwini().nxwin;
    h = xwini().nywin;
    GWXSTATUS(screen_window(), x, y, w, h);
    xwinl().lresized = w != xwini().nxwin || h != xwini().nywin;
    GWXCLEAR(screen_window());
  }
  xwini().ixwin = x;
  xwini().iywin = y;
  xwini().nxwin = w;
  xwini().nywin = h;
  set_scale();
}

void GW_SETSIZE(const int& nx, const int& ny) {
  if (nx <= 10) {
    std::string rec = "No Resize: Window size too small: ";
    free_int(rec, nx);
    free_int(rec, ny);
    console_free(rec);
    return;
  }
  if (!xwinl().lwinopen) return;
  int x = xwini().ixwin, y = xwini().iywin, w0 = xwini().nxwin, h0 = xwini().nywin;
  GWXSTATUS(screen_window(), x, y, w0, h0);
  xwinl().lresized = w0 != xwini().nxwin || h0 != xwini().nywin;
  xwini().ixwin = x;
  xwini().iywin = y;
  xwini().nxwin = w0;
  xwini().nywin = h0;
  GWXRESIZE(screen_window(), nx, ny);
  int w1 = w0, h1 = h0;
  GWXSTATUS(screen_window(), x, y, w1, h1);
  if (w1 != nx || h1 != ny) {
    console_free("Window resize fails, using old window size");
    w1 = w0;
    h1 = h0;
  }
  xwinl().lnewsize = false;
  xwini().nxwin = w1;
  xwini().nywin = h1;
  xwinl().lresized = true;
  xwini().ixcur = w1 / 2 + xwini().ixoff;
  xwini().iycur = h1 / 2 + xwini().iyoff;
  set_scale();
  screen_state().replay_after_resize = true;
}

void GW_GETSIZE(int& nx, int& ny, float& scale) {
  if (!xwinl().lwinopen) return;
  nx = xwini().nxwin;
  ny = xwini().nywin;
  scale = xwinr().pixscale;
}

void GW_CLOSE() {
  if (!xwinl().lwinopen) return;
  ScreenState& st = screen_state();
  send_lines(st);
  if (st.window) GWXCLOSE(st.window);
  st.window = nullptr;
  xwinl().lwinopen = false;
}

void GW_REVFLAG() {
  int flag = 0;
  GWXREVFLAG(flag);
  xwinl().lrevvid = flag != 0;
}

void GW_ENDPLOT() {
  if (xwinl().lwinopen) GWXFLUSH(screen_window());
}
void GW_FLUSH() {
  if (xwinl().lwinopen) GWXFLUSH(screen_window());
}
void GW_CLEAR() {
  if (xwinl().lwinopen) GWXCLEAR(screen_window());
}
void GW_DRAWTOSCREEN() {
  if (xwinl().lwinopen) GWXDRAWTOWINDOW(screen_window());
}
void GW_DRAWTOBUFFER() {
  if (xwinl().lwinopen) GWXDRAWTOBUFFER(screen_window());
}
void GW_SHOWBUFFER() {
  if (xwinl().lwinopen) GWXDISPLAYBUFFER(screen_window());
}

namespace {
// A line between two pixels joins the window's waiting lines.
void line_pixels(int ix1, int iy1, int ix2, int iy2) {
  if (!xwinl().lwinopen) return;
  ScreenState& st = screen_state();
  add_line(st, ix1, iy1, ix2, iy2);
  st.end_placed = false;
}
}  // namespace

// A line from the last waiting point continues its run: only its end is
// placed.  The same pixels as placing both: the window's scale and size
// change only in GW_INIT and GW_SETSIZE, which send the waiting lines
// first.
void GW_LINE(const float& x1, const float& y1, const float& x2, const float& y2) {
  if (!xwinl().lwinopen) return;
  ScreenState& st = screen_state();
  const PixelMap m = pixel_map();
  const float ex = x2, ey = y2;
  if (st.end_placed && st.nruns > 0 && x1 == st.endx && y1 == st.endy)
    extend_line(st, pixel_x(m, ex), pixel_y(m, ey));
  else
    add_line(st, pixel_x(m, x1), pixel_y(m, y1), pixel_x(m, ex), pixel_y(m, ey));
  st.endx = ex;
  st.endy = ey;
  st.end_placed = true;
}

void GW_POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  if (n > MaxPolyline) {
    console_free("gw_polyline: array overflow.  Increase MaxPolyline.");
    return;
  }
  if (n <= 1 || !xwinl().lwinopen) return;
  ScreenState& st = screen_state();
  const PixelMap m = pixel_map();
  for (int i = 0; i < n; ++i) {
    st.polyx[i] = pixel_x(m, x[i]);
    st.polyy[i] = pixel_y(m, y[i]);
  }
  if (ifill == 0)
    GWXLINEZ(screen_window(), st.polyx, st.polyy, n);
  else
    GWXPOLY(screen_window(), st.polyx, st.polyy, n);
}

void GW_PEN(const int& ipen) {
  int k = std::clamp(ipen, 1, 5);
  if (xwinl().lwinopen) GWXPEN(screen_window(), penwidths[k]);
}

void GW_LINEPATTERN(const int& ipat) {
  if (xwinl().lwinopen) GWXDASH(screen_window(), ipat);
}

void GW_COLOR(const int& icol) {
  int handle = -1;
  if (color_handle(icol, "*** gw_color - color index out of bounds ", handle)) GWXSETCOLOR(screen_window(), handle);
}

void GW_BGCOLOR(const int& icol) {
  int handle = -1;
  if (color_handle(icol, "*** gw_bgcolor - color index out of bounds ", handle)) GWXSETBGCOLOR(screen_window(), handle);
}

void GW_NEWCMAP() {
  if (!xwinl().lwinopen || !xwinl().lcolor) return;
  // Entries of equal colour share one handle; it is released once, since
  // a second release would name a handle that is no longer there.
  bool freed[MaxColors + 1] = {};
  int n = std::clamp(colori().ncolors, 0, MaxColors);
  for (int k = 1; k <= n; ++k) {
    int h = xwini().icolpix[k];
    if (h <= 0) continue;
    if (h <= MaxColors && freed[h]) continue;
    GWXFREECOLOR(screen_window(), h);
    if (h <= MaxColors) freed[h] = true;
  }
}

void GW_CNAME2RGB(std::string_view name, int& ir, int& ig, int& ib) {
  ir = -1;
  ig = 0;
  ib = 0;
  char* colorname = screen_state().colorname;
  const size_t size = sizeof screen_state().colorname;
  size_t len = std::min(name.size(), size);
  std::fill(colorname, colorname + size, ' ');
  std::copy_n(name.begin(), len, colorname);
  int n = 0;
  G_STRIP(std::span<char>(colorname, size), n);
  if (xwinl().lwinopen) GWXCOLORNAME2RGB(ir, ig, ib, n, colorname);
}

void GW_ALLOCRGBCOLOR(const int& ir, const int& ig, const int& ib, int& ipix) {
  ipix = -1;
  if (xwinl().lwinopen && xwinl().lcolor) GWXALLOCRGBCOLOR(screen_window(), ir, ig, ib, ipix);
}

bool GW_CURS(float& x, float& y, int& key) {
  if (!xwinl().lwinopen) return false;
  int px = xwini().ixcur + xwini().ixoff;
  int py = xwini().nywin - (xwini().iycur + xwini().iyoff);
  int state = 0;
  GWXCURS(screen_window(), px, py, state);
  xwini().ixcur = px - xwini().ixoff;
  xwini().iycur = xwini().nywin - py - xwini().iyoff;
  float scale = xwinr().pixscale > 0.0f ? xwinr().pixscale : 1.0f;
  x = static_cast<float>(xwini().ixcur) / scale;
  y = static_cast<float>(xwini().iycur) / scale;
  key = state;
  return true;
}

void G_STRIP(std::span<char> text, int& n) {
  int len = static_cast<int>(text.size());
  if (len <= 1) {
    n = len;
    return;
  }
  int first = 0;
  while (first < len && text[first] == ' ') ++first;
  if (first > 0 && first < len) {
    std::copy(text.begin() + first, text.end(), text.begin());
    std::fill(text.end() - first, text.end(), ' ');
  }
  n = len;
  while (n > 0 && text[n - 1] == ' ') --n;
}

// A window still open goes with the state it belongs to.
void reset_screen_driver() {
  ScreenState& st = screen_state();
  if (st.window) GWXCLOSE(st.window);
  st.window = nullptr;
  st.npoints = 0;
  st.nruns = 0;
  st.replay_after_resize = false;
  xwinr() = {};
  xwini() = {};
  xwinl() = {};
}
// ---- The screen in the device table ------------------------------------------------

namespace {

// The pixel a point is drawn at, for thinning: the window's own rounding.
// GDI draws a wide pen's line by itself, its round ends shaped by the
// line's direction, so an upright stroke in place of many does not cover
// quite the same pixels: on Windows only the thinnest line is thinned.
bool screen_cell(void*, float x, float y, long& cx, long& cy) {
#ifdef _WIN32
  if (penwidths[std::clamp(ploti().ipenset, 1, 5)] > 0) return false;
#endif
  const PixelMap m = pixel_map();
  cx = pixel_x(m, x);
  cy = pixel_y(m, y);
  return true;
}

// A kept segment of thinning: its cells are the pixels GW_LINE draws at.
void screen_line_at_cells(void*, long x1, long y1, long x2, long y2) {
  line_pixels(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
}

// Before any window: a one-pixel placeholder size, and reverse video from
// the environment.
void screen_initialize(void*) {
  xwini().nxwin = 1;
  xwini().nywin = 1;
  GW_REVFLAG();
}

void screen_open(void*, const PlOpenRequest& request) {
  if (request.first) {
    xwinl().lwinopen = false;
    set_fraction(request.scrnfrac);
    xwinl().lnewsize = false;
    return;
  }
  if (request.new_fraction) {
    set_fraction(request.scrnfrac);
    xwinl().lnewsize = true;
  }
}

void screen_opened(void*) {
  if (!xwinl().lresized) return;
  console_record("");
  std::string rec = " X-window size changed to ";
  field_f(rec, plotr().xwind, 6, 2);
  rec += "\" x";
  field_f(rec, plotr().ywind, 6, 2);
  rec += '"';
  console_record(rec);
}

void screen_buffer(void*, int mode) {
  if (mode == BUFFER_DRAW_TO_SCREEN) GW_DRAWTOSCREEN();
  if (mode == BUFFER_DRAW_TO_BUFFER) GW_DRAWTOBUFFER();
  if (mode == BUFFER_SHOW) GW_SHOWBUFFER();
}

bool screen_resize(void*, int nx, int ny) {
  screen_state().replay_after_resize = false;
  GW_SETSIZE(nx, ny);
  return screen_state().replay_after_resize;
}

// Entry k of the colour table was (re)defined: the screen forgets the
// window colour it holds for k and allocates one anew at k's next use.
void screen_color_defined(void*, int k) {
  if (k >= 1 && k <= MaxColors) xwini().icolpix[k] = -1;
}

// The records as they stand, the window open or not.
void screen_window_size(void*, int& nx, int& ny, float& scale) {
  nx = xwini().nxwin;
  ny = xwini().nywin;
  scale = xwinr().pixscale;
}

}  // namespace

const PlDeviceOps GW_DEVICE = {
    .name = "screen",
    .initialize = screen_initialize,
    .open = screen_open,
    .begin = [](void*, const PlPage&) { GW_INIT(); },
    .opened = screen_opened,
    .end_page = [](void*) { GW_ENDPLOT(); },
    .flush = [](void*) { GW_FLUSH(); },
    .close = [](void*) { GW_CLOSE(); },
    .line = [](void*, float x1, float y1, float x2, float y2) { GW_LINE(x1, y1, x2, y2); },
    .polyline = [](void*, const float x[], const float y[], int n, int ifill) {
      GW_POLYLINE(x, y, n, ifill);
    },
    .pen = [](void*, int ipen) { GW_PEN(ipen); },
    .pattern = [](void*, int ipat) { GW_LINEPATTERN(ipat); },
    .color = [](void*, int icol) { GW_COLOR(icol); },
    .cell = screen_cell,
    .line_at_cells = screen_line_at_cells,
    .colormap_changed = [](void*) { GW_NEWCMAP(); },
    .color_defined = screen_color_defined,
    .erase = [](void*) { GW_CLEAR(); },
    .buffer = screen_buffer,
    .cursor = [](void*, float& x, float& y, int& key) { return GW_CURS(x, y, key); },
    .resize = screen_resize,
    .window_size = screen_window_size,
    .reverse_video = [](void*) { return xwinl().lrevvid; },
    .color_name = [](void*, std::string_view name, int& ir, int& ig, int& ib) {
      GW_CNAME2RGB(name, ir, ig, ib);
    },
};
