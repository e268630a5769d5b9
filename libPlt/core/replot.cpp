// Replay: draws the plot again from the primitive store, through the same
// low-level road as the first drawing, recording nothing.
#include <cstdint>

#include "core/road.h"
#include "store/store.h"
#include "core/core.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

void append_point(ReplayPolyline& p, float x, float y, int ifill) {
  if (p.n == 0) p.ifill = ifill;
  if (p.ifill <= 0) {
    if (p.n == 1) PLOT_1(p.x[0], p.y[0], 3);
    if (p.n >= 1) PLOT_1(x, y, 2);
  }
  if (p.n < MaxPolyline) {
    p.x[p.n] = x;
    p.y[p.n] = y;
  }
  if (p.n < INT32_MAX) p.n += 1;
}

// The marker being stamped: its shape gathered from the primitives that
// come before its stamps; a shape point after a stamp begins a new shape.
struct Stamp {
  PlStamp shape;
  bool stamped = false;
};

void add_stamp_point(Stamp& s, int kind, float x, float y) {
  if (s.stamped) s = Stamp{};
  PlStamp& p = s.shape;
  if (kind == StampFill) {
    p.fill_x.push_back(x);
    p.fill_y.push_back(y);
  } else if (kind == StampFrom) {
    p.x0.push_back(x);
    p.y0.push_back(y);
  } else if (kind == StampTo && p.x1.size() < p.x0.size()) {
    p.x1.push_back(x);
    p.y1.push_back(y);
  }
}

void stamp(Stamp& s, float x, float y) {
  s.stamped = true;
  // A stroke whose end is missing (a damaged store) is not drawn.
  s.shape.x0.resize(s.shape.x1.size());
  s.shape.y0.resize(s.shape.x1.size());
  STAMP_1(s.shape, x, y);
}

void end_polyline(ReplayPolyline& p) {
  if (p.ifill > 0) POLYLINE_1(p.x, p.y, p.n, p.ifill);
  p.n = 0;
}

// Draws the stored plot on the selected devices, recording nothing.
void replay_store() {
  ReplayPolyline& poly = core_state().replay_polyline;
  poly.n = 0;
  Stamp marker;
  float xminclip = 0.0f, yminclip = 0.0f;
  bool lminclip = false;

  int status = -1, code = 0, operand = 0;
  float x = 0.0f, y = 0.0f;
  for (;;) {
    GETPRIM(status, code, operand, x, y);
    if (status < 0) break;
    switch (code) {
      case PrimEndPage:
        if (operand == -999) devices_end_page();
        break;
      case PrimPenMove: PLOT_1(x, y, operand); break;
      case PrimPen: ploti().ipen = operand; break;
      case PrimFactors: SET_SCL(x, y); break;
      case PrimPattern: ploti().ipat = operand; break;
      case PrimColor: ploti().icol = operand; break;
      case PrimPolylinePoint: append_point(poly, x, y, operand); break;
      case PrimPolylineEnd:
        append_point(poly, x, y, operand);
        end_polyline(poly);
        break;
      case PrimStampShape: add_stamp_point(marker, operand, x, y); break;
      case PrimStamp: stamp(marker, x, y); break;
      case PrimClipMin:
        xminclip = x;
        yminclip = y;
        lminclip = true;
        break;
      case PrimClipMax:
        // A damaged store: the corner is missing, so this clip change is
        // skipped and the replay goes on under the clip window in force.
        if (!lminclip) {
          console_free("*** Error - no previous MinClip stored");
          break;
        }
        SET_CLIP(xminclip, yminclip, x, y);
        lminclip = false;
        break;
      default: {
        std::string rec;
        field_text(rec, "? REPLOT -- Illegal Command:");
        free_int(rec, code);
        console_free(rec);
      }
    }
  }

  // A store cut short (frozen, or a log file that failed) may end inside a
  // polyline through no damage of its own.  Only a complete store without
  // the polyline's end is damaged, and says so.  Either way the replay keeps
  // what it drew (an open polyline's points so far) and the program goes on.
  if (poly.n > 0 && !replay_was_cut()) console_free("? REPLOT -- No end to polyline command.");
}

}  // namespace

void REPLOT(const int& idev) {
  const CallThatCanFail call;
  const PlotBusy busy("REPLOT");
  if (busy.refused()) return;
  const int idevold = ploti().idev;
  if (idev >= 1 && idev <= 5) ploti().idev = idev;
  select_devices(ploti().idev);
  // No PostScript document is open for a replay; the next PLOPEN starts
  // one by its own rules.
  if (plot_is_closed() && deselect_finished_document()) {
    console_free("REPLOT: the plot is closed; no PostScript replay before the next PLOPEN");
  }
  // A replay draws on the devices of its device code; the files that take
  // every page of the program have had this plot already.
  select_file_devices(FirstFileDevice, false);

  devices_begin();
  reset_drawing_state();
  const auto restore = [idevold] {
    select_file_devices(FirstFileDevice, true);
    ploti().idev = idevold;
    select_devices(idevold);
  };
  // A condition that ends the program under the replay (the window layer's),
  // heard by a program that chose to go on, gives it its devices back.
  try {
    replay_store();
  } catch (const PltError&) {
    restore();
    throw;
  }
  devices_flush();
  restore();
}

void PLSAVE(std::string_view name) {
  const CallThatCanFail call;
  const PlotBusy busy("PLSAVE");
  if (busy.refused()) return;
  const std::size_t last = name.find_last_not_of(' ');
  if (last == std::string_view::npos) {
    console_free("PLSAVE: no file name given; nothing saved");
    return;
  }
  name = name.substr(0, last + 1);
  // PLCLOSE emptied the store: the copy would be blank pages.  (A name
  // with no known ending is told as such below.)
  if (plot_is_closed() && file_device_for(name) != nullptr) {
    console_free("PLSAVE: the plot is closed; nothing saved");
    return;
  }
  // Saving over a file the plot is still writing would put the snapshot in
  // its place, and the rest of the plot would go into the file it replaced.
  if (is_open_output(name)) {
    std::string rec = "PLSAVE: ";
    rec += name;
    rec += " is an output this plot is writing; nothing saved";
    console_free(rec);
    return;
  }
  // Every device but the new file sits the replay out, and the plot state
  // comes back as it was: saving draws nothing anywhere else and leaves
  // the pen, transform and clip window where the program left them.
  const PlPlotR plot_r = plotr();
  const PlPlotI plot_i = ploti();
  const PlSelection selection = saved_selection();
  const int at = add_file_device(name, "PLSAVE");
  if (at < 0) return;
  select_only(at);

  devices_begin();
  reset_drawing_state();
  const auto restore = [&] {
    remove_file_devices(at);
    restore_selection(selection);
    plotr() = plot_r;
    ploti() = plot_i;
  };
  try {
    replay_store();
  } catch (const PltError&) {
    restore();
    throw;
  }
  // The store lost primitives (its log file could not be made or written,
  // or was damaged): the copy is only part of the plot.
  if (replay_was_cut()) {
    call_failed(PLT_FILE_FAILED);
    std::string rec = "PLSAVE: the store holds only part of the plot (its log file failed); ";
    rec += name;
    rec += " is incomplete";
    console_free(rec);
  }
  restore();
}

void SET_WINSIZE(const int& nx, const int& ny) {
  if (interactive_resize(nx, ny)) REPLOT(1);
}
