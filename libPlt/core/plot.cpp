// Plot lifecycle and the public pen-motion calls.  Each public drawing call
// records its primitive first and then takes the low-level road.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "core/road.h"
#include "store/store.h"
#include "core/core.h"
#include "devices/device_table.h"

PlPlotR PL_PLOTR;
PlPlotI PL_PLOTI;

namespace {

// Values PLOPEN keeps from one call to the next.
bool opened_before = false;
float previous_scrnfrac = 0.0f;
int previous_lunps = 0;
// No PLOPEN has begun a plot yet, or PLCLOSE has ended it and no PLOPEN
// has begun another: the PostScript device has no file of its own to take
// a replay (before the first PLOPEN it has not even chosen one).
bool plot_closed = true;

// The files named in KESTREL_OUTPUT (comma-separated) receive every plot
// the program draws, page after page, from the first PLOPEN after the
// program starts or after a PLCLOSE.  A file an earlier plot of the run
// drew into gets the new plot's pages after its own.
void open_environment_outputs() {
  std::string value;
  std::vector<std::string> names;
  environment_value("KESTREL_OUTPUT", value);
  std::string_view rest(value);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    if (first != std::string_view::npos) names.emplace_back(name.substr(first, last - first + 1));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  take_up_finished_file_devices(names);
  for (const std::string& name : names) {
    // The program's own PostScript file would be replaced at PLCLOSE by
    // the copy, and the pages REPLOT added to it lost.
    if (names_main_output(name)) {
      call_failed(PLT_REFUSED);
      console_free("KESTREL_OUTPUT: " + name + " is an output this plot is writing; nothing saved");
      continue;
    }
    // A file named twice is drawn into once.
    if (!file_device_writes(name)) add_file_device(name, "KESTREL_OUTPUT");
  }
}

void first_open() {
  opened_before = true;
  PL_PRIMI.lulog = 81;
  CLRZOOM();
  PL_PRIML.llog = false;
}

// The new plot's overflow blocks overwrite the old ones.
void later_open() {
  if (PL_PRIML.llog) UNIT_REWIND(PL_PRIMI.lulog);
}

// KESTREL_OUTPUT's files are open (from a PLOPEN to the PLCLOSE).
bool environment_outputs_open = false;

CallOutcome outcome;

}  // namespace

void reset_drawing_state() {
  PL_PLOTI.ipen = 1;
  PL_PLOTI.ipat = -1;
  PL_PLOTI.icol = 1;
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
  PL_PLOTR.xclipmax = PL_PLOTR.xpage;
  PL_PLOTR.yclipmin = 0.0f;
  PL_PLOTR.yclipmax = PL_PLOTR.ypage;
}

void set_page(float scrnfrac) {
  if (scrnfrac >= 0.0f) {
    PL_PLOTR.xpage = 11.0f;
    PL_PLOTR.ypage = 8.5f;
    PL_PLOTI.landscape = 1;
  } else {
    PL_PLOTR.xpage = 8.5f;
    PL_PLOTR.ypage = 11.0f;
    PL_PLOTI.landscape = 0;
  }
  set_window_extent(PL_PLOTR.xpage, PL_PLOTR.ypage);
}

void set_window_extent(float w, float h) {
  PL_PLOTR.xwind = w;
  PL_PLOTR.ywind = h;
}

void PLINITIALIZE() {
  devices_initialize();
  COLORMAPDEFAULT();
}

void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev) {
  call_begins();
  plot_closed = false;
  PL_PLOTI.idev = idev > 5 ? 1 : idev;
  select_devices(PL_PLOTI.idev);
  PL_PRIMI.nprim = 0;
  const bool first = !opened_before;
  if (first) {
    first_open();
  } else {
    later_open();
  }
  // The page follows the sign of the fraction; a fraction that has hardly
  // moved keeps the page and the window as they are.
  const float change = scrnfrac - previous_scrnfrac;
  const bool new_fraction = first || change > 0.01f || change < -0.01f;
  if (new_fraction) set_page(scrnfrac);
  devices_open({scrnfrac, lunps, first, previous_scrnfrac, previous_lunps, new_fraction});
  if (!environment_outputs_open) {
    environment_outputs_open = true;
    open_environment_outputs();
  }
  devices_begin();
  devices_opened();

  reset_drawing_state();

  previous_scrnfrac = scrnfrac;
  previous_lunps = lunps;
}

void PLEND() {
  call_begins();
  PUTPRIM(PrimEndPage, -999, 0.0f, 0.0f);
  devices_end_page();
}

