// Clipping in zoom coordinates: the clip window, the edge cuts of the
// segment clipper used by PLOT_1 (its whole-inside test is inline, in
// plt_internal.h) and the reentrant polygon clipper used by POLYLINE_1 for
// filled polygons.  Nothing here records a primitive or calls a device.
//
// Every result handed back is finite, whatever comes in: a segment or
// polygon with a NaN or infinite coordinate is left with nothing visible,
// and intersections with far-away end points are formed so that they
// neither overflow nor lose their precision to cancellation.
#include <cmath>
#include <vector>

#include "core/road.h"
#include "console/console.h"

namespace {

// Within this range (zoom units, in both coordinates) the intersections use
// the single-precision formulas exactly as written, so ordinary plots come
// out bit for bit the same.  Beyond it a float product could overflow, and
// an intersection taken from a far outside end would lose its digits, so
// the cut is formed in double from whichever end lies nearer.
constexpr float ExactRange = 4096.0f;

bool finite(float v) { return std::isfinite(v); }

bool within_exact_range(float a, float b) {
  return std::fabs(a) <= ExactRange && std::fabs(b) <= ExactRange;
}

// Where the segment from the outside end (d_out < 0, b_out) to the inside
// end (d_in >= 0, b_in) meets the edge, in double and from the nearer end;
// held between the two ends so that it is finite.
float far_cut(double d_out, double b_out, double d_in, double b_in) {
  const double span = d_in - d_out;  // > 0
  const double b = -d_out <= d_in ? b_out + (-d_out / span) * (b_in - b_out)
                                  : b_in + (d_in / span) * (b_out - b_in);
  return static_cast<float>(std::fmin(std::fmax(b, std::fmin(b_out, b_in)), std::fmax(b_out, b_in)));
}

// ---- Reentrant polygon clipping ------------------------------------------------

enum Side { SideNone, SideOutside, SideInside, SideClosed };

struct Stage {
  float ex0, ey0, ex1, ey1;  // the clip edge of this stage
  float fx, fy;              // first vertex received
  float sx, sy;              // previous vertex
  double cs;                 // edge value of the previous vertex
  bool s_exact;              // cs came from the single-precision formula
  Side side;
};

struct Pipeline {
  std::vector<Stage> stages;
  float* xout;
  float* yout;
  int nout;  // vertices that left the last stage, counted even past the buffers
};

// Edge value c(P): positive on the inner side.  Taken in single precision as
// written; when that overflows, in double, where it cannot.
double edge_value(const Stage& st, float px, float py, bool& exact) {
  const float c = (px - st.ex0) * (st.ey1 - st.ey0) - (py - st.ey0) * (st.ex1 - st.ex0);
  exact = finite(c);
  if (exact) return c;
  return (double(px) - st.ex0) * (double(st.ey1) - st.ey0) -
         (double(py) - st.ey0) * (double(st.ex1) - st.ex0);
}

void stage_point(Pipeline& pl, int k, float px, float py);

// Hands a vertex on to stage k, or to the output once past the last stage.
// The buffers hold MaxPolyline vertices; further ones are only counted.
void pass_on(Pipeline& pl, int k, float px, float py) {
  if (k < static_cast<int>(pl.stages.size())) {
    stage_point(pl, k, px, py);
    return;
  }
  if (pl.nout < MaxPolyline) {
    pl.xout[pl.nout] = px;
    pl.yout[pl.nout] = py;
  }
  ++pl.nout;
}

// The intersection of the edge S-P with stage k's clip edge, passed on when
// exactly one of S and P lies inside.
void cut_edge(Pipeline& pl, int k, float px, float py, double cp, bool p_exact) {
  Stage& st = pl.stages[k];
  const bool s_in = st.side == SideInside, p_in = cp > 0.0;
  if (s_in == p_in || st.cs - cp == 0.0) return;
  float ix, iy;
  if (st.s_exact && p_exact && within_exact_range(st.sx, st.sy) && within_exact_range(px, py)) {
    const float cs = static_cast<float>(st.cs), c = static_cast<float>(cp);
    const float t = cs / (cs - c);
    ix = st.sx + t * (px - st.sx);
    iy = st.sy + t * (py - st.sy);
  } else {
    if (p_in) {  // S outside
      ix = far_cut(st.cs, st.sx, cp, px);
      iy = far_cut(st.cs, st.sy, cp, py);
    } else {
      ix = far_cut(cp, px, st.cs, st.sx);
      iy = far_cut(cp, py, st.cs, st.sy);
    }
    // The cut lies on the clip edge.  Rebuilt from ends far away it carries
    // their rounding (of the order of their size, even in double), which
    // could leave it far off the edge and so off the page; on an edge along
    // an axis the fixed coordinate is the edge's own.
    if (st.ex0 == st.ex1) ix = st.ex0;
    if (st.ey0 == st.ey1) iy = st.ey0;
  }
  pass_on(pl, k + 1, ix, iy);
}

// One stage step for an arriving vertex.
void stage_point(Pipeline& pl, int k, float px, float py) {
  Stage& st = pl.stages[k];
  bool p_exact;
  const double cp = edge_value(st, px, py, p_exact);
  if (st.side == SideNone) {
    st.fx = px;
    st.fy = py;
  } else {
    cut_edge(pl, k, px, py, cp, p_exact);
  }
  st.sx = px;
  st.sy = py;
  st.cs = cp;
  st.s_exact = p_exact;
  st.side = cp > 0.0 ? SideInside : SideOutside;
  if (cp > 0.0) pass_on(pl, k + 1, px, py);
}

// The closing signal: each stage that saw a vertex cuts its closing edge S-F.
void stage_close(Pipeline& pl, int k) {
  if (k >= static_cast<int>(pl.stages.size())) return;
  Stage& st = pl.stages[k];
  if (st.side != SideNone) {
    bool f_exact;
    const float fx = st.fx, fy = st.fy;
    const double cf = edge_value(st, fx, fy, f_exact);
    cut_edge(pl, k, fx, fy, cf, f_exact);
    st.sx = fx;
    st.sy = fy;
    st.cs = cf;
    st.s_exact = f_exact;
    st.side = SideClosed;
  }
  stage_close(pl, k + 1);
}

}  // namespace

