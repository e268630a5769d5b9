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

// Pixel buffers shared by every polyline, so drawing allocates nothing.
int polyx[MaxPolyline];
int polyy[MaxPolyline];

char colorname[80];

// Set by a resize that has changed the scale: the plot core then draws the
// plot again on the screen (the driver draws nothing of the store itself).
bool replay_after_resize = false;

// A product of a float scale and a float position, formed exactly and
// truncated toward zero.  NaN and huge values are held to a range that no
// window reaches, so the conversion is always defined.
int scaled(float scale, float v) {
  double p = static_cast<double>(scale) * static_cast<double>(v);
  if (std::isnan(p)) return 0;
  return static_cast<int>(std::clamp(p, -1.0e9, 1.0e9));
}

// Zoom coordinates to window pixels; rows count down from the top.
int pixel_x(float x) { return scaled(PL_XWINR.pixscale, x) + PL_XWINI.ixoff; }
int pixel_y(float y) { return PL_XWINI.nywin - (scaled(PL_XWINR.pixscale, y) + PL_XWINI.iyoff) - 1; }

// The window's w x h for the screen fraction, fitted to the page's aspect.
void size_from_fraction(int scrw, int scrh, int& w, int& h) {
  float f = PL_XWINR.scrnfrac;
  float a = PL_PLOTR.ypage / PL_PLOTR.xpage;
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
  int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
  float sx = static_cast<float>(w - 1) / PL_PLOTR.xpage;
  float sy = static_cast<float>(h - 1) / PL_PLOTR.ypage;
  PL_XWINR.pixscale = std::max(sx, sy);
  // A one-pixel area has no scale; its extent is empty rather than 0/0.
  if (PL_XWINR.pixscale <= 0.0f) {
    set_window_extent(0.0f, 0.0f);
    return;
  }
  set_window_extent(static_cast<float>(w - 1) / PL_XWINR.pixscale,
                    static_cast<float>(h - 1) / PL_XWINR.pixscale);
}

void open_window(int& w, int& h) {
  GWXOPEN(PL_XWINI.nxscr, PL_XWINI.nyscr, PL_XWINI.ndepth);
  if (PL_XWINR.scrnfrac > 0.0f) {
    size_from_fraction(PL_XWINI.nxscr, PL_XWINI.nyscr, w, h);
  } else {
    w = std::min(PL_XWINI.nxwin, PL_XWINI.nxscr);
    h = std::min(PL_XWINI.nywin, PL_XWINI.nyscr);
  }
  GWXWINOPEN(PL_XWINI.ixwin, PL_XWINI.iywin, w, h);
  PL_XWINL.lwinopen = true;
  PL_XWINL.lcolor = PL_XWINI.ndepth > 4;
  if (!PL_XWINL.lcolor) console_free("Warning: color depth < 4 bits, color not used...");
  PL_XWINI.ixcur = w / 2 + PL_XWINI.ixoff;
  PL_XWINI.iycur = h / 2 + PL_XWINI.iyoff;
  // A new window starts with an empty colour table in the window layer, so
  // handles cached for an earlier window would name the wrong colours.
  for (int k = 1; k <= MaxColors; ++k) PL_XWINI.icolpix[k] = -1;
}

// The window-layer handle for colour-table index icol, allocated on first
// use.  False when nothing is to be selected.
bool color_handle(int icol, const char* message, int& handle) {
  if (!PL_XWINL.lwinopen || !PL_XWINL.lcolor) return false;
  int n = PL_COLORI.ncolors;
  if (icol < 1 || icol > n || icol > MaxColors) {
    std::string rec = message;
    free_int(rec, icol);
    console_free(rec);
    return false;
  }
  int k = icol;
  if (PL_XWINL.lrevvid && k <= 2) k = 3 - k;  // white on black: 1 and 2 trade places
  if (PL_XWINI.icolpix[k] < 0) {
    int v = PL_COLORI.irgb[k];
    int h = -1;
    GWXALLOCRGBCOLOR(v / 65536, (v / 256) % 256, v % 256, h);
    if (h >= 0) PL_XWINI.icolpix[k] = h;
  }
  handle = PL_XWINI.icolpix[k];
  return handle >= 0;
}


