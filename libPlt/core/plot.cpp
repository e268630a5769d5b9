// Plot lifecycle and the public pen-motion calls.  Each public drawing call
// records its primitive first and then takes the low-level road.
#include <atomic>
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
    // A later plot writes files of its own: "run.pdf" is "run2.pdf" for plot 2.
    if (first != std::string_view::npos)
      names.push_back(plot_file_name(this_plot(), name.substr(first, last - first + 1)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  take_up_finished_file_devices(names);
  for (const std::string& name : names) {
    // The program's own PostScript file would be replaced at PLCLOSE by
    // the copy, and the pages REPLOT added to it lost.
    if (names_main_output(name)) {
      console_free("KESTREL_OUTPUT: " + name + " is an output this plot is writing; nothing saved");
      continue;
    }
    // A file named twice is drawn into once.
    if (!file_device_writes(name)) add_file_device(name, "KESTREL_OUTPUT");
  }
}

void first_open() {
  core_state().opened_before = true;
  primi().lulog = plot_unit(this_plot(), 81);
  CLRZOOM();
  priml().llog = false;
}

// The new plot's overflow blocks overwrite the old ones.
void later_open() {
  if (priml().llog) UNIT_REWIND(primi().lulog);
}

}  // namespace

void reset_drawing_state() {
  ploti().ipen = 1;
  ploti().ipat = -1;
  ploti().icol = 1;
  SET_PEN(1);
  SET_PAT(-1);
  SET_COLOR(1);

  plotr().xfac = 1.0f;
  plotr().yfac = 1.0f;
  plotr().xorg = 0.0f;
  plotr().yorg = 0.0f;
  plotr().xpen = 0.0f;
  plotr().ypen = 0.0f;
  plotr().xclipmin = 0.0f;
  plotr().xclipmax = plotr().xpage;
  plotr().yclipmin = 0.0f;
  plotr().yclipmax = plotr().ypage;
}

void set_page(float scrnfrac) {
  if (scrnfrac >= 0.0f) {
    plotr().xpage = 11.0f;
    plotr().ypage = 8.5f;
    ploti().landscape = 1;
  } else {
    plotr().xpage = 8.5f;
    plotr().ypage = 11.0f;
    ploti().landscape = 0;
  }
  set_window_extent(plotr().xpage, plotr().ypage);
}

void set_window_extent(float w, float h) {
  plotr().xwind = w;
  plotr().ywind = h;
}

void PLINITIALIZE() {
  devices_initialize();
  COLORMAPDEFAULT();
}

void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev) {
  const CallThatCanFail call;
  const PlotBusy busy("PLOPEN");
  if (busy.refused()) return;
  core_state().plot_closed = false;
  ploti().idev = idev > 5 ? 1 : idev;
  select_devices(ploti().idev);
  primi().nprim = 0;
  const bool first = !core_state().opened_before;
  if (first) {
    first_open();
  } else {
    later_open();
  }
  // The page follows the sign of the fraction; a fraction that has hardly
  // moved keeps the page and the window as they are.
  const float change = scrnfrac - core_state().previous_scrnfrac;
  const bool new_fraction = first || change > 0.01f || change < -0.01f;
  if (new_fraction) set_page(scrnfrac);
  devices_open({scrnfrac, lunps, first, core_state().previous_scrnfrac, core_state().previous_lunps, new_fraction});
  if (!core_state().environment_outputs_open) {
    core_state().environment_outputs_open = true;
    open_environment_outputs();
  }
  devices_begin();
  devices_opened();

  reset_drawing_state();

  core_state().previous_scrnfrac = scrnfrac;
  core_state().previous_lunps = lunps;
}

void PLEND() {
  const CallThatCanFail call;
  const PlotBusy busy("PLEND");
  if (busy.refused()) return;
  PUTPRIM(PrimEndPage, -999, 0.0f, 0.0f);
  devices_end_page();
}

void PLFLUSH() {
  const PlotBusy busy("PLFLUSH");
  if (!busy.refused()) devices_flush();
}

