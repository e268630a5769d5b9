// The legacy pen-plotter interface: plot start, pen queries, legacy colour
// map, bit rotation, automatic scaling, axes, data lines and smooth curves.
// Everything is in user coordinates and goes through PLOT, SYMBOL and
// NUMBER, so it is recorded, scaled, clipped and replayed like any drawing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"
#include "legacy/legacy.h"
#include "console/console.h"
#include "devices/device_table.h"

Plt10Old PLT10_OLD;

namespace {

constexpr float ScreenFraction = 0.6666f;
constexpr int DefaultPsFile = 0;
constexpr float Sentinel = 999.0f;
constexpr int MostTicks = 100000;  // bounds the tick loops for absurd lengths

void console_text_int(std::string_view text, int value) {
  std::string rec;
  field_text(rec, text);
  free_int(rec, value);
  console_free(rec);
}

// A colour fraction as a component 0..255: the product, formed in double,
// truncated.  Values far outside the range are held to a size an int takes,
// so the colour table sees them and reports them.
int colour_part(float f) {
  double p = static_cast<double>(f) * 255.0;
  if (std::isnan(p)) return -1;
  if (p > 1.0e6) p = 1.0e6;
  if (p < -1.0e6) p = -1.0e6;
  return static_cast<int>(p);
}

// A point given along (a) and across (b) an axis from its start.
struct AxisFrame {
  float x, y, c, s;
  float px(float a, float b) const { return x + a * c - b * s; }
  float py(float a, float b) const { return y + a * s + b * c; }
};

// Power of ten that keeps label values short: |deltav| / 10^n in 0.01..99.
int label_exponent(float deltav) {
  float d = std::fabs(deltav);
  int n = 0;
  if (!std::isfinite(d) || d == 0.0f) return 0;
  while (d >= 99.0f) {
    d /= 10.0f;
    ++n;
  }
  while (d < 0.01f) {
    d *= 10.0f;
    --n;
  }
  return n;
}

// The finest step any device draws, in inches on the page: a tenth of a
// point, the unit of PostScript, PDF and SVG coordinates (a PNG page at its
// finest, 600 dots per inch, is coarser).
constexpr float FinestStep = 1.0f / 720.0f;

// The shortest step along a curve or an axis, in user units, that reaches
// the page as a step a device can show: a tenth of a point along the axis
// of the larger scale factor.  Finer steps only pile up records on the same
// spot (a curve with a step of 1e-7 inch writes hundreds of megabytes),
// so they are raised to this.  A transform that puts every point in one
// place, or nowhere, has no step worth drawing: the largest float.
float shortest_step() {
  const float f = std::fmax(std::fabs(plotr().xfac), std::fabs(plotr().yfac));
  if (!(f > 0.0f) || !std::isfinite(f)) return std::numeric_limits<float>::max();
  return FinestStep / f;
}

// A step of `step` user units (its sign kept) raised to the shortest a
// device can show, with one message naming the call.
float shown_step(std::string_view routine, float step) {
  const float shortest = shortest_step();
  if (!(std::fabs(step) < shortest)) return step;
  std::string rec(routine);
  rec += ": step finer than a device can show:";
  free_real(rec, step);
  console_free(rec);
  rec = "  raised to";
  free_real(rec, std::copysign(shortest, step));
  rec += " (a tenth of a point on the page)";
  console_free(rec);
  return std::copysign(shortest, step);
}

int tick_count(float t) {
  if (!(t > 0.0f)) return 0;
  return t > static_cast<float>(MostTicks) ? MostTicks : static_cast<int>(t);
}

}  // namespace

// ---- Plot start, pen and window -------------------------------------------------

void PLOTS(const int& ibuf, const int& ips, const int& iscr) {
  (void)ibuf;
  if (!legacy_state().plots_run) {
    legacy_state().plots_run = true;
    PLINITIALIZE();
  }
  int idev;
  if (ips >= 0)
    idev = 2 + (iscr != 0 ? 1 : 0);
  else
    idev = iscr != 0 ? 1 : 0;
  PLOPEN(ScreenFraction, DefaultPsFile, idev);
}

