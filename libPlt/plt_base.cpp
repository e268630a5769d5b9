// Plot lifecycle and the public pen-motion calls.  Each public drawing call
// records its primitive first and then takes the low-level road.
#include <vector>

#include "plt_internal.h"

// Runs a plot from PLOPEN through drawing to PLEND and PLCLOSE, and holds the user transform that
// turns caller coordinates into absolute ones. User-unit calls convert and hand over to their ABS
// counterparts, which put the primitive in the store before drawing it, so the store holds
// absolute points. PLOPEN must come first: it chooses the devices, empties the store and gives the
// transform and clip window usable values. All calls share PL_PLOTR and PL_PLOTI, so a changed
// origin or factor affects every later user-unit call.
PlPlotR PL_PLOTR;
PlPlotI PL_PLOTI;

namespace {

// Values PLOPEN keeps from one call to the next.
bool opened_before = false;
// Written at the end of PLOPEN, after later_open has compared the new arguments with them.
float previous_scrnfrac = 0.0f;
int previous_lunps = 0;
// PLCLOSE has ended the plot and no PLOPEN has begun another.
bool plot_closed = false;


void first_open(float scrnfrac, int lunps) {
  opened_before = true;
  PL_XWINL.lwinopen = false;
  GW_SETUP(scrnfrac);
  PL_PSI.ipsunit = -1;
  PL_PSI.ipsfile = 0;
  PL_XWINL.lnewsize = false;
  PS_SETUP(lunps);
  // The store opens its overflow file on this unit, and later_open rewinds the same one.
  PL_PRIMI.lulog = 81;
  PL_PLOTR.xzoff = 0.0f;
  PL_PLOTR.yzoff = 0.0f;
  PL_PLOTR.xzfac = 1.0f;
  PL_PLOTR.yzfac = 1.0f;
  PL_PRIML.llog = false;
}

// A page still open must end before PS_CLOSE or a new setup.
void later_open(float scrnfrac, int lunps) {
  if (PL_PSL.lpsopen) PS_ENDPAGE();
  const float change = scrnfrac - previous_scrnfrac;
  // A change from 0.5 to 0.505 keeps the window; 0.5 to 0.52 sets it up again.
  if (change > 0.01f || change < -0.01f) {
    GW_SETUP(scrnfrac);
    PL_XWINL.lnewsize = true;
  }
  // A negative unit starts new PostScript output at every PLOPEN; a repeated non-negative one
  // carries on with the current output.
  if (lunps < 0 || lunps != previous_lunps) {
    PS_CLOSE();
    PS_SETUP(lunps);
  }
  // The new plot's overflow blocks overwrite the old ones.
  if (PL_PRIML.llog) UNIT_REWIND(PL_PRIMI.lulog);
}

void report_new_window_size() {
  console_record("");
  std::string rec = " X-window size changed to ";
  field_f(rec, PL_PLOTR.xwind, 6, 2);
  rec += "\" x";
  field_f(rec, PL_PLOTR.ywind, 6, 2);
  rec += '"';
  console_record(rec);
}

}  // namespace

// Code 1 is screen only, 2 PostScript, 3 both, 4 colour PostScript, 5 screen with colour
// PostScript; 0 and below select no device.
void set_device_flags(int idev) {
  PL_XWINL.lscreen = idev == 1 || idev == 3 || idev == 5;
  PL_PSL.lpsdev = idev >= 2;
  PL_PSL.lpscolor = idev >= 4;
}

void reset_drawing_state() {
  PL_PLOTI.ipen = 1;
  PL_PLOTI.ipat = -1;
  PL_PLOTI.icol = 1;
  // The setters are called directly because NEWPEN and NEWPAT would skip an unchanged value and
  // would also record a primitive.
  SET_PEN(1);
  SET_PAT(-1);
  SET_COLOR(1);

  PL_PLOTR.xfac = 1.0f;
  PL_PLOTR.yfac = 1.0f;
  PL_PLOTR.xorg = 0.0f;
  PL_PLOTR.yorg = 0.0f;
  PL_PLOTR.xpen = 0.0f;
  PL_PLOTR.ypen = 0.0f;
  PL_PLOTR.xclipmin = 0.0f;
  // Copies the page size, so xpage and ypage must be set before this runs.
  PL_PLOTR.xclipmax = PL_PLOTR.xpage;
  PL_PLOTR.yclipmin = 0.0f;
  PL_PLOTR.yclipmax = PL_PLOTR.ypage;
}

void PLINITIALIZE() {
  PL_XWINI.nxwin = 1;
  PL_XWINI.nywin = 1;
  GW_REVFLAG();
  COLORMAPDEFAULT();
}

void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev) {
  plot_closed = false;
  PL_PLOTI.idev = idev > 5 ? 1 : idev;
  // The flags decide which drivers are initialised below, so they must be set first.
  set_device_flags(PL_PLOTI.idev);
  PL_PRIMI.nprim = 0;
  if (!opened_before) {
    first_open(scrnfrac, lunps);
  } else {
    later_open(scrnfrac, lunps);
  }
  if (PL_XWINL.lscreen) GW_INIT();
  if (PL_PSL.lpsdev) PS_INIT();
  if (PL_XWINL.lscreen && PL_XWINL.lresized) report_new_window_size();

  reset_drawing_state();

  previous_scrnfrac = scrnfrac;
  previous_lunps = lunps;
}

