// The primitive store: every plot operation as a record of four values,
// written as the plot is drawn and read back in order by a replay; held in
// memory up to MaxPrim and spilled block by block into the log file beyond.
#pragma once

#include "core/plot_object.h"
#include "plt_records.h"

// The primitive codes.  The log file holds them as these numbers, so a
// value never changes.
enum PrimCode : int {
  PrimEndPage = 1,        // PLEND: operand -999
  PrimPenMove = 2,        // PLOTABS: operand the function code, x, y the point
  PrimPen = 3,            // NEWPEN: the pen after limiting
  PrimFactors = 4,        // NEWFACTORS: x, y the factors
  PrimPattern = 5,        // NEWPAT, and the grid's restore of the pattern
  PrimColor = 6,          // NEWCOLOR: the internal colour index
  PrimPolylinePoint = 7,  // a polyline's point but the last: operand ifill
  PrimPolylineEnd = 8,    // its last point: the polyline is drawn
  PrimClipMin = 9,        // the clip window's lower-left corner
  PrimClipMax = 10,       // its upper-right corner: the window is set
  PrimStampShape = 11,    // a point of the marker stamped next: operand a StampPoint, x, y from its centre
  PrimStamp = 12,         // the marker stamped with its centre at x, y
};

// Records one primitive.  Inline: every call of the road records one, and
// almost every one lands in the in-memory block of a plot already begun;
// the rest (a new plot's first, a full block, a frozen or sealed store)
// goes to put_primitive_slowly.
[[gnu::noinline]] void put_primitive_slowly(int code, int operand, float x, float y);
inline void PUTPRIM(const int& code, const int& operand, const float& x, const float& y) {
  const int c = code, v = operand;
  const float px = x, py = y;
  StoreState& s = store_state();
  PlPrimI& pi = primi();
  const int n = s.nmem;
  if (n >= MaxPrim || s.lsealed || pi.nprim == 0 || (pi.nprim > MaxPrim && !s.l.llog)) {
    put_primitive_slowly(c, v, px, py);
    return;
  }
  PlPrimR& pr = primr();
  pi.nprim += 1;
  pi.primcode[n] = c;
  pi.primval[n] = v;
  pr.primx[n] = px;
  pr.primy[n] = py;
  s.nmem = n + 1;
}
// A negative status starts a replay; each call then sets it to the count
// delivered so far, and to -1 once the replay is over.
void GETPRIM(int& status, int& code, int& operand, float& x, float& y);
// True when the replay just ended delivered less than the plot recorded: a
// frozen store, a failed log-file write, or a read error that ended it early.
bool replay_was_cut();
// PLCLOSE's end of the store: the log file closed (and so gone), the store
// empty, as the next plot begins it.
void close_store();
// Records 2 and 3 of a block; false when either record failed.
bool WR_ARRAY(const int& unit, const int& n, const int code[], const int val[], const float x[],
              const float y[]);
bool RD_ARRAY(const int& unit, const int& n, int code[], int val[], float x[], float y[]);