void PLOTON() {}
void PLOTOF() { PLFLUSH(); }
void ERASE() { WINERASE(); }
void FACTOR(const float& f) { NEWFACTOR(f); }

void WHERE(float& x, float& y, float& f) {
  GETLASTXY(x, y);
  f = plotr().xfac;
}

void WHEREC(float& x, float& y) {
  char key;
  GETCURSORXY(x, y, key);
}

void WINPIX(int& nx, int& ny, float& scale) { interactive_window_size(nx, ny, scale); }

void GETWINPIX(int& nx, int& ny, float& scale) { WINPIX(nx, ny, scale); }

void GRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
          const float yd[], const int& lmask) {
  PLGRID(x, y, nx, xd, ny, yd, lmask);
}

// ---- Legacy colour map ---------------------------------------------------------------

void COLOR(const int& kcolor) {
  const CallThatCanFail call;
  if (old_colormap().nsetcol <= 0) console_free("*** COLOR no colormap defined");
  if (kcolor < 0 || kcolor > old_colormap().nsetcol) console_text_int("*** COLOR out of bounds: ", kcolor);
  // Outside 0..256 the map has no entry: the message stands and nothing changes.
  if (kcolor >= 0 && kcolor <= 256) NEWCOLOR(old_colormap().icolmap[kcolor]);
}

void SETCOL(const int& kcolor, const float& r, const float& g, const float& b) {
  const CallThatCanFail call;
  if (!legacy_state().setcol_run) {
    legacy_state().setcol_run = true;
    old_colormap().nsetcol = 0;
  }
  if (old_colormap().nsetcol >= 256) {
    console_text_int("*** SETCOL no more colors available: ", old_colormap().nsetcol);
    return;
  }
  // The map has places 0..256 only; another number would be stored nowhere.
  if (kcolor < 0 || kcolor > 256) {
    console_text_int("*** SETCOL out of bounds: ", kcolor);
    return;
  }
  NEWCOLORRGB(colour_part(r), colour_part(g), colour_part(b));
  int icol;
  GETCOLOR(icol);
  old_colormap().nsetcol += 1;
  old_colormap().icolmap[kcolor] = icol;
}

int IRAM(const int& i, const int& n, const int& mask) {
  const unsigned word = static_cast<unsigned>(i) & 0xFFFFu;
  const unsigned m = static_cast<unsigned>(mask) & 0xFFFFu;
  // Counts beyond 16 rotate by their remainder: a full turn changes nothing.
  const int places = n % 16;
  unsigned rotated = word;
  if (places > 0)
    rotated = (word >> places) | (word << (16 - places));
  else if (places < 0)
    rotated = (word << -places) | (word >> (16 + places));
  return static_cast<int>(rotated & m);
}

// ---- Scaling and axes ------------------------------------------------------------------

void SCALE(float array[], const float& axlen, const int& npts, const int& inc) {
  static constexpr float multipliers[7] = {1.0f, 2.0f, 4.0f, 5.0f, 8.0f, 10.0f, 20.0f};
  const long m = inc < 0 ? -static_cast<long>(inc) : inc;
  // No data: the two values still go to elements 1 and m + 1.
  const long n = (npts > 0 ? npts : 0) * m;
  float vmin = array[0], vmax = array[0];
  // With a stride of 0 every value is the first: it is read once.
  const int nread = m == 0 ? std::min(npts, 1) : npts;
  for (long j = 1; j < nread; ++j) {
    const float v = array[j * m];
    if (v < vmin) vmin = v;
    if (v > vmax) vmax = v;
  }
  float d = (vmax - vmin) / axlen;
  if (d <= 0.0f) d = std::fabs(2.0f * vmin / axlen) + 1.0f;
  const float kf = std::trunc(std::log10(d) + 1000.0f) - 1000.0f;  // floor of log10 d
  const float p = std::fabs(kf) <= 60.0f ? power_of_ten(static_cast<int>(kf)) : std::pow(10.0f, kf);
  const float r = d / p - 0.01f;
  int i = 0;
  while (i < 6 && multipliers[i] < r) ++i;
  const float bias = vmin < 0.0f ? -0.99f : 0.01f;
  float step = p * multipliers[i];
  float first = std::trunc(vmin / step + bias) * step;
  // Below an axis length of 0.1 the list can run out; the last candidate stands.
  for (; i < 7; ++i) {
    step = p * multipliers[i];
    first = std::trunc(vmin / step + bias) * step;
    if (first + step * (axlen + 0.01f) >= vmax) break;
    first = std::trunc(vmin / p + bias) * p;
    if (first + step * (axlen + 0.01f) >= vmax) break;
  }
  first = first - std::trunc(0.5f * ((first - vmax) / step + axlen)) * step;
  if (first * vmin <= 0.0f) first = 0.0f;
  if (inc <= 0) {
    first = first + std::trunc(axlen + 0.5f) * step;
    step = -step;
  }
  array[n] = first;
  array[n + m] = step;
}

