// Replay: draws the plot again from the primitive store, through the same
// low-level road as the first drawing, recording nothing.
#include <cstdlib>

#include "core/road.h"
#include "store/store.h"
#include "core/core.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

// The window goes first, so that its thread has ended before the program's
// exit runs; the exit finishes the documents as at any end of the program
// (devices/device_table.cpp).
void close_screen() { interactive_close(); }

// A damaged store leaves nothing sound to draw: the program stops after the
// message, as a normal end, with no further text (or, when the program
// chose to go on, the replay ends here; see REPLOT and PLSAVE).
[[noreturn]] void stop_replay(std::string_view message) { stop_program(message, 0, console_free, close_screen); }

struct Polyline {
  float x[MaxPolyline];
  float y[MaxPolyline];
  int n = 0;
};

void append_point(Polyline& p, float x, float y) {
  if (p.n >= MaxPolyline) stop_replay("*** Error - too many polyline points");
  p.x[p.n] = x;
  p.y[p.n] = y;
  p.n += 1;
}

// Draws the stored plot on the selected devices, recording nothing.
void replay_store() {
  static Polyline poly;  // 4 KB; kept off the stack of the caller
  poly.n = 0;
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
      case PrimPen: PL_PLOTI.ipen = operand; break;
      case PrimFactors: SET_SCL(x, y); break;
      case PrimPattern: PL_PLOTI.ipat = operand; break;
      case PrimColor: PL_PLOTI.icol = operand; break;
      case PrimPolylinePoint: append_point(poly, x, y); break;
      case PrimPolylineEnd:
        append_point(poly, x, y);
        POLYLINE_1(poly.x, poly.y, poly.n, operand);
        poly.n = 0;
        break;
      case PrimClipMin:
        xminclip = x;
        yminclip = y;
        lminclip = true;
        break;
      case PrimClipMax:
        if (!lminclip) stop_replay("*** Error - no previous MinClip stored");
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
  // polyline through no damage of its own: its head is dropped, the program
  // goes on.  Only a complete store without the polyline's end is damaged.
  if (poly.n > 0 && !replay_was_cut()) stop_replay("? REPLOT -- No end to polyline command.");
}

}  // namespace

void REPLOT(const int& idev) {
  const int idevold = PL_PLOTI.idev;
  if (idev >= 1 && idev <= 5) PL_PLOTI.idev = idev;
  select_devices(PL_PLOTI.idev);
  // No PostScript document is open for a replay; the next PLOPEN starts
  // one by its own rules.
  if (plot_is_closed() && deselect_finished_document())
    console_free("REPLOT: the plot is closed; no PostScript replay before the next PLOPEN");
  // A replay draws on the devices of its device code; the files that take
  // every page of the program have had this plot already.
  select_file_devices(FirstFileDevice, false);

  devices_begin();
  reset_drawing_state();
  const auto restore = [idevold] {
    select_file_devices(FirstFileDevice, true);
    PL_PLOTI.idev = idevold;
    select_devices(idevold);
  };
  // A program that chose to go on after a damaged store gets its devices back.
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
  const std::size_t last = name.find_last_not_of(' ');
  if (last == std::string_view::npos) {
    console_free("PLSAVE: no file name given; nothing saved");
    return;
  }
  name = name.substr(0, last + 1);
  // Every device but the new file sits the replay out, and the plot state
  // comes back as it was: saving draws nothing anywhere else and leaves
  // the pen, transform and clip window where the program left them.
  const PlPlotR plot_r = PL_PLOTR;
  const PlPlotI plot_i = PL_PLOTI;
  const PlSelection selection = saved_selection();
  const int at = add_file_device(name, "PLSAVE");
  if (at < 0) return;
  select_only(at);

  devices_begin();
  reset_drawing_state();
  const auto restore = [&] {
    remove_file_devices(at);
    restore_selection(selection);
    PL_PLOTR = plot_r;
    PL_PLOTI = plot_i;
  };
  try {
    replay_store();
  } catch (const PltError&) {
    restore();
    throw;
  }
  restore();
}

void SET_WINSIZE(const int& nx, const int& ny) {
  if (interactive_resize(nx, ny)) REPLOT(1);
}