void PLCLOSE() {
  const CallThatCanFail call;
  const PlotBusy busy("PLCLOSE");
  if (busy.refused()) return;
  devices_close();
  core_state().environment_outputs_open = false;
  close_store();
  core_state().plot_closed = true;
}

bool plot_is_closed() { return core_state().plot_closed; }

namespace {

// The outermost call that can fail this thread is inside, if any: the
// thread's own, like its selection, so a window layer's thread, which is
// inside none, never reaches a plot's status.
constinit thread_local CallThatCanFail* call_under_way = nullptr;

}  // namespace

CallThatCanFail::CallThatCanFail(Kind kind) : outermost_(call_under_way == nullptr), kind_(kind) {
  if (outermost_) call_under_way = this;
}

// The plot the thread is on as the call returns takes the outcome: a
// selection's, the plot selected; a refused one, the plot the thread stays on.
CallThatCanFail::~CallThatCanFail() {
  if (!outermost_) return;
  call_under_way = nullptr;
  if (worst_ != PLT_OK || kind_ == sets_status) call_outcome().status.store(worst_, std::memory_order_relaxed);
}

void call_failed(int status) {
  if (call_under_way != nullptr) return call_under_way->failed(status);
  std::atomic<int>& plot_status = call_outcome().status;
  if (status > plot_status.load(std::memory_order_relaxed)) plot_status.store(status, std::memory_order_relaxed);
}

int PLSTATUS() { return call_outcome().status.load(std::memory_order_relaxed); }

void PLOT(const float& x, const float& y, const int& ifunc) {
  PLOTABS(x_usr2abs(x), y_usr2abs(y), ifunc);
}

void PLOTABS(const float& x, const float& y, const int& ifunc) {
  if (plot_busy_elsewhere("PLOTABS")) return;
  const int code = ifunc;
  if (code == 2 || code == 3 || code == -2 || code == -3) {
    PUTPRIM(PrimPenMove, code, x, y);
    pen_step(x, y, code);  // PLOT_1, inline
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
  std::vector<float>& xa = core_state().xa;
  std::vector<float>& ya = core_state().ya;
  xa.resize(n);
  ya.resize(n);
  for (int i = 0; i < n; ++i) {
    xa[i] = x_usr2abs(x[i]);
    ya[i] = y_usr2abs(y[i]);
  }
  POLYLINEABS(xa.data(), ya.data(), n, ifill);
}

void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill) {
  if (plot_busy_elsewhere("POLYLINEABS")) return;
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
  plotr().xorg = x;
  plotr().yorg = y;
}

void NEWFACTOR(const float& f) { NEWFACTORS(f, f); }

void NEWFACTORS(const float& fx, const float& fy) {
  SET_SCL(fx, fy);
  PUTPRIM(PrimFactors, 0, fx, fy);
}

void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac) {
  plotr().xorg = xorg;
  plotr().yorg = yorg;
  plotr().xfac = xfac;
  plotr().yfac = yfac;
}

float XUSR2ABS(const float& x) { return x_usr2abs(x); }
float YUSR2ABS(const float& y) { return y_usr2abs(y); }
float XABS2USR(const float& x) { return x_abs2usr(x); }
float YABS2USR(const float& y) { return y_abs2usr(y); }

void NEWPEN(const int& ipen) {
  if (ipen == ploti().ipen) return;
  int pen = ipen;
  if (pen > 5) pen = 5;
  if (pen < 0) pen = 1;
  ploti().ipen = pen;
  PUTPRIM(PrimPen, pen, 0.0f, 0.0f);
}

void NEWPAT(const int& ipat) {
  if (ipat == ploti().ipat) return;
  ploti().ipat = ipat;
  PUTPRIM(PrimPattern, ipat, 0.0f, 0.0f);
}

void reset_plot_core() {
  plotr() = {};
  ploti() = {};
  core_state().opened_before = false;
  core_state().previous_scrnfrac = 0.0f;
  core_state().previous_lunps = 0;
  core_state().plot_closed = true;
  core_state().environment_outputs_open = false;
  core_state().outcome.status.store(PLT_OK, std::memory_order_relaxed);
}