namespace {

// The title's character count from nc (its sign chooses the side).  Held to
// a bound no title reaches, so that the most negative nc has a magnitude
// and the counts derived from it cannot overflow.
int title_count(int nc) {
  const long n = nc < 0 ? -static_cast<long>(nc) : nc;
  return static_cast<int>(n < 1000000L ? n : 1000000L);
}

}  // namespace

void AXIS(const float& x, const float& y, std::string_view title, const int& nc,
          const float& axlen, const float& angle, const float& firstv, const float& deltav) {
  const CallThatCanFail call;
  const float side = nc >= 0 ? 1.0f : -1.0f;
  const int nexp = label_exponent(deltav);
  const float f = power_of_ten(-nexp);
  AxisFrame ax{x, y, 1.0f, 0.0f};
  legacy_direction(angle, ax.c, ax.s);
  // Ticks and labels every unit, or every shortest step a device shows
  // where a unit is finer than that.
  const float tic = shown_step("AXIS", 1.0f);
  const int ntic = tick_count(tic == 1.0f ? std::trunc(axlen + 1.0f) : std::trunc(axlen / tic) + 1.0f);

  const float dv = deltav * f * tic;
  float v = firstv * f;
  for (int k = 0; k < ntic; ++k) {
    const float a = static_cast<float>(k) * tic - 0.1f, b = side * 0.15f - 0.05f;
    NUMBER(ax.px(a, b), ax.py(a, b), 0.105f, v, angle, 2);
    v += dv;
  }

  const int nchar = title_count(nc);
  const int cnt = nchar + (nexp != 0 ? 6 : 0);
  const float ta = axlen / 2.0f - 0.07f * static_cast<float>(cnt), tb = side * 0.325f - 0.075f;
  const float tx = ax.px(ta, tb), ty = ax.py(ta, tb);
  SYMBOL(tx, ty, 0.14f, title, angle, nchar);
  if (nexp != 0) {
    SYMBOL(Sentinel, Sentinel, 0.14f, "  *10", angle, 5);
    const AxisFrame at{tx, ty, ax.c, ax.s};
    const float ea = 0.14f * static_cast<float>(nchar + 5), eb = 0.14f * 0.8f;
    NUMBER(at.px(ea, eb), at.py(ea, eb), 0.07f, static_cast<float>(nexp), angle, -1);
  }

  PLOT(x, y, 3);
  for (int k = 0; k < ntic; ++k) {
    const float a = static_cast<float>(k) * tic;
    PLOT(ax.px(a, 0.0f), ax.py(a, 0.0f), 2);
    PLOT(ax.px(a, side * 0.07f), ax.py(a, side * 0.07f), 2);
    PLOT(ax.px(a, 0.0f), ax.py(a, 0.0f), 3);
  }
  PLFLUSH();
}

