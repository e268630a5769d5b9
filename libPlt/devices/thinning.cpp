// Thinning at a device's resolution (devices/thinning.h): the one home of
// the algorithm, used by the device table's dispatch for every device that
// names its grid.
#include "devices/thinning.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The device's entries the kept segments go to.
struct Out {
  ThinLine line;
  ThinCellLine at_cells;  // absent: `line`, by the points' coordinates
  void* self;
};

inline void hand_on(const Out& out, const ThinPoint& from, const ThinPoint& to) {
  if (out.at_cells != nullptr)
    out.at_cells(out.self, from.cx, from.cy, to.cx, to.cy);
  else
    out.line(out.self, from.x, from.y, to.x, to.y);
}

// The group's kept points after its first, in the order the run reached
// them; a point kept for two reasons is handed on once.  The device's pen
// is then at the group's last point.
void hand_on_group(ThinRun& run, const Out& out) {
  if (run.ilast == 0) return;  // the first point alone, handed on already
  if (run.shape == ThinRun::OneCell) {
    hand_on(out, run.first, run.last);
    return;
  }
  struct Kept {
    long at;
    const ThinPoint* p;
  } kept[3] = {{run.ilow, &run.low}, {run.ihigh, &run.high}, {run.ilast, &run.last}};
  if (kept[0].at > kept[1].at) std::swap(kept[0], kept[1]);
  long done = 0;  // the first point, handed on when the group began
  const ThinPoint* from = &run.first;
  for (const Kept& k : kept)
    if (k.at > done) {
      hand_on(out, *from, *k.p);
      from = k.p;
      done = k.at;
    }
}

// The extremes are set when the group becomes a column or a row.
void start_group(ThinRun& run, const ThinPoint& p) {
  run.shape = ThinRun::OneCell;
  run.first = run.last = p;
  run.ilast = 0;
}

// The point's place along the group's line: its row in a column, its
// column in a row.
long along(const ThinRun& run, const ThinPoint& p) { return run.shape == ThinRun::Column ? p.cy : p.cx; }

// True when p joins the group: the same cell, or the group's column or row.
bool joins(ThinRun& run, const ThinPoint& p) {
  const bool same_column = p.cx == run.first.cx, same_row = p.cy == run.first.cy;
  if (run.shape == ThinRun::OneCell) {
    if (same_column && same_row) return true;
    if (!same_column && !same_row) return false;
    // The group's points so far share one cell, so each is as low and as
    // high as the first: the extremes are the first point until p.
    run.shape = same_column ? ThinRun::Column : ThinRun::Row;
    run.low = run.high = run.first;
    run.ilow = run.ihigh = 0;
    return true;
  }
  return run.shape == ThinRun::Column ? same_column : same_row;
}

void add_point(ThinRun& run, const Out& out, const ThinPoint& p) {
  if (!joins(run, p)) {
    hand_on_group(run, out);
    hand_on(out, run.last, p);
    start_group(run, p);
    return;
  }
  const long at = run.ilast + 1;
  if (run.shape != ThinRun::OneCell) {
    // Strict comparisons: an extreme is the first point to reach it.
    if (along(run, p) < along(run, run.low)) {
      run.low = p;
      run.ilow = at;
    }
    if (along(run, p) > along(run, run.high)) {
      run.high = p;
      run.ihigh = at;
    }
  }
  run.last = p;
  run.ilast = at;
}

}  // namespace

bool thinning_wanted() {
  const char* v = std::getenv("KESTREL_SIMPLIFY");
  return v == nullptr || std::strcmp(v, "0") != 0;
}

void thin_settle(ThinRun& run, ThinLine line, ThinCellLine at_cells, void* self) {
  if (!run.open) return;
  hand_on_group(run, Out{line, at_cells, self});
  run.open = false;
}

void thin_segment(ThinRun& run, ThinCell cell, ThinLine line, ThinCellLine at_cells, void* self, float x1,
                  float y1, float x2, float y2) {
  const Out out{line, at_cells, self};
  // A segment from the run's last point has a finite start.
  const bool joined = run.open && x1 == run.last.x && y1 == run.last.y;
  if (!(std::isfinite(x2) && std::isfinite(y2) && (joined || (std::isfinite(x1) && std::isfinite(y1))))) {
    thin_settle(run, line, at_cells, self);
    line(self, x1, y1, x2, y2);
    return;
  }
  ThinPoint a{x1, y1}, b{x2, y2};
  if (!joined) {
    thin_settle(run, line, at_cells, self);
    if (!cell(self, x1, y1, a.cx, a.cy)) {
      line(self, x1, y1, x2, y2);
      return;
    }
    start_group(run, a);
    run.open = true;
  }
  if (!cell(self, x2, y2, b.cx, b.cy)) {
    thin_settle(run, line, at_cells, self);
    line(self, x1, y1, x2, y2);
    return;
  }
  add_point(run, out, b);
}
