// Grids: PLGRID and PLGRIDABS draw a grid of horizontal and vertical
// lines as ordinary recorded pen motion, so a grid is clipped, zoomed and
// replayed like any line.
#include <cstdint>

#include "core/road.h"
#include "store/store.h"
#include "core/core.h"

namespace {

// A grid count: n intervals, and whether they come from a spacing array.
// Counts of 2000 and above read the array like 1000 does, so the lines
// always fall on the n values that also give the grid's extent.
struct GridCount {
  int n;
  int stride;  // 0: every interval is the first value; 1: one value each
};

GridCount split_count(int count) {
  const std::int64_t a = count < 0 ? -std::int64_t{count} : count;
  return {static_cast<int>(a % 1000), a >= 1000 ? 1 : 0};
}

void grid_line(float x0, float y0, float x1, float y1) {
  PLOTABS(x0, y0, 3);
  PLOTABS(x1, y1, 2);
}

}  // namespace

void PLGRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
            const float yd[], const int& lmask) {
  // Room for the largest count of intervals, 999, so no count overruns it.
  float xw[999], yw[999];
  const GridCount cx = split_count(nx), cy = split_count(ny);
  xw[0] = xd[0] * plotr().xfac;
  yw[0] = yd[0] * plotr().yfac;
  for (int i = 1; i < cx.n * cx.stride; ++i) xw[i] = xd[i] * plotr().xfac;
  for (int j = 1; j < cy.n * cy.stride; ++j) yw[j] = yd[j] * plotr().yfac;
  PLGRIDABS(x_usr2abs(x), y_usr2abs(y), nx, xw, ny, yw, lmask);
}

void PLGRIDABS(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
               const float yd[], const int& lmask) {
  const GridCount cx = split_count(nx), cy = split_count(ny);
  const int saved_pat = ploti().ipat;
  NEWPAT(lmask);

  float xend = x;
  if (cx.stride == 0) {
    xend = x + static_cast<float>(cx.n) * xd[0];
  } else {
    for (int i = 0; i < cx.n; ++i) xend += xd[i];
  }

  // Horizontal lines, bottom to top; the top is found whether or not they are drawn.
  float yv = y;
  if (ny > 0) grid_line(x, yv, xend, yv);
  for (int j = 0; j < cy.n; ++j) {
    yv += yd[j * cy.stride];
    if (ny > 0) grid_line(x, yv, xend, yv);
  }
  const float ytop = yv;

  if (nx > 0) {
    grid_line(x, y, x, ytop);
    float xv = x;
    for (int i = 0; i < cx.n; ++i) {
      xv += xd[i * cx.stride];
      grid_line(xv, y, xv, ytop);
    }
  }

  if (ploti().ipat != saved_pat) {
    ploti().ipat = saved_pat;
    PUTPRIM(PrimPattern, saved_pat, 0.0f, 0.0f);
  }
}