void AXIS2(const float& x, const float& y, std::string_view title, const int& nc,
           const float& chfac, const float& axlen, const float& dtic, const float& angle,
           const float& firstv, const float& deltav) {
  const CallThatCanFail call;
  const float d = dtic == 0.0f ? 0.0f : std::fabs(shown_step("AXIS2", dtic));
  const float th = d * 0.14f * chfac, nh = d * 0.105f * chfac;
  const float side = nc >= 0 ? 1.0f : -1.0f;
  const int nexp = label_exponent(deltav);
  const float f = power_of_ten(-nexp);
  AxisFrame ax{x, y, 1.0f, 0.0f};
  legacy_direction(angle, ax.c, ax.s);

  // Without a tick distance there are no ticks, labels or title, only the axis.
  if (d > 0.0f) {
    const int ntic = tick_count(std::trunc(axlen / d) + 1.0f);
    for (int k = (dtic < 0.0f ? 1 : 0); k < ntic; ++k) {
      const float v = static_cast<float>(k) * (deltav * f) + firstv * f;
      const float w = (std::fabs(v) < 10.0f ? 1.0f : 2.0f) + (v < 0.0f ? 1.0f : 0.0f);
      const float a = static_cast<float>(k) * d - (w + 0.5f) * 0.84f * nh;
      const float b = side * 1.4f * nh - 0.5f * nh;
      NUMBER(ax.px(a, b), ax.py(a, b), nh, v, angle, 2);
    }

    const int nchar = title_count(nc);
    const int cnt = nchar + (nexp != 0 ? 6 : 0);
    const float ta = axlen / 2.0f - 0.5f * static_cast<float>(cnt) * th;
    const float tb = side * 1.5f * (th + nh) - 0.5f * th;
    const float tx = ax.px(ta, tb), ty = ax.py(ta, tb);
    SYMBOL(tx, ty, th, title, angle, nchar);
    if (nexp != 0) {
      SYMBOL(Sentinel, Sentinel, th, "  X 10", angle, 6);
      const AxisFrame at{tx, ty, ax.c, ax.s};
      const float ea = th * static_cast<float>(nchar + 6), eb = th * 0.75f;
      NUMBER(at.px(ea, eb), at.py(ea, eb), th / 2.0f, static_cast<float>(nexp), angle, -1);
    }

    for (int k = 0; k < ntic; ++k) {
      const float a = static_cast<float>(k) * d;
      PLOT(ax.px(a, 0.0f), ax.py(a, 0.0f), 3);
      PLOT(ax.px(a, side * 0.4f * nh), ax.py(a, side * 0.4f * nh), 2);
    }
  }

  PLOT(x, y, 3);
  PLOT(ax.px(axlen, 0.0f), ax.py(axlen, 0.0f), 2);
  PLFLUSH();
}

// ---- Data lines and curves ----------------------------------------------------------------

void LINE(const float xarray[], const float yarray[], const int& npts, const int& inc,
          const int& lintyp, const int& inteq) {
  const CallThatCanFail call;
  if (npts < 1) {
    PLFLUSH();
    return;
  }
  // The data are read at 1, 1 + inc, ... with the two scale values behind
  // them; a stride below 1 would read before the array or never move on.
  if (inc < 1) {
    console_text_int("LINE: array increment out of range: ", inc);
    return;
  }
  const float fx = xarray[npts * inc], dx = xarray[npts * inc + inc];
  const float fy = yarray[npts * inc], dy = yarray[npts * inc + inc];
  auto px = [&](int j) { return (xarray[(j - 1) * inc] - fx) / dx; };
  auto py = [&](int j) { return (yarray[(j - 1) * inc] - fy) / dy; };

  float penx, peny;
  GETLASTXY(penx, peny);
  const float d1 = std::fmax(std::fabs(px(1) - penx), std::fabs(py(1) - peny));
  const float d2 = std::fmax(std::fabs(px(npts) - penx), std::fabs(py(npts) - peny));
  const bool backwards = d2 < d1;

  // A symbol every k-th point; the most negative code cannot be negated and
  // means, like any k beyond npts, a symbol on the first point only.
  const int k = lintyp == 0 ? 1 : lintyp == INT_MIN ? INT_MAX : std::abs(lintyp);
  // Going backwards the counter starts so that the same points get symbols.
  int counter = backwards ? k - (npts - 1) % k : k;
  for (int step = 0; step < npts; ++step) {
    const int j = backwards ? npts - step : 1 + step;
    const bool first = step == 0;
    if (lintyp != 0 && counter == k) {
      const int nc = (first || lintyp < 0) ? -1 : -2;
      SYMBL(px(j), py(j), 0.08f, inteq, 0.0f, nc);
      counter = 1;
    } else {
      if (lintyp >= 0) PLOT(px(j), py(j), first ? 3 : 2);
      if (lintyp != 0) ++counter;
    }
  }
  PLFLUSH();
}