void PLFLUSH() { devices_flush(); }

void PLCLOSE() {
  call_begins();
  devices_close();
  environment_outputs_open = false;
  close_store();
  plot_closed = true;
}

bool plot_is_closed() { return plot_closed; }

CallOutcome& call_outcome() { return outcome; }

void call_failed(int status) {
  if (status > outcome.status) outcome.status = status;
}

int PLSTATUS() { return outcome.status; }

void PLOT(const float& x, const float& y, const int& ifunc) {
  PLOTABS(x_usr2abs(x), y_usr2abs(y), ifunc);
}

void PLOTABS(const float& x, const float& y, const int& ifunc) {
  const int code = ifunc;
  if (code == 2 || code == 3 || code == -2 || code == -3) {
    PUTPRIM(PrimPenMove, code, x, y);
    PLOT_1(x, y, code);
  } else if (code == -999) {
    PLEND();
  } else if (code == 999) {
    PLCLOSE();
  } else {
    report_function_code("PLOTABS: Unknown function code: ", "      at point X,Y =", code, x, y);
  }
}

void POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  if (n <= 1) return;
  // Callers should keep to MaxPolyline points; a longer polyline is still
  // converted whole, so POLYLINEABS sees (and refuses or draws) all of it.
  static std::vector<float> xa, ya;
  xa.resize(n);
  ya.resize(n);
  for (int i = 0; i < n; ++i) {
    xa[i] = x_usr2abs(x[i]);
    ya[i] = y_usr2abs(y[i]);
  }
  POLYLINEABS(xa.data(), ya.data(), n, ifill);
}

void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill) {
  if (n <= 1) return;
  for (int i = 0; i < n - 1; ++i) PUTPRIM(PrimPolylinePoint, ifill, x[i], y[i]);
  PUTPRIM(PrimPolylineEnd, ifill, x[n - 1], y[n - 1]);
  POLYLINE_1(x, y, n, ifill);
}

void STAMPABS(const PlStamp& s, const float x[], const float y[], int n) {
  if (n <= 0) return;
  for (std::size_t k = 0; k < s.fill_x.size(); ++k) PUTPRIM(PrimStampShape, StampFill, s.fill_x[k], s.fill_y[k]);
  for (std::size_t k = 0; k < s.x0.size(); ++k) {
    PUTPRIM(PrimStampShape, StampFrom, s.x0[k], s.y0[k]);
    PUTPRIM(PrimStampShape, StampTo, s.x1[k], s.y1[k]);
  }
  for (int k = 0; k < n; ++k) {
    PUTPRIM(PrimStamp, 0, x[k], y[k]);
    STAMP_1(s, x[k], y[k]);
  }
}

void NEWORIGIN(const float& x, const float& y) {
  PL_PLOTR.xorg = x;
  PL_PLOTR.yorg = y;
}

void NEWFACTOR(const float& f) { NEWFACTORS(f, f); }

void NEWFACTORS(const float& fx, const float& fy) {
  SET_SCL(fx, fy);
  PUTPRIM(PrimFactors, 0, fx, fy);
}

void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac) {
  PL_PLOTR.xorg = xorg;
  PL_PLOTR.yorg = yorg;
  PL_PLOTR.xfac = xfac;
  PL_PLOTR.yfac = yfac;
}

float XUSR2ABS(const float& x) { return x_usr2abs(x); }
float YUSR2ABS(const float& y) { return y_usr2abs(y); }
float XABS2USR(const float& x) { return x_abs2usr(x); }
float YABS2USR(const float& y) { return y_abs2usr(y); }

void NEWPEN(const int& ipen) {
  if (ipen == PL_PLOTI.ipen) return;
  int pen = ipen;
  if (pen > 5) pen = 5;
  if (pen < 0) pen = 1;
  PL_PLOTI.ipen = pen;
  PUTPRIM(PrimPen, pen, 0.0f, 0.0f);
}

void NEWPAT(const int& ipat) {
  if (ipat == PL_PLOTI.ipat) return;
  PL_PLOTI.ipat = ipat;
  PUTPRIM(PrimPattern, ipat, 0.0f, 0.0f);
}

void reset_plot_core() {
  PL_PLOTR = {};
  PL_PLOTI = {};
  opened_before = false;
  previous_scrnfrac = 0.0f;
  previous_lunps = 0;
  plot_closed = true;
  environment_outputs_open = false;
  outcome = CallOutcome{};
}