void SET_CLIP(const float& xmin, const float& ymin, const float& xmax, const float& ymax) {
  // Written so that a NaN edge falls back to the page edge on its side.
  plotr().xclipmin = xmin >= 0.0f ? xmin : 0.0f;
  plotr().yclipmin = ymin >= 0.0f ? ymin : 0.0f;
  plotr().xclipmax = xmax <= plotr().xpage ? xmax : plotr().xpage;
  plotr().yclipmax = ymax <= plotr().ypage ? ymax : plotr().ypage;
}

bool cut_at_edges(float& x0, float& y0, float& x1, float& y1, float left, float bottom,
                  float right, float top) {
  return ICLIP_1(x0, y0, x1, y1, left, 1.0f) != 0 && ICLIP_1(y0, x0, y1, x1, bottom, 1.0f) != 0 &&
         ICLIP_1(x0, y0, x1, y1, right, -1.0f) != 0 && ICLIP_1(y0, x0, y1, x1, top, -1.0f) != 0;
}

int ICLIP_1(float& a0, float& b0, float& a1, float& b1, const float& edge, const float& sign) {
  // Nothing meaningful is left of a segment with a NaN or infinite value.
  if (!finite(a0) || !finite(b0) || !finite(a1) || !finite(b1) || !finite(edge)) return 0;
  const float d0 = (a0 - edge) * sign, d1 = (a1 - edge) * sign;
  if (d0 == 0.0f && d1 == 0.0f) return 0;  // lies on the edge line
  if (d0 < 0.0f && d1 < 0.0f) return 0;
  if (d0 * d1 > 0.0f) return 1;  // wholly inside
  const bool exact = within_exact_range(a0, b0) && within_exact_range(a1, b1);
  const float db = b1 - b0, dd = d0 - d1;
  if (d0 < 0.0f) {
    b0 = exact ? b0 + d0 * db / dd
               : far_cut((double(a0) - edge) * sign, b0, (double(a1) - edge) * sign, b1);
    a0 = edge;
  } else if (d1 < 0.0f) {
    b1 = exact ? b1 + d1 * db / dd
               : far_cut((double(a1) - edge) * sign, b1, (double(a0) - edge) * sign, b0);
    a1 = edge;
  }
  return 1;
}

void CLIP_POLY0(const float x[], const float y[], const int& n, const float xc[], const float yc[],
                const int& nc, float xout[], float yout[], int& nout) {
  nout = 0;
  if (n < 1 || nc < 2) return;
  // A vertex at NaN or infinity leaves no shape to clip.
  for (int i = 0; i < n; ++i)
    if (!finite(x[i]) || !finite(y[i])) return;
  for (int i = 0; i < nc; ++i)
    if (!finite(xc[i]) || !finite(yc[i])) return;

  Pipeline pl{std::vector<Stage>(nc - 1), xout, yout, 0};
  for (int i = 0; i + 1 < nc; ++i) {
    Stage& st = pl.stages[i];
    st.ex0 = xc[i];
    st.ey0 = yc[i];
    st.ex1 = xc[i + 1];
    st.ey1 = yc[i + 1];
    st.side = SideNone;
  }
  for (int i = 0; i < n; ++i) stage_point(pl, 0, x[i], y[i]);
  stage_close(pl, 0);

  // A clipped polygon that outgrows the buffers is refused whole, like a
  // filled polygon too long to draw: a truncated outline would be a wrong shape.
  if (pl.nout > MaxPolyline) {
    console_free("clip_poly0: array overflow.  Increase MaxPolyline.");
    return;
  }
  nout = pl.nout;
}

void clip_polygon(const float x[], const float y[], const int& n, float xout[], float yout[],
                  int& nout) {
  nout = 0;
  if (n < 1) return;
  float left, bottom, right, top;
  clip_window(left, bottom, right, top);
  // A window turned inside out (a zoom with a negative factor, or a clip
  // window given with its corners crossed) shows no segment at all; with
  // its edges facing outward the polygon clipper would keep what lies
  // outside instead, off the page.
  if (!(left < right) || !(bottom < top)) return;
  float xmin = x[0], xmax = x[0], ymin = y[0], ymax = y[0];
  bool all_finite = true;
  for (int i = 0; i < n; ++i) {
    all_finite = all_finite && finite(x[i]) && finite(y[i]);
    xmin = std::min(xmin, x[i]);
    xmax = std::max(xmax, x[i]);
    ymin = std::min(ymin, y[i]);
    ymax = std::max(ymax, y[i]);
  }
  if (ymax < bottom || ymin > top || xmin > right || xmax < left) return;
  // A polygon with a vertex at NaN or infinity goes to the clipper, which
  // leaves nothing of it; the box tests cannot see such a vertex.
  if (all_finite && ymin >= bottom && ymax <= top && xmax <= right && xmin >= left) {
    std::copy(x, x + n, xout);
    std::copy(y, y + n, yout);
    nout = n;
    return;
  }
  const float xc[5] = {left, left, right, right, left};
  const float yc[5] = {bottom, top, top, bottom, bottom};
  CLIP_POLY0(x, y, n, xc, yc, 5, xout, yout, nout);
}
