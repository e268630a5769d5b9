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
// exit runs; the exit finishes the PostScript files as at any end of the
// program (devices/postscript.cpp).
void close_screen() {
  if (const PlDevice* screen = pointer_device()) screen->ops->close(screen->self);
}

// A damaged store leaves nothing sound to draw: the program stops after the
// message, as a normal end, with no further text (or, when the program
// chose to go on, the replay ends here; see REPLOT and PLSAVE).
[[noreturn]] void stop_replay(std::string_view message) { stop_program(message, 0, console_free, close_screen); }

// PLCLOSE has finished the PostScript document, and the file may hold a
// plot the user keeps: a replay would begin it anew over its name.  A new
// PLOPEN starts the next document by its own rules.
void refuse_postscript() {
  console_free("REPLOT: the plot is closed; no PostScript replay before the next PLOPEN");
  PL_PSL.lpsdev = false;
}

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
      case 1:
        if (operand == -999) devices_end_page();
        break;
      case 2: PLOT_1(x, y, operand); break;
      case 3: PL_PLOTI.ipen = operand; break;
      case 4: SET_SCL(x, y); break;
      case 5: PL_PLOTI.ipat = operand; break;
      case 6: PL_PLOTI.icol = operand; break;
      case 7: append_point(poly, x, y); break;
      case 8:
        append_point(poly, x, y);
        POLYLINE_1(poly.x, poly.y, poly.n, operand);
        poly.n = 0;
        break;
      case 9:
        xminclip = x;
        yminclip = y;
        lminclip = true;
        break;
      case 10:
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
  set_device_flags(PL_PLOTI.idev);
  if (PL_PSL.lpsdev && plot_is_closed()) refuse_postscript();
  // A replay draws on the devices of its device code; the files that take
  // every page of the program have had this plot already.
  select_file_devices(FirstFileDevice, false);

  devices_begin();
  reset_drawing_state();
  const auto restore = [idevold] {
    select_file_devices(FirstFileDevice, true);
    PL_PLOTI.idev = idevold;
    set_device_flags(idevold);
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
  const bool screen = PL_XWINL.lscreen, postscript = PL_PSL.lpsdev, color = PL_PSL.lpscolor;
  const int at = add_file_device(name, "PLSAVE");
  if (at < 0) return;
  PL_XWINL.lscreen = false;
  PL_PSL.lpsdev = false;
  select_file_devices(FirstFileDevice, false);
  select_file_devices(at, true);

  devices_begin();
  reset_drawing_state();
  const auto restore = [&] {
    remove_file_devices(at);
    select_file_devices(FirstFileDevice, true);
    PL_XWINL.lscreen = screen;
    PL_PSL.lpsdev = postscript;
    PL_PSL.lpscolor = color;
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
  const PlDevice* screen = pointer_device();
  if (screen != nullptr && screen->ops->resize(screen->self, nx, ny)) REPLOT(1);
}