namespace {

struct Vec {
  float x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// Unit tangent at point i (1-based) of m points, from the neighbours and the
// last kept point pp, worked in precision Real.  False when the sums leave
// the range of Real (points some 1e6 apart already give |v|² beyond a
// float), with t untouched.
template <typename Real>
bool tangent_in(const Vec pts[], int i, int m, Vec pp, Vec& t) {
  struct V {
    Real x, y;
  };
  auto at = [](Vec a) { return V{a.x, a.y}; };
  auto sub = [](V a, V b) { return V{a.x - b.x, a.y - b.y}; };
  auto dot = [](V a, V b) { return a.x * b.x + a.y * b.y; };
  auto lin = [](Real a, V p, Real b, V q) { return V{a * p.x + b * q.x, a * p.y + b * q.y}; };
  V d1, d2, v;
  if (i == 1) {
    d1 = sub(at(pts[1]), at(pts[0]));
    d2 = m == 2 ? d1 : sub(at(pts[2]), at(pts[1]));
  } else if (i < m) {
    d1 = sub(at(pts[i - 1]), at(pp));
    d2 = sub(at(pts[i]), at(pts[i - 1]));
  } else {
    d2 = sub(at(pts[m - 1]), at(pp));
    d1 = m == 2 ? d2 : sub(at(pp), at(pts[m - 3]));
  }
  const Real l1s = dot(d1, d1), l2s = dot(d2, d2);
  const Real l1l2 = std::sqrt(l1s * l2s);
  if (i == 1)
    v = lin(l2s + Real(2) * l1l2, d1, -l1s, d2);
  else if (i < m)
    v = lin(l2s, d1, l1s, d2);
  else
    v = lin(-l2s, d1, l1s + Real(2) * l1l2, d2);
  const Real len = std::sqrt(dot(v, v));
  if (std::isinf(len)) return false;
  if (len == Real(0)) {
    t = {0.0f, 0.0f};
  } else {
    const Real k = Real(1) / len;
    t = {static_cast<float>(k * v.x), static_cast<float>(k * v.y)};
  }
  return true;
}

// In single precision, as the system works, or in double where that
// overflows; (0, 0) when no tangent can be formed.
Vec curve_tangent(const Vec pts[], int i, int m, Vec pp) {
  Vec t{0.0f, 0.0f};
  if (!tangent_in<float>(pts, i, m, pp, t)) tangent_in<double>(pts, i, m, pp, t);
  return t;
}

void plot_vec(Vec p, int code) { PLOT(p.x, p.y, code); }

// Draws the segment from pp to pp + u as a cubic that leaves along tp and
// arrives along t, plotting a point every `step` of its parameter from the
// carried s, and carries the rest of the step on in s.  Real is the
// precision of the segment's length and coefficients: single, as the
// system works, or double where single precision cannot hold them: for
// points some 1e19 apart 2·e·D² overflows, and a segment of infinite
// length would be stepped through without end.  False, with nothing drawn,
// when the length is not finite in this precision.
template <typename Real>
bool curve_segment(Vec pp, Vec tp, Vec t, Vec u, float ct, float step, int toggle, float& s, int& code) {
  struct V {
    Real x, y;
  };
  auto add = [](V a, V b) { return V{a.x + b.x, a.y + b.y}; };
  auto scale = [](Real k, V a) { return V{k * a.x, k * a.y}; };
  const V p0{pp.x, pp.y}, t0{tp.x, tp.y}, t1{t.x, t.y}, d{u.x, u.y};
  const Real dd = d.x * d.x + d.y * d.y;
  const Real e = Real(7) - ct;
  const V sum = add(t0, t1);
  const Real w = sum.x * d.x + sum.y * d.y;
  const Real q = std::sqrt(w * w + Real(2) * e * dd);
  const Real g = (w + q) / dd;
  const Real seglen = Real(3) * (q - w) / e;
  if (!std::isfinite(seglen)) return false;
  const Real h = g / Real(12);
  const V g1 = scale(h, add(scale(g, d), scale(-Real(3), sum)));
  const V q2 = add(scale(h, add(t1, scale(-Real(1), t0))), g1);
  const V q3 = scale(-(g / Real(9)), g1);
  while (s <= seglen) {
    const Real r = s;
    const V at = add(add(add(p0, scale(r, t0)), scale(r * r, q2)), scale(r * r * r, q3));
    PLOT(static_cast<float>(at.x), static_cast<float>(at.y), code);
    code = toggle - code;
    const float next = s + step;
    if (next == s) break;  // a step below the resolution of s would never end
    s = next;
  }
  s = static_cast<float>(s - seglen);
  return true;
}

}  // namespace

void CURVE(const float xarray[], const float yarray[], const int& n, const float& delta) {
  const CallThatCanFail call;
  if (n == 0 || delta == 0.0f) return;
  // The arrays hold |n| points, a number the most negative count has not.
  if (n == INT_MIN) {
    console_text_int("CURVE: number of points out of range: ", n);
    return;
  }
  const int m = std::abs(n);
  float fx = 0.0f, dx = 1.0f, fy = 0.0f, dy = 1.0f;
  if (n < 0) {
    fx = xarray[m];
    dx = xarray[m + 1];
    fy = yarray[m];
    dy = yarray[m + 1];
  }
  std::vector<Vec> pts(m);
  for (int i = 0; i < m; ++i) pts[i] = {(xarray[i] - fx) / dx, (yarray[i] - fy) / dy};

  const int toggle = delta > 0.0f ? 4 : 5;  // code = toggle - code: 2 stays, or 2 and 3 alternate
  if (m == 1) {
    plot_vec(pts[0], 3);
    PLFLUSH();
    return;
  }
  const float step = std::fabs(shown_step("CURVE", delta));

  Vec pp = pts[0];
  Vec tp = curve_tangent(pts.data(), 1, m, pp);
  plot_vec(pp, 3);
  int code = 2;
  float s = step;
  for (int i = 2; i <= m; ++i) {
    const Vec p = pts[i - 1];
    const Vec t = curve_tangent(pts.data(), i, m, pp);
    const Vec u = p - pp;
    const float dd = dot(u, u);
    const float ct = dot(t, tp);
    const bool corner = dd == 0.0f && ct <= 0.99996f;
    if (corner) {
      plot_vec(p, code);
      code = 2;
      s = step;
      pp = p;
      tp = t;
      continue;
    }
    if (dd == 0.0f || dd < step * step) {
      // Too close to the last kept point: skipped, except that the curve
      // must still reach the last point.
      if (i == m) {
        plot_vec(p, code);
        code = 2;
      }
      continue;
    }
    // Data beyond the range of a float (an infinite point) gives no length
    // in either precision: the segment is then left to the next draw.
    if (!curve_segment<float>(pp, tp, t, u, ct, step, toggle, s, code))
      curve_segment<double>(pp, tp, t, u, ct, step, toggle, s, code);
    pp = p;
    tp = t;
  }
  plot_vec(pts[m - 1], code);
  PLFLUSH();
}

void reset_legacy() {
  old_colormap() = {};
  legacy_state().plots_run = false;
  legacy_state().setcol_run = false;
}
