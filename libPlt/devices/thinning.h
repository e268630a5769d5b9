// Thinning at a device's resolution: the points of a connected run of
// segments that the device cannot tell apart are merged before the device
// sees them.  The device names its own grid: the cell (column and row) in
// which it would draw a point, with its own rounding (the window's pixels,
// the tenths of a point a PDF or SVG file writes, a PNG's sub-pixel
// columns).  Consecutive points of one column are a vertical stroke of the
// device; of them only the first, the lowest, the highest and the last are
// kept, in the order the run reached them, and the same for consecutive
// points of one row.  What is kept is a subsequence of the run's own
// points, handed to the device's line entry as they came, so:
//   - on a device that draws at its cells (the window's pixels, the file's
//     tenths) the drawn centre line covers exactly the same cells as the
//     whole run's: the stroke of a column's kept points is the stroke of
//     all of them;
//   - on a device with finer cells than its pixels (PNG) every point of
//     the run lies within one cell of the kept path, and back.
// The store is never touched: a replay onto a finer device is exact.
//
// A run ends where a segment does not start at the last point, at any
// other entry of the device (pen, pattern, colour, polygon, page, flush),
// and for a dashed pattern, whose dash phase follows the path's length:
// dashed lines pass unthinned.  KESTREL_SIMPLIFY=0 turns thinning off for
// every device; anything else, or nothing, leaves it on.
#pragma once

// A point of a run: zoom coordinates as the road gave them, and the cell
// the device draws it in.
struct ThinPoint {
  float x = 0.0f, y = 0.0f;
  long cx = 0, cy = 0;
};

// The run on its way to one device: the state of one device's slot of the
// plot's device list.
struct ThinRun {
  bool on = false;        // this device is thinned (chosen at each page's begin)
  bool open = false;      // a run is pending; `last` is its pen
  // The run is one segment, `first` to `last`, not yet placed in cells: a
  // segment that no other joins goes on as it came, placed by the device
  // alone.
  bool unplaced = false;
  // The group of consecutive points sharing one cell, one column or one
  // row: its first point (already handed on: the device's pen is there),
  // its extremes along the group's line (first reached) and its last
  // point, each with its place in the group.
  enum Shape { OneCell, Column, Row } shape = OneCell;
  ThinPoint first, low, high, last;
  long ilow = 0, ihigh = 0, ilast = 0;
  // A device that draws at its cells draws the same with thinning and
  // without, so where the points of its runs hardly merge (a walk of steps
  // longer than a cell) the next segments go on as they came, at less
  // cost, and thinning then looks again: the points placed and the kept
  // segments handed on since the last look (a segment that no other joins
  // counts as one of each), and the segments still to go on as they came.
  long sampled = 0, sample_kept = 0;
  long passing = 0;
};

// Points placed between two looks; of them more than three quarters kept
// means the runs hardly merge, and that many segments go on as they came.
constexpr long ThinSamplePoints = 1024;
constexpr long ThinPassSegments = 16 * 1024;

// The device's cell of a point, with its own rounding; false when the
// device cannot be thinned with what it draws now: the point goes on as
// it came, and the run ends there.
using ThinCell = bool (*)(void* self, float x, float y, long& cx, long& cy);
using ThinLine = void (*)(void* self, float x1, float y1, float x2, float y2);
// A kept segment handed on by its points' cells, for a device whose cells
// are where it draws (the window's pixels): each point is placed once, by
// `cell`, and not again by the device's line entry.  Such a device draws
// the same picture whatever thinning keeps, so where little merges its
// segments go on for a while unthinned (ThinRun::passing).
using ThinCellLine = void (*)(void* self, long cx1, long cy1, long cx2, long cy2);

// True unless KESTREL_SIMPLIFY is "0".
bool thinning_wanted();

// One segment of the road for one device: merged into the pending run or
// handed on, through `at_cells` where the device has it, else `line`.
// Inline where thinning has let go of the device's runs for a while: the
// segment goes straight to `line`.
void thin_run_segment(ThinRun& run, ThinCell cell, ThinLine line, ThinCellLine at_cells, void* self, float x1,
                      float y1, float x2, float y2);
inline void thin_segment(ThinRun& run, ThinCell cell, ThinLine line, ThinCellLine at_cells, void* self, float x1,
                         float y1, float x2, float y2) {
  if (run.passing > 0) {
    --run.passing;
    line(self, x1, y1, x2, y2);
    return;
  }
  thin_run_segment(run, cell, line, at_cells, self, x1, y1, x2, y2);
}
// The pending group handed on whole, the run ended; done before any other
// entry of the device.
void thin_settle(ThinRun& run, ThinLine line, ThinCellLine at_cells, void* self);

// The same for a device that takes its segments by their coordinates only.
inline void thin_segment(ThinRun& run, ThinCell cell, ThinLine line, void* self, float x1, float y1, float x2,
                         float y2) {
  thin_segment(run, cell, line, nullptr, self, x1, y1, x2, y2);
}
inline void thin_settle(ThinRun& run, ThinLine line, void* self) { thin_settle(run, line, nullptr, self); }
