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
  long* kept;  // the run's count of segments handed on by their cells
};

inline void hand_on(const Out& out, const ThinPoint& from, const ThinPoint& to) {
  if (out.at_cells != nullptr) {
    ++*out.kept;
    out.at_cells(out.self, from.cx, from.cy, to.cx, to.cy);
  } else {
    out.line(out.self, from.x, from.y, to.x, to.y);
  }
}

// The kept points of a column's or a row's group after its first, in the
// order the run reached them; a point kept for two reasons is handed on
// once.
void hand_on_extremes(const ThinRun& run, const Out& out) {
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

// The group's kept points after its first; the device's pen is then at the
// group's last point.  A group of two points keeps its last, and so does a
// group of one cell.
inline void hand_on_group(const ThinRun& run, const Out& out) {
  if (run.ilast == 0) return;  // the first point alone, handed on already
  if (run.ilast == 1 || run.shape == ThinRun::OneCell)
    hand_on(out, run.first, run.last);
  else
    hand_on_extremes(run, out);
}

// The extremes are set when the group becomes a column or a row.
inline void start_group(ThinRun& run, const ThinPoint& p) {
  run.shape = ThinRun::OneCell;
  run.first = run.last = p;
  run.ilast = 0;
}

// q, the point at place `at` of a column's or a row's group, against the
// group's extremes along its line (its row in a column, its column in a
// row).  Strict comparisons: an extreme is the first point to reach it.
void reach(ThinRun& run, const ThinPoint& q, long at) {
  const bool column = run.shape == ThinRun::Column;
  const long along = column ? q.cy : q.cx;
  if (along < (column ? run.low.cy : run.low.cx)) {
    run.low = q;
    run.ilow = at;
  }
  if (along > (column ? run.high.cy : run.high.cx)) {
    run.high = q;
    run.ihigh = at;
  }
}

// p is in the group's column or row (or cell): it joins the group.  A
// group of two points hands on both, whatever its extremes, so they are
// found only when a third point comes.
void grow_group(ThinRun& run, const ThinPoint& p, bool same_column, bool same_row) {
  const long at = run.ilast + 1;
  run.ilast = at;
  if (run.shape == ThinRun::OneCell) {
    if (same_column && same_row) {
      run.last = p;
      return;
    }
    run.shape = same_column ? ThinRun::Column : ThinRun::Row;
    if (at == 1) {
      run.last = p;
      return;
    }
    // The group's points so far share one cell, so each is as low and as
    // high as the first: the extremes are the first point until p.
    run.low = run.high = run.first;
    run.ilow = run.ihigh = 0;
  } else if (at == 2) {
    run.low = run.high = run.first;
    run.ilow = run.ihigh = 0;
    reach(run, run.last, 1);
  }
  reach(run, p, at);
  run.last = p;
}

// The next point of the run: it joins the group when it lies in the
// group's cell, or in the column or the row the group lies in; else the
// group is handed on, the segment to p with it, and p begins a group.
inline void add_point(ThinRun& run, const Out& out, const ThinPoint& p) {
  const bool same_column = p.cx == run.first.cx, same_row = p.cy == run.first.cy;
  const bool joins = run.shape == ThinRun::OneCell ? same_column || same_row
                     : run.shape == ThinRun::Column ? same_column
                                                    : same_row;
  if (joins) {
    grow_group(run, p, same_column, same_row);
    return;
  }
  hand_on_group(run, out);
  hand_on(out, run.last, p);
  start_group(run, p);
}

}  // namespace

bool thinning_wanted() {
  const char* v = std::getenv("KESTREL_SIMPLIFY");
  return v == nullptr || std::strcmp(v, "0") != 0;
}

void thin_settle(ThinRun& run, ThinLine line, ThinCellLine at_cells, void* self) {
  if (!run.open) return;
  run.open = false;
  if (run.unplaced)
    line(self, run.first.x, run.first.y, run.last.x, run.last.y);
  else
    hand_on_group(run, Out{line, at_cells, self, &run.sample_kept});
}

namespace {

// A look at the points placed since the last (a segment that no other
// joined counts as one, kept): where more than three quarters of them
// were kept the run ends, and the next segments go on as they came.
void look_at_sample(ThinRun& run, const Out& out) {
  if (run.sample_kept * 4 > ThinSamplePoints * 3) {
    thin_settle(run, out.line, out.at_cells, out.self);
    run.passing = ThinPassSegments;
  }
  run.sampled = 0;
  run.sample_kept = 0;
}

// The run's one segment placed in the device's cells, now that another
// joins it: false when the device cannot place an end (the segment has
// gone on as it came, and the run has ended).
bool place(ThinRun& run, ThinCell cell, const Out& out) {
  run.unplaced = false;
  ThinPoint a = run.first, b = run.last;
  if (!cell(out.self, a.x, a.y, a.cx, a.cy) || !cell(out.self, b.x, b.y, b.cx, b.cy)) {
    run.open = false;
    out.line(out.self, a.x, a.y, b.x, b.y);
    return false;
  }
  start_group(run, a);
  add_point(run, out, b);
  return true;
}

// A segment that does not go on from the run's last point: the run ends,
// and the segment, its ends finite, waits as a new run until another joins
// it or the run ends.
void begin_run(ThinRun& run, const Out& out, float x1, float y1, float x2, float y2) {
  const bool lone = run.open && run.unplaced;
  thin_settle(run, out.line, out.at_cells, out.self);
  if (lone && out.at_cells != nullptr) {
    ++run.sample_kept;
    if (++run.sampled == ThinSamplePoints) look_at_sample(run, out);
  }
  if (run.passing > 0) {
    --run.passing;
    out.line(out.self, x1, y1, x2, y2);
    return;
  }
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) {
    out.line(out.self, x1, y1, x2, y2);
    return;
  }
  run.first = ThinPoint{x1, y1};
  run.last = ThinPoint{x2, y2};
  run.open = run.unplaced = true;
}

}  // namespace

void thin_run_segment(ThinRun& run, ThinCell cell, ThinLine line, ThinCellLine at_cells, void* self, float x1,
                      float y1, float x2, float y2) {
  const Out out{line, at_cells, self, &run.sample_kept};
  // The road's usual case: the segment goes on from the run's last point
  // (so its start is finite).
  if (!(run.open && x1 == run.last.x && y1 == run.last.y)) {
    begin_run(run, out, x1, y1, x2, y2);
    return;
  }
  if (run.unplaced && !place(run, cell, out)) {
    begin_run(run, out, x1, y1, x2, y2);
    return;
  }
  // After the device's cell entry only what is in memory is read (the
  // start is the run's last point), so no coordinate is kept across it.
  ThinPoint b{x2, y2};
  if (std::isfinite(x2) && std::isfinite(y2) && cell(self, x2, y2, b.cx, b.cy)) {
    add_point(run, out, b);
    if (at_cells != nullptr && ++run.sampled == ThinSamplePoints) look_at_sample(run, out);
    return;
  }
  const ThinPoint a = run.last;
  thin_settle(run, line, at_cells, self);
  line(self, a.x, a.y, b.x, b.y);
}
