// The plot core's state of one plot: the plot records and what PLOPEN, the
// public pen calls, the replay and the pointer calls keep beside them.
#pragma once

#include <atomic>
#include <vector>

#include "libPlt.h"
#include "plt_records.h"

// The outcome PLSTATUS gives: the outcome of the plot's last call that can
// fail, which sets it as it returns (CallThatCanFail, console/console.h),
// made worse by what fails while drawing afterwards.  Written by the
// plot's own thread; atomic only because a call of another thread refused
// as the plot is busy (PlotBusy) leaves its refusal here too.
struct CallOutcome {
  std::atomic<int> status{PLT_OK};
};

// The polyline a replay is gathering (core/replot.cpp).  The first drawing
// sent an open polyline of any length to PLOT_1 point by point, so its
// replay does the same as the points arrive and holds only the first one:
// a polyline of a million points is replayed as it was drawn, in bounded
// memory.  A filled polygon is gathered whole; one longer than MaxPolyline
// was refused when first drawn, and POLYLINE_1 refuses it again by its
// count alone, so its points beyond the buffer are counted, not kept.
struct ReplayPolyline {
  float x[MaxPolyline];
  float y[MaxPolyline];
  int n = 0;
  int ifill = 0;
};

struct CoreState {
  PlPlotR& r;  // plot 1: PL_PLOTR
  PlPlotI& i;  // plot 1: PL_PLOTI
  // Values PLOPEN keeps from one call to the next.
  bool opened_before = false;
  float previous_scrnfrac = 0.0f;
  int previous_lunps = 0;
  // No PLOPEN has begun a plot yet, or PLCLOSE has ended it and no PLOPEN
  // has begun another: the PostScript device has no file of its own to
  // take a replay (before the first PLOPEN it has not even chosen one).
  bool plot_closed = true;
  // KESTREL_OUTPUT's files are open (from a PLOPEN to the PLCLOSE).
  bool environment_outputs_open = false;
  // POLYLINE's points in absolute coordinates, kept so that drawing
  // allocates nothing once they have grown.
  std::vector<float> xa{}, ya{};
  ReplayPolyline replay_polyline{};  // 4 KB, kept off the caller's stack
  // The last pointer position (zoom coordinates) and key, returned again
  // when the window cannot deliver new ones.
  float cursor_x = 0.0f, cursor_y = 0.0f;
  int cursor_key = 0;
  CallOutcome outcome{};
};