// The fraction of the screen, and the window placed anew.
void set_fraction(float scrnfrac) {
  float f = std::fabs(scrnfrac);
  if (f > 1.0f) f = 1.0f;
  if (scrnfrac == 0.0f) f = 0.67f;
  PL_XWINR.scrnfrac = f;
  PL_XWINI.ixwin = 0;
  PL_XWINI.iywin = 0;
  PL_XWINI.ixoff = 0;
  PL_XWINI.iyoff = 0;
}

}  // namespace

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
  if (PL_XWINL.lwinopen && GWXGONE()) GW_CLOSE();
  int w = 0, h = 0, x = PL_XWINI.ixwin, y = PL_XWINI.iywin;
  if (!PL_XWINL.lwinopen) {
    open_window(w, h);
  } else if (PL_XWINL.lnewsize) {
    size_from_fraction(PL_XWINI.nxscr, PL_XWINI.nyscr, w, h);
    GWXRESIZE(w, h);
    int w1 = w, h1 = h;
    GWXSTATUS(x, y, w1, h1);
    if (w1 != w || h1 != h) {
      console_free("Window resize fails, using old window size");
      w = PL_XWINI.nxwin;
      h = PL_XWINI.nywin;
    }
    PL_XWINL.lresized = true;
    PL_XWINL.lnewsize = false;
    GWXCLEAR();
  } else {
    w = PL_XWINI.nxwin;
    h = PL_XWINI.nywin;
    GWXSTATUS(x, y, w, h);
    PL_XWINL.lresized = w != PL_XWINI.nxwin || h != PL_XWINI.nywin;
    GWXCLEAR();
  }
  PL_XWINI.ixwin = x;
  PL_XWINI.iywin = y;
  PL_XWINI.nxwin = w;
  PL_XWINI.nywin = h;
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
  if (!PL_XWINL.lwinopen) return;
  int x = PL_XWINI.ixwin, y = PL_XWINI.iywin, w0 = PL_XWINI.nxwin, h0 = PL_XWINI.nywin;
  GWXSTATUS(x, y, w0, h0);
  PL_XWINL.lresized = w0 != PL_XWINI.nxwin || h0 != PL_XWINI.nywin;
  PL_XWINI.ixwin = x;
  PL_XWINI.iywin = y;
  PL_XWINI.nxwin = w0;
  PL_XWINI.nywin = h0;
  GWXRESIZE(nx, ny);
  int w1 = w0, h1 = h0;
  GWXSTATUS(x, y, w1, h1);
  if (w1 != nx || h1 != ny) {
    console_free("Window resize fails, using old window size");
    w1 = w0;
    h1 = h0;
  }
  PL_XWINL.lnewsize = false;
  PL_XWINI.nxwin = w1;
  PL_XWINI.nywin = h1;
  PL_XWINL.lresized = true;
  PL_XWINI.ixcur = w1 / 2 + PL_XWINI.ixoff;
  PL_XWINI.iycur = h1 / 2 + PL_XWINI.iyoff;
  set_scale();
  replay_after_resize = true;
}

void GW_GETSIZE(int& nx, int& ny, float& scale) {
  if (!PL_XWINL.lwinopen) return;
  nx = PL_XWINI.nxwin;
  ny = PL_XWINI.nywin;
  scale = PL_XWINR.pixscale;
}

void GW_CLOSE() {
  if (!PL_XWINL.lwinopen) return;
  GWXCLOSE();
  PL_XWINL.lwinopen = false;
}

void GW_REVFLAG() {
  int flag = 0;
  GWXREVFLAG(flag);
  PL_XWINL.lrevvid = flag != 0;
}

