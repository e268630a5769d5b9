// The plot object: everything one plot owns, one state struct per module,
// each declared beside its module.  Plot 1, the program's first plot, is
// bound to the public records of plt_records.h, so programs that read
// PL_PLOTR or PL_PSL see plot 1; a plot made by PLNEWPLOT owns a copy of
// every record.
//
// A routine of the library works on the plot in hand: the calling thread's
// current plot (plot 1 until the thread selects another), or, for the
// length of one call, the plot a PlPlot object or a Python Plot draws on.
// Different plots share no mutable state, so the drawing road takes no
// lock: each thread reaches its plot through one thread-local pointer.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "colour/colour_state.h"
#include "core/core_state.h"
#include "devices/device_state.h"
#include "devices/postscript_state.h"
#include "devices/screen_state.h"
#include "graph/graph_state.h"
#include "legacy/legacy_state.h"
#include "plt_records.h"
#include "store/store_state.h"
#include "text/text_state.h"

// The records of a plot other than plot 1, which are not the public ones.
struct PlotRecords {
  PlPlotR plotr{};
  PlPlotI ploti{};
  PlPrimI primi{};
  PlPrimR primr{};
  PlPrimL priml{};
  PlPsC psc{};
  PlPsR psr{};
  PlPsI psi{};
  PlPsL psl{};
  PlXwinR xwinr{};
  PlXwinI xwini{};
  PlXwinL xwinl{};
  PlColorI colori{};
  PlColorC colorc{};
  Plt10Old old{};
};

struct Plot {
  // Plot `id` on its own records, or on the public ones when `own` is null.
  Plot(int id, std::unique_ptr<PlotRecords> own);
  Plot(const Plot&) = delete;
  Plot& operator=(const Plot&) = delete;

  int id;
  // Plot 1 has slot 0; a later plot the lowest slot free when it was made,
  // which places its own units (plot_unit).
  int slot = 0;
  // Threads that have it as their current plot, or hold it for a call: a
  // plot in use is not freed.
  std::atomic<int> users{0};
  // The thread inside one of the plot's long calls (PLOPEN, PLCLOSE,
  // REPLOT, PLSAVE), or null: the end of the program leaves the files of a
  // plot busy in another thread as they are.
  std::atomic<const void*> busy_in{nullptr};
  std::unique_ptr<PlotRecords> own_records;
  CoreState core;
  StoreState store;
  DeviceState devices;
  PsState ps;  // the main PostScript output
  ScreenState screen;
  ColourState colour;
  LegacyState legacy;
  GraphState graph;
  TextState text;
};

// The plot the calling thread works on, with the ways into the records
// and states that the drawing road takes on every segment, so that each is
// one load away.  Constant-initialized to plot 1, so every thread starts
// on it and it is read without a guard; hand_over changes it.
struct PlotInHand {
  Plot* plot;
  PlPlotR* plotr;
  PlPlotI* ploti;
  StoreState* store;
  PlPrimI* primi;
  PlPrimR* primr;
  PlDeviceList* devices;
};
extern constinit thread_local PlotInHand in_hand;
inline Plot& this_plot() { return *in_hand.plot; }
// Makes `plot` the plot in hand of the calling thread; the one before.
Plot* hand_over(Plot* plot);

// What tells this thread from every other: the address of its own pointer.
inline const void* thread_token() { return &in_hand; }

// A plot is drawn by one thread at a time.  A long call (PLOPEN, PLEND,
// PLFLUSH, PLCLOSE, REPLOT, PLSAVE) takes the plot in hand for its length;
// if another thread is inside one of them, the call is refused after a
// message and nothing is done.  Taken again by the thread that has it, it
// stays taken until the outer call ends.
class PlotBusy {
 public:
  explicit PlotBusy(const char* call);
  ~PlotBusy();
  PlotBusy(const PlotBusy&) = delete;
  PlotBusy& operator=(const PlotBusy&) = delete;
  bool refused() const { return refused_; }

 private:
  Plot& plot_;
  bool took_ = false;
  bool refused_ = false;
};

// The message of a call refused because another thread is inside a long
// call of the plot; true.
[[gnu::cold]] bool report_plot_busy(const char* call);
// The drawing calls ask, at one relaxed load, whether another thread is
// inside a long call of the plot (a PLSAVE changing its devices): they are
// then refused after a message.  No lock: the road stays as fast as before.
inline bool plot_busy_elsewhere(const char* call) {
  const void* busy = in_hand.plot->busy_in.load(std::memory_order_relaxed);
  return busy != nullptr && busy != thread_token() && report_plot_busy(call);
}

// Plot 1, bound to the public records.
Plot& first_plot();

// A unit of the plot's own: plot 1 uses the numbers as the system gives
// them (80 the PostScript file, 81 the log file, 101 .. 999 the copies);
// a later plot the same numbers moved into a range of its own, far above
// any a program numbers its units with, so that plots never share a unit.
inline int plot_unit(const Plot& plot, int unit) {
  return plot.slot == 0 ? unit : 1000000 + 1000 * plot.slot + unit;
}
// A file name the library chooses for the plot: plot 1's as given
// ("plot.ps", "kestrel_logfile"), a later plot's with its id before the
// ending ("plot2.ps", "kestrel_logfile2").
std::string plot_file_name(const Plot& plot, std::string_view name);
// Every plot, plot 1 first, for the end of the program: `visit` is called
// for each with the plots' table locked.
void for_every_plot(void (*visit)(Plot& plot));

// ---- Each module's state and records, of the plot in hand ----------------------------
inline CoreState& core_state() { return in_hand.plot->core; }
inline PlPlotR& plotr() { return *in_hand.plotr; }
inline PlPlotI& ploti() { return *in_hand.ploti; }
inline StoreState& store_state() { return *in_hand.store; }
inline PlPrimI& primi() { return *in_hand.primi; }
inline PlPrimR& primr() { return *in_hand.primr; }
inline PlPrimL& priml() { return in_hand.plot->store.l; }
inline DeviceState& device_state() { return in_hand.plot->devices; }
inline PlDeviceList& device_list() { return *in_hand.devices; }
inline PsState& ps_main() { return in_hand.plot->ps; }
inline ScreenState& screen_state() { return in_hand.plot->screen; }
inline PlXwinR& xwinr() { return in_hand.plot->screen.r; }
inline PlXwinI& xwini() { return in_hand.plot->screen.i; }
inline PlXwinL& xwinl() { return in_hand.plot->screen.l; }
inline ColourState& colour_state() { return in_hand.plot->colour; }
inline PlColorI& colori() { return in_hand.plot->colour.i; }
inline PlColorC& colorc() { return in_hand.plot->colour.c; }
inline LegacyState& legacy_state() { return in_hand.plot->legacy; }
inline Plt10Old& old_colormap() { return in_hand.plot->legacy.old; }
inline GraphState& graph_state() { return in_hand.plot->graph; }
inline TextState& text_state() { return in_hand.plot->text; }