void PLEND() {
  // The end marker is stored even when no device is active.
  PUTPRIM(1, -999, 0.0f, 0.0f);
  if (PL_XWINL.lscreen) GW_ENDPLOT();
  if (PL_PSL.lpsdev) PS_ENDPAGE();
}

void PLFLUSH() {
  if (PL_XWINL.lscreen) GW_FLUSH();
  if (PL_PSL.lpsdev) PS_FLUSH();
}

void PLCLOSE() {
  PS_ENDPAGE();
  GW_CLOSE();
  PS_CLOSE();
  close_store();
  plot_closed = true;
}

bool plot_is_closed() { return plot_closed; }

// With factor 2 and origin 1, user x 3 becomes absolute 7.
void PLOT(const float& x, const float& y, const int& ifunc) {
  PLOTABS(PL_PLOTR.xfac * x + PL_PLOTR.xorg, PL_PLOTR.yfac * y + PL_PLOTR.yorg, ifunc);
}

namespace {

[[gnu::cold]] void report_unknown_code(int ifunc, float x, float y) {
  std::string rec = "PLOTABS: Unknown function code: ";
  free_int(rec, ifunc);
  console_free(rec);
  rec = "      at point X,Y =";
  free_real(rec, x);
  free_real(rec, y);
  console_free(rec);
}

}  // namespace

void PLOTABS(const float& x, const float& y, const int& ifunc) {
  const int code = ifunc;
  // Only these four codes are recorded and drawn; 999 and -999 are control codes, and others are
  // just reported.
  if (code == 2 || code == 3 || code == -2 || code == -3) {
    PUTPRIM(2, code, x, y);
    PLOT_1(x, y, code);
  } else if (code == -999) {
    PLEND();
  } else if (code == 999) {
    PLCLOSE();
  } else {
    report_unknown_code(code, x, y);
  }
}

void POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  if (n <= 1) return;
  // Callers should keep to MaxPolyline points; a longer polyline is still
  // converted whole, so POLYLINEABS sees (and refuses or draws) all of it.
  static std::vector<float> xa, ya;
  // The static buffers keep their capacity between calls, which also means two threads must not be
  // in here together.
  xa.resize(n);
  ya.resize(n);
  for (int i = 0; i < n; ++i) {
    xa[i] = PL_PLOTR.xfac * x[i] + PL_PLOTR.xorg;
    ya[i] = PL_PLOTR.yfac * y[i] + PL_PLOTR.yorg;
  }
  POLYLINEABS(xa.data(), ya.data(), n, ifill);
}

void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill) {
  if (n <= 1) return;
  // Code 8 marks the last point: four points give three records of code 7 and one of code 8.
  for (int i = 0; i < n - 1; ++i) PUTPRIM(7, ifill, x[i], y[i]);
  PUTPRIM(8, ifill, x[n - 1], y[n - 1]);
  POLYLINE_1(x, y, n, ifill);
}

// Needs no primitive, since stored points already include the origin.
void NEWORIGIN(const float& x, const float& y) {
  PL_PLOTR.xorg = x;
  PL_PLOTR.yorg = y;
}

void NEWFACTOR(const float& f) { NEWFACTORS(f, f); }

void NEWFACTORS(const float& fx, const float& fy) {
  SET_SCL(fx, fy);
  PUTPRIM(4, 0, fx, fy);
}

void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac) {
  PL_PLOTR.xorg = xorg;
  PL_PLOTR.yorg = yorg;
  PL_PLOTR.xfac = xfac;
  PL_PLOTR.yfac = yfac;
}

float XUSR2ABS(const float& x) { return PL_PLOTR.xfac * x + PL_PLOTR.xorg; }
float YUSR2ABS(const float& y) { return PL_PLOTR.yfac * y + PL_PLOTR.yorg; }
// The factor must not be zero; with factor 2 and origin 1, absolute 7 gives back 3.
float XABS2USR(const float& x) { return (x - PL_PLOTR.xorg) / PL_PLOTR.xfac; }
float YABS2USR(const float& y) { return (y - PL_PLOTR.yorg) / PL_PLOTR.yfac; }

void NEWPEN(const int& ipen) {
  if (ipen == PL_PLOTI.ipen) return;
  int pen = ipen;
  // Pen 9 becomes 5 and pen -2 becomes 1, while 0 passes unchanged.
  if (pen > 5) pen = 5;
  if (pen < 0) pen = 1;
  PL_PLOTI.ipen = pen;
  PUTPRIM(3, pen, 0.0f, 0.0f);
}

void NEWPAT(const int& ipat) {
  if (ipat == PL_PLOTI.ipat) return;
  PL_PLOTI.ipat = ipat;
  PUTPRIM(5, ipat, 0.0f, 0.0f);
}

void reset_plot_core() {
  // This zeroes the factors too, so PLOPEN must run before any transform is used again.
  PL_PLOTR = {};
  PL_PLOTI = {};
  opened_before = false;
  previous_scrnfrac = 0.0f;
  previous_lunps = 0;
  plot_closed = false;
}