void GW_ENDPLOT() {
  if (PL_XWINL.lwinopen) GWXFLUSH();
}
void GW_FLUSH() {
  if (PL_XWINL.lwinopen) GWXFLUSH();
}
void GW_CLEAR() {
  if (PL_XWINL.lwinopen) GWXCLEAR();
}
void GW_DRAWTOSCREEN() {
  if (PL_XWINL.lwinopen) GWXDRAWTOWINDOW();
}
void GW_DRAWTOBUFFER() {
  if (PL_XWINL.lwinopen) GWXDRAWTOBUFFER();
}
void GW_SHOWBUFFER() {
  if (PL_XWINL.lwinopen) GWXDISPLAYBUFFER();
}

namespace {
void line_pixels(int ix1, int iy1, int ix2, int iy2) {
  if (PL_XWINL.lwinopen) GWXLINE(ix1, iy1, ix2, iy2);
}
}  // namespace

void GW_LINE(const float& x1, const float& y1, const float& x2, const float& y2) {
  line_pixels(pixel_x(x1), pixel_y(y1), pixel_x(x2), pixel_y(y2));
}

void GW_POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  if (n > MaxPolyline) {
    console_free("gw_polyline: array overflow.  Increase MaxPolyline.");
    return;
  }
  if (n <= 1 || !PL_XWINL.lwinopen) return;
  for (int i = 0; i < n; ++i) {
    polyx[i] = pixel_x(x[i]);
    polyy[i] = pixel_y(y[i]);
  }
  if (ifill == 0)
    GWXLINEZ(polyx, polyy, n);
  else
    GWXPOLY(polyx, polyy, n);
}

void GW_PEN(const int& ipen) {
  int k = std::clamp(ipen, 1, 5);
  if (PL_XWINL.lwinopen) GWXPEN(penwidths[k]);
}

void GW_LINEPATTERN(const int& ipat) {
  if (PL_XWINL.lwinopen) GWXDASH(ipat);
}

void GW_COLOR(const int& icol) {
  int handle = -1;
  if (color_handle(icol, "*** gw_color - color index out of bounds ", handle)) GWXSETCOLOR(handle);
}

void GW_BGCOLOR(const int& icol) {
  int handle = -1;
  if (color_handle(icol, "*** gw_bgcolor - color index out of bounds ", handle)) GWXSETBGCOLOR(handle);
}

void GW_NEWCMAP() {
  if (!PL_XWINL.lwinopen || !PL_XWINL.lcolor) return;
  // Entries of equal colour share one handle; it is released once, since
  // a second release would name a handle that is no longer there.
  bool freed[MaxColors + 1] = {};
  int n = std::clamp(PL_COLORI.ncolors, 0, MaxColors);
  for (int k = 1; k <= n; ++k) {
    int h = PL_XWINI.icolpix[k];
    if (h <= 0) continue;
    if (h <= MaxColors && freed[h]) continue;
    GWXFREECOLOR(h);
    if (h <= MaxColors) freed[h] = true;
  }
}

void GW_CNAME2RGB(std::string_view name, int& ir, int& ig, int& ib) {
  ir = -1;
  ig = 0;
  ib = 0;
  size_t len = std::min(name.size(), sizeof colorname);
  std::fill(std::begin(colorname), std::end(colorname), ' ');
  std::copy_n(name.begin(), len, colorname);
  int n = 0;
  G_STRIP(std::span<char>(colorname), n);
  if (PL_XWINL.lwinopen) GWXCOLORNAME2RGB(ir, ig, ib, n, colorname);
}

void GW_ALLOCRGBCOLOR(const int& ir, const int& ig, const int& ib, int& ipix) {
  ipix = -1;
  if (PL_XWINL.lwinopen && PL_XWINL.lcolor) GWXALLOCRGBCOLOR(ir, ig, ib, ipix);
}

void GW_CURS(float& x, float& y, int& key) {
  if (!PL_XWINL.lwinopen) return;
  int px = PL_XWINI.ixcur + PL_XWINI.ixoff;
  int py = PL_XWINI.nywin - (PL_XWINI.iycur + PL_XWINI.iyoff);
  int state = 0;
  GWXCURS(px, py, state);
  PL_XWINI.ixcur = px - PL_XWINI.ixoff;
  PL_XWINI.iycur = PL_XWINI.nywin - py - PL_XWINI.iyoff;
  float scale = PL_XWINR.pixscale > 0.0f ? PL_XWINR.pixscale : 1.0f;
  x = static_cast<float>(PL_XWINI.ixcur) / scale;
  y = static_cast<float>(PL_XWINI.iycur) / scale;
  key = state;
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

void reset_screen_driver() {
  PL_XWINR = {};
  PL_XWINI = {};
  PL_XWINL = {};
}
// ---- The screen in the device table ------------------------------------------------

namespace {

// The pixel a point is drawn at, for thinning: the window's own rounding.
// GDI draws a wide pen's line by itself, its round ends shaped by the
// line's direction, so an upright stroke in place of many does not cover
// quite the same pixels: on Windows only the thinnest line is thinned.
bool screen_cell(void*, float x, float y, long& cx, long& cy) {
#ifdef _WIN32
  if (penwidths[std::clamp(PL_PLOTI.ipenset, 1, 5)] > 0) return false;
#endif
  cx = pixel_x(x);
  cy = pixel_y(y);
  return true;
}

// A kept segment of thinning: its cells are the pixels GW_LINE draws at.
void screen_line_at_cells(void*, long x1, long y1, long x2, long y2) {
  line_pixels(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
}

// Before any window: a one-pixel placeholder size, and reverse video from
// the environment.
void screen_initialize(void*) {
  PL_XWINI.nxwin = 1;
  PL_XWINI.nywin = 1;
  GW_REVFLAG();
}

void screen_open(void*, const PlOpenRequest& request) {
  if (request.first) {
    PL_XWINL.lwinopen = false;
    set_fraction(request.scrnfrac);
    PL_XWINL.lnewsize = false;
    return;
  }
  if (request.new_fraction) {
    set_fraction(request.scrnfrac);
    PL_XWINL.lnewsize = true;
  }
}

void screen_opened(void*) {
  if (!PL_XWINL.lresized) return;
  console_record("");
  std::string rec = " X-window size changed to ";
  field_f(rec, PL_PLOTR.xwind, 6, 2);
  rec += "\" x";
  field_f(rec, PL_PLOTR.ywind, 6, 2);
  rec += '"';
  console_record(rec);
}

void screen_buffer(void*, int mode) {
  if (mode == BUFFER_DRAW_TO_SCREEN) GW_DRAWTOSCREEN();
  if (mode == BUFFER_DRAW_TO_BUFFER) GW_DRAWTOBUFFER();
  if (mode == BUFFER_SHOW) GW_SHOWBUFFER();
}

bool screen_resize(void*, int nx, int ny) {
  replay_after_resize = false;
  GW_SETSIZE(nx, ny);
  return replay_after_resize;
}

// Entry k of the colour table was (re)defined: the screen forgets the
// window colour it holds for k and allocates one anew at k's next use.
void screen_color_defined(void*, int k) {
  if (k >= 1 && k <= MaxColors) PL_XWINI.icolpix[k] = -1;
}

// The records as they stand, the window open or not.
void screen_window_size(void*, int& nx, int& ny, float& scale) {
  nx = PL_XWINI.nxwin;
  ny = PL_XWINI.nywin;
  scale = PL_XWINR.pixscale;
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
    .cursor = [](void*, float& x, float& y, int& key) { GW_CURS(x, y, key); },
    .resize = screen_resize,
    .window_size = screen_window_size,
    .reverse_video = [](void*) { return PL_XWINL.lrevvid; },
    .color_name = [](void*, std::string_view name, int& ir, int& ig, int& ib) {
      GW_CNAME2RGB(name, ir, ig, ib);
    },
};
