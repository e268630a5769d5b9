// A graph in a few calls.  PLGRAPH draws a labelled axes box on the page,
// or in the panel PLPANEL chose, with ticks at steps of 1, 2 or 5 times a
// power of ten (or at decades on a log axis) and labels spaced so that
// none touches another, and leaves the user transform and the clip window
// set to the box, so that the program then draws in data units (the
// series, graph/series.cpp).  It goes the ordinary road: the frame and
// ticks through PLOTABS, the texts through PLCHARABS; nothing here knows
// a device.
#include "graph/graph.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "console/console.h"
#include "core/core.h"
#include "text/text.h"

namespace {

// Sizes in inches.  Text sizes are character sizes: the width of a cell.
constexpr float LabelSize = 0.14f;
constexpr float AxisTitleSize = 0.16f;
constexpr float TitleSize = 0.20f;
constexpr float MarkerSize = 0.10f;
constexpr float Margin = 0.35f;      // page edge to the outermost text
constexpr float PanelMargin = 0.15f;  // panel edge to the outermost text
constexpr float LabelGap = 0.10f;    // frame to its tick labels
constexpr float TitleGap = 0.15f;    // tick labels (or the frame) to a title
constexpr float MajorTick = 0.10f;
constexpr float MinorTick = 0.05f;
// Least distance between neighbouring ticks, so that a wide axis does not
// get a crowd of them even where narrow labels would fit.
constexpr float LeastSpacingAcross = 0.6f;  // labels side by side (x axis)
constexpr float LeastSpacingUp = 0.5f;      // labels one above the other (y axis)
// Free room left between two neighbouring labels, in label sizes: more
// side by side, where numbers would otherwise read as one.
constexpr float ClearanceAcross = 1.5f;
constexpr float ClearanceUp = 0.5f;

// Upright-font metrics in character sizes (64 grid units): digits and
// capitals stand 72 high and 40 wide; small letters descend to -16,
// brackets rise to 80, the underscore starts 8 before its cell.
constexpr float DigitHeight = 72.0f / 64.0f;
constexpr float GlyphWidth = 40.0f / 64.0f;
constexpr float Descent = 16.0f / 64.0f;
constexpr float Ascent = 80.0f / 64.0f;
constexpr float Overhang = 8.0f / 64.0f;
// The raised part of a text (an exponent): its size and how far its
// baseline is lifted, both in sizes of the text it follows.
constexpr float RaisedScale = 0.6f;
constexpr float RaisedLift = 0.75f;

// Where a text's strokes can lie, from its origin: along the baseline and
// up from it, in inches.
struct Extent {
  float along0, along1, up0, up1;
};

// The cells a text takes: one a byte for numbers, as the title reads them
// for words (a UTF-8 character is one cell, an escape none).
float cells_of(const std::string& text, bool words) {
  return words ? measure_stroke_text(text, TextFont::Upright, true).cells : static_cast<float>(text.size());
}

float raised_start(const std::string& text, float size, bool words) {
  if (text.empty()) return 0.0f;
  return (cells_of(text, words) - 1.0f + GlyphWidth + 0.1f) * size;
}

// Numbers (tick labels) are digits, minus signs and points; words (titles)
// may hold any character of the fonts, raised and lowered parts too.
Extent text_extent(const std::string& text, const std::string& raised, float size, bool words) {
  const float n = cells_of(text, words);
  Extent e{0.0f, text.empty() ? 0.0f : (n - 1.0f + GlyphWidth) * size, 0.0f, DigitHeight * size};
  if (words) {
    const TextSpan span = measure_stroke_text(text, TextFont::Upright, true);
    e = {-Overhang * size, n * size, std::min(-Descent, span.bottom) * size, std::max(Ascent, span.top) * size};
  }
  if (!raised.empty()) {
    const float rs = RaisedScale * size;
    const float m = static_cast<float>(raised.size());
    e.along1 = std::max(e.along1, raised_start(text, size, words) + (m - 1.0f + GlyphWidth) * rs);
    e.up1 = std::max(e.up1, RaisedLift * size + DigitHeight * rs);
  }
  return e;
}

// A text placed with its origin at (x, y): angle 0 reads left to right,
// angle 90 bottom to top (its "up" then points to the left).
GraphText place(std::string text, std::string raised, float size, bool words, float angle, float x, float y) {
  const Extent e = text_extent(text, raised, size, words);
  GraphBox box{x + e.along0, y + e.up0, x + e.along1, y + e.up1};
  if (angle != 0.0f) box = {x - e.up1, y + e.along0, x - e.up0, y + e.along1};
  return {std::move(text), std::move(raised), x, y, size, angle, box, words};
}

float width_of(const std::string& text, const std::string& raised, float size, bool words) {
  const Extent e = text_extent(text, raised, size, words);
  return e.along1 - e.along0;
}
float height_of(const std::string& text, const std::string& raised, float size, bool words) {
  const Extent e = text_extent(text, raised, size, words);
  return e.up1 - e.up0;
}

std::string fixed_text(double value, int decimals) {
  // A tick counted from ceil(-0.0) is zero without a sign.
  if (value == 0.0) value = 0.0;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

std::string int_text(long long value) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The ticks and labels of one axis, as values in axis units (the log10 of
// the data on a log axis).
struct AxisPlan {
  std::vector<double> major, minor;
  std::vector<std::string> text, raised;
};

// An axis from `first` to `last` (axis units) drawn `length` inches long.
struct AxisSpan {
  double first, last;
  float length;
  bool across;  // labels side by side (x axis), else one above the other
  double at(double v) const { return (v - first) / (last - first) * length; }
};

// Neighbouring labels, at their ticks, leave room between each other.
bool labels_fit(const AxisPlan& p, const AxisSpan& s) {
  for (std::size_t k = 1; k < p.major.size(); ++k) {
    const double spacing = std::fabs(s.at(p.major[k]) - s.at(p.major[k - 1]));
    if (spacing < (s.across ? LeastSpacingAcross : LeastSpacingUp)) return false;
    const float a = s.across ? width_of(p.text[k - 1], p.raised[k - 1], LabelSize, false)
                             : height_of(p.text[k - 1], p.raised[k - 1], LabelSize, false);
    const float b = s.across ? width_of(p.text[k], p.raised[k], LabelSize, false)
                             : height_of(p.text[k], p.raised[k], LabelSize, false);
    if (spacing < 0.5 * (a + b) + (s.across ? ClearanceAcross : ClearanceUp) * LabelSize) return false;
  }
  return true;
}

// The common power of ten of an axis's labels: none for values of
// ordinary size, else that of the largest, so that labels stay short.
int axis_exponent(double first, double last) {
  const double largest = std::max(std::fabs(first), std::fabs(last));
  if (largest >= 1e5 || largest < 1e-2) return static_cast<int>(std::floor(std::log10(largest)));
  return 0;
}

// Ticks at steps of 1, 2 or 5 times a power of ten in data units: the
// smallest step whose labels fit; minor ticks divide it in 5 (in 4 for a
// step of 2).  On a log axis (`logged`) the ticks stand at the log10 of
// those values, for a range too short for decades.
AxisPlan linear_plan(const AxisSpan& s, int exponent, bool logged) {
  const double first = logged ? std::pow(10.0, s.first) : s.first;
  const double last = logged ? std::pow(10.0, s.last) : s.last;
  const double lo = std::min(first, last), hi = std::max(first, last), span = hi - lo;
  auto axis_value = [&](double v) { return logged ? std::log10(v) : v; };
  const int mults[3] = {1, 2, 5};
  for (int k = static_cast<int>(std::floor(std::log10(span))) - 2;; ++k) {
    for (int m : mults) {
      const double step = m * std::pow(10.0, k);
      // A tick within single precision of an end still counts: 0.001f is
      // a little above 0.001, and its tick belongs on the axis.
      const double slack = 1e-6 * std::max(std::fabs(lo), std::fabs(hi)) / step + 1e-9;
      const double jlo = std::ceil(lo / step - slack), jhi = std::floor(hi / step + slack);
      if (jhi - jlo > 200) continue;
      AxisPlan p;
      const int decimals = std::clamp(exponent - k, 0, 12);
      for (double j = jlo; j <= jhi; ++j) {
        p.major.push_back(axis_value(j * step));
        p.text.push_back(fixed_text(j * m * std::pow(10.0, k - exponent), decimals));
        p.raised.emplace_back();
      }
      if (!labels_fit(p, s)) continue;
      const int parts = m == 2 ? 4 : 5;
      const double minor = step / parts;
      for (double j = std::ceil(lo / minor - parts * slack); j <= std::floor(hi / minor + parts * slack); ++j)
        if (std::fmod(j, parts) != 0.0) p.minor.push_back(axis_value(j * minor));
      return p;
    }
  }
}

// How far, in decades, a tick may lie outside a log axis's range and still
// count: the log10 of a single-precision end is that close to a decade.
constexpr double LogSlack = 1e-6;

// The ticks at m times the powers of ten of a log axis's range (values
// log10 of the data), for each m of `mantissas`.
std::vector<double> log_ticks(const AxisSpan& s, std::initializer_list<int> mantissas) {
  const double lo = std::min(s.first, s.last), hi = std::max(s.first, s.last);
  std::vector<double> out;
  for (double d = std::floor(lo); d <= std::ceil(hi); ++d)
    for (int m : mantissas) {
      const double v = d + std::log10(static_cast<double>(m));
      if (v >= lo - LogSlack && v <= hi + LogSlack) out.push_back(v);
    }
  return out;
}

// How a log axis is labelled: at decades when it holds two or more; else
// at 1, 2 and 5 times the powers of ten when two of those lie on it; else
// (a range of less than a factor 2.5) as a linear axis would be.
enum class LogLabels { Decades, OneTwoFive, Linear };
LogLabels log_labels(const AxisSpan& s) {
  const double lo = std::min(s.first, s.last), hi = std::max(s.first, s.last);
  if (std::floor(hi + LogSlack) - std::ceil(lo - LogSlack) >= 1) return LogLabels::Decades;
  return log_ticks(s, {1, 2, 5}).size() >= 2 ? LogLabels::OneTwoFive : LogLabels::Linear;
}

int plan_exponent(const AxisSpan& s, bool log) {
  if (!log) return axis_exponent(s.first, s.last);
  if (log_labels(s) != LogLabels::Linear) return 0;
  return axis_exponent(std::pow(10.0, s.first), std::pow(10.0, s.last));
}

bool is_one_of(double v, std::initializer_list<int> mantissas) {
  const long m = std::lround(std::pow(10.0, v - std::floor(v + LogSlack)));
  for (int k : mantissas)
    if (m == k) return true;
  return false;
}

// Ticks of a log axis (values are log10 of the data): labels 10^k at every
// decade, or every 2nd, 5th, 10th, ... when they would not fit, minor
// ticks at 2 to 9 times each decade (at the unlabelled decades when not
// every decade is labelled).
AxisPlan log_plan(const AxisSpan& s, int exponent) {
  const LogLabels how = log_labels(s);
  if (how == LogLabels::Linear) return linear_plan(s, exponent, true);
  const std::vector<double> all = log_ticks(s, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  if (how == LogLabels::OneTwoFive) {
    AxisPlan p;
    for (double v : all) {
      if (!is_one_of(v, {1, 2, 5})) {
        p.minor.push_back(v);
        continue;
      }
      const int decade = static_cast<int>(std::floor(v + LogSlack));
      p.major.push_back(v);
      p.text.push_back(fixed_text(std::round(std::pow(10.0, v - decade)) * std::pow(10.0, decade),
                                  std::max(0, -decade)));
      p.raised.emplace_back();
    }
    return p;
  }
  const double lo = std::min(s.first, s.last), hi = std::max(s.first, s.last);
  const double dlo = std::ceil(lo - LogSlack), dhi = std::floor(hi + LogSlack);
  const int mults[3] = {1, 2, 5};
  for (double scale = 1;; scale *= 10)
    for (int m : mults) {
      const double step = m * scale;
      AxisPlan p;
      for (double d = std::ceil(dlo / step) * step; d <= dhi; d += step) {
        p.major.push_back(d);
        p.text.push_back("10");
        p.raised.push_back(int_text(static_cast<long long>(d)));
      }
      if (!labels_fit(p, s)) continue;
      if (step == 1) {
        for (double v : all)
          if (!is_one_of(v, {1})) p.minor.push_back(v);
      } else {
        for (double d = dlo; d <= dhi; ++d)
          if (std::fmod(d, step) != 0.0) p.minor.push_back(d);
      }
      return p;
    }
}

// The axis range in axis units, or the reason there is none.
bool axis_range(float a, float b, bool log, const char* name, double& first, double& last,
                std::string& why) {
  auto fail = [&](const char* what) {
    why = std::string("PLGRAPH: ") + name + what;
    free_real(why, a);
    free_real(why, b);
    return false;
  };
  if (!std::isfinite(a) || !std::isfinite(b) || a == b) return fail(" range empty or not finite, nothing drawn:");
  if (log && (a <= 0.0f || b <= 0.0f)) return fail(" range of a log axis must lie above 0, nothing drawn:");
  first = log ? std::log10(static_cast<double>(a)) : a;
  last = log ? std::log10(static_cast<double>(b)) : b;
  // Single precision tells about 7 digits apart: a narrower range would
  // put neighbouring data values on the same point.
  if (std::fabs(last - first) <= 1e-5 * std::max(std::fabs(first), std::fabs(last)))
    return fail(" range too narrow for single precision, nothing drawn:");
  return true;
}

bool representable(double v) { return std::isfinite(v) && std::fabs(v) <= FLT_MAX; }

std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// A title with the common multiplier of its axis's labels after it.
void add_multiplier(std::string& title, std::string& raised, int exponent) {
  if (exponent == 0) return;
  title += title.empty() ? "x10" : "  x10";
  raised = int_text(exponent);
}

// An offset as its axis's end shows it: "+1.7x10" and the raised "9" for
// 1.7e9, the mantissa to six digits, no power for one of 1 to 10.
void offset_text(double v, std::string& text, std::string& raised) {
  const double a = std::fabs(v);
  const int e = static_cast<int>(std::floor(std::log10(a)));
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, a / std::pow(10.0, e), std::chars_format::general, 6);
  text = std::string(v < 0.0 ? "-" : "+") + std::string(buf, r.ptr);
  if (e != 0) {
    text += "x10";
    raised = int_text(e);
  }
}

// The size of a title, `nominal` or less so that it is at most `room` long.
float fitted_size(const std::string& text, const std::string& raised, float nominal, float room) {
  const float w = width_of(text, raised, nominal, true);
  return w <= room || w <= 0.0f ? nominal : nominal * room / w;
}

float position(double v, double first, double last, float from, float to) {
  return static_cast<float>(from + (v - first) / (last - first) * (static_cast<double>(to) - from));
}

void draw_text(const GraphText& t) {
  const int n = static_cast<int>(t.text.size());
  if (t.title) draw_stroke_text("PLGRAPH", TextFont::Upright, t.x, t.y, t.size, t.text, t.angle, -1, true);
  else PLCHARABS(t.x, t.y, t.size, t.text, t.angle, n);
  if (t.raised.empty()) return;
  const float along = raised_start(t.text, t.size, t.title), up = RaisedLift * t.size;
  const float x = t.angle == 0.0f ? t.x + along : t.x - up;
  const float y = t.angle == 0.0f ? t.y + up : t.y + along;
  PLCHARABS(x, y, RaisedScale * t.size, t.raised, t.angle, static_cast<int>(t.raised.size()));
}

void draw_segment(float x0, float y0, float x1, float y1) {
  PLOTABS(x0, y0, 3);
  PLOTABS(x1, y1, 2);
}

// Ticks point into the box from both of its sides.
void draw_ticks(const GraphLayout& g) {
  const GraphBox& f = g.frame;
  for (int kind = 0; kind < 2; ++kind) {
    const float len = kind == 0 ? MajorTick : MinorTick;
    for (float x : kind == 0 ? g.xticks.major : g.xticks.minor) {
      draw_segment(x, f.ymin, x, f.ymin + len);
      draw_segment(x, f.ymax, x, f.ymax - len);
    }
    for (float y : kind == 0 ? g.yticks.major : g.yticks.minor) {
      draw_segment(f.xmin, y, f.xmin + len, y);
      draw_segment(f.xmax, y, f.xmax - len, y);
    }
  }
}

}  // namespace

bool graph_layout(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                  std::string_view ytitle, std::string_view title, float xpage, float ypage,
                  GraphLayout& g, std::string& why) {
  return graph_layout(xmin, xmax, ymin, ymax, ilog, xtitle, ytitle, title, GraphBox{0.0f, 0.0f, xpage, ypage},
                      Margin, g, why);
}

bool graph_layout(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                  std::string_view ytitle, std::string_view title, const GraphBox& area, float margin,
                  GraphLayout& g, std::string& why, double xoffset, double yoffset) {
  if (ilog < 0 || ilog > 3) {
    why = "PLGRAPH: axis code must be 0 (linear), 1 (log x), 2 (log y) or 3 (both), nothing drawn:";
    free_int(why, ilog);
    return false;
  }
  const bool logx = (ilog & 1) != 0, logy = (ilog & 2) != 0;
  double x0, x1, y0, y1;
  if (!axis_range(xmin, xmax, logx, "x", x0, x1, why) || !axis_range(ymin, ymax, logy, "y", y0, y1, why))
    return false;
  // The exponents of the labels go into the titles, whose height the
  // layout needs before the ticks are chosen: they follow from the ranges.
  AxisSpan xs{x0, x1, 0.0f, true}, ys{y0, y1, 0.0f, false};
  const int xexp = plan_exponent(xs, logx), yexp = plan_exponent(ys, logy);
  std::string xt = trimmed(xtitle), yt = trimmed(ytitle), tt = trimmed(title), xraised, yraised;
  add_multiplier(xt, xraised, xexp);
  add_multiplier(yt, yraised, yexp);

  // From the bottom: the x title, the x labels, the frame; from the top:
  // the title, the frame, with room for half the top y label.
  // A title longer than the room along its side is drawn smaller, to fit.
  const float xroom = area.xmax - area.xmin - 2.0f * margin, yroom = area.ymax - area.ymin - 2.0f * margin;
  const float xts = fitted_size(xt, xraised, AxisTitleSize, xroom), yts = fitted_size(yt, yraised, AxisTitleSize, yroom);
  const float tts = fitted_size(tt, "", TitleSize, xroom);
  std::string xot, xor_, yot, yor_;
  if (xoffset != 0.0) offset_text(xoffset, xot, xor_);
  if (yoffset != 0.0) offset_text(yoffset, yot, yor_);
  float xtitle_h = xt.empty() ? 0.0f : height_of(xt, xraised, xts, true) + TitleGap;
  if (!xot.empty()) xtitle_h = std::max(xtitle_h, height_of(xot, xor_, LabelSize, true) + TitleGap);
  const float xlabel_h = logx ? height_of("10", "0", LabelSize, false) : height_of("0", "", LabelSize, false);
  GraphBox& f = g.frame;
  f.ymin = area.ymin + margin + xtitle_h + xlabel_h + LabelGap;
  float top_h = tt.empty() ? LabelSize : height_of(tt, "", tts, true) + TitleGap;
  if (!yot.empty()) top_h = std::max(top_h, height_of(yot, yor_, LabelSize, true) + LabelGap);
  f.ymax = area.ymax - margin - top_h;
  ys.length = f.ymax - f.ymin;
  const AxisPlan yp = logy ? log_plan(ys, yexp) : linear_plan(ys, yexp, false);
  float ylabel_w = 0.0f;
  for (std::size_t k = 0; k < yp.text.size(); ++k)
    ylabel_w = std::max(ylabel_w, width_of(yp.text[k], yp.raised[k], LabelSize, false));
  const float ytitle_w = yt.empty() ? 0.0f : height_of(yt, yraised, yts, true) + TitleGap;
  f.xmin = area.xmin + margin + ytitle_w + ylabel_w + LabelGap;
  // Room on the right for half the last x label.
  f.xmax = area.xmax - margin - 3.0f * LabelSize;
  if (!(f.xmax - f.xmin > 1.0f && f.ymax - f.ymin > 1.0f)) {
    why = "PLGRAPH: no room on the page for the axes box, nothing drawn";
    return false;
  }
  xs.length = f.xmax - f.xmin;
  const AxisPlan xp = logx ? log_plan(xs, xexp) : linear_plan(xs, xexp, false);

  g.xfac = static_cast<float>((f.xmax - f.xmin) / (x1 - x0));
  g.yfac = static_cast<float>((f.ymax - f.ymin) / (y1 - y0));
  const double xorg = f.xmin - static_cast<double>(g.xfac) * x0, yorg = f.ymin - static_cast<double>(g.yfac) * y0;
  if (!representable(xorg) || !representable(yorg) || std::fabs(g.xfac) < FLT_MIN || std::fabs(g.yfac) < FLT_MIN ||
      !representable(g.xfac) || !representable(g.yfac)) {
    why = "PLGRAPH: ranges beyond single precision, nothing drawn:";
    for (float v : {xmin, xmax, ymin, ymax}) free_real(why, v);
    return false;
  }
  g.xorg = static_cast<float>(xorg);
  g.yorg = static_cast<float>(yorg);

  g.xticks = {};
  g.yticks = {};
  g.texts.clear();
  for (double v : xp.major) g.xticks.major.push_back(position(v, x0, x1, f.xmin, f.xmax));
  for (double v : xp.minor) g.xticks.minor.push_back(position(v, x0, x1, f.xmin, f.xmax));
  for (double v : yp.major) g.yticks.major.push_back(position(v, y0, y1, f.ymin, f.ymax));
  for (double v : yp.minor) g.yticks.minor.push_back(position(v, y0, y1, f.ymin, f.ymax));

  // x labels centred under their ticks, y labels right-aligned beside
  // theirs, centred in height.
  float xlabels_bottom = f.ymin - LabelGap;
  for (std::size_t k = 0; k < xp.text.size(); ++k) {
    const Extent e = text_extent(xp.text[k], xp.raised[k], LabelSize, false);
    const float x = g.xticks.major[k] - 0.5f * (e.along0 + e.along1);
    g.texts.push_back(place(xp.text[k], xp.raised[k], LabelSize, false, 0.0f, x, f.ymin - LabelGap - e.up1));
    xlabels_bottom = std::min(xlabels_bottom, g.texts.back().box.ymin);
  }
  for (std::size_t k = 0; k < yp.text.size(); ++k) {
    const Extent e = text_extent(yp.text[k], yp.raised[k], LabelSize, false);
    const float y = g.yticks.major[k] - 0.5f * (e.up0 + e.up1);
    g.texts.push_back(place(yp.text[k], yp.raised[k], LabelSize, false, 0.0f, f.xmin - LabelGap - e.along1, y));
  }
  // Titles centred on the box, moved along their side as far as they
  // must to stay inside the area.
  auto kept_in = [&](float at, const Extent& e, float lo, float hi) {
    return std::max(lo + margin - e.along0, std::min(at, hi - margin - e.along1));
  };
  // An axis's offset at its end: under the right end of the x axis, over
  // the top of the y axis; the titles keep clear of them.
  float xtitle_right = area.xmax, title_left = area.xmin;
  if (!xot.empty()) {
    const Extent e = text_extent(xot, xor_, LabelSize, true);
    g.texts.push_back(place(xot, xor_, LabelSize, true, 0.0f, f.xmax - e.along1, xlabels_bottom - TitleGap - e.up1));
    xtitle_right = g.texts.back().box.xmin - LabelSize + margin;
  }
  if (!yot.empty()) {
    const Extent e = text_extent(yot, yor_, LabelSize, true);
    g.texts.push_back(place(yot, yor_, LabelSize, true, 0.0f, f.xmin - e.along0, f.ymax + LabelGap - e.up0));
    title_left = g.texts.back().box.xmax + LabelSize - margin;
  }
  if (!xt.empty()) {
    const Extent e = text_extent(xt, xraised, xts, true);
    const float x = kept_in(0.5f * (f.xmin + f.xmax) - 0.5f * (e.along0 + e.along1), e, area.xmin, xtitle_right);
    g.texts.push_back(place(xt, xraised, xts, true, 0.0f, x, xlabels_bottom - TitleGap - e.up1));
  }
  if (!yt.empty()) {
    // Turned to read upwards: its baseline is its right-hand side, less
    // the descenders.
    const Extent e = text_extent(yt, yraised, yts, true);
    const float right = f.xmin - LabelGap - ylabel_w - TitleGap;
    const float y = kept_in(0.5f * (f.ymin + f.ymax) - 0.5f * (e.along0 + e.along1), e, area.ymin, area.ymax);
    g.texts.push_back(place(yt, yraised, yts, true, 90.0f, right + e.up0, y));
  }
  if (!tt.empty()) {
    const Extent e = text_extent(tt, "", tts, true);
    const float x = kept_in(0.5f * (f.xmin + f.xmax) - 0.5f * (e.along0 + e.along1), e, title_left, area.xmax);
    g.texts.push_back(place(tt, "", tts, true, 0.0f, x, f.ymax + TitleGap - e.up0));
  }
  return true;
}


namespace {

void draw_graph(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                std::string_view ytitle, std::string_view title, double xoffset, double yoffset) {
  float xpage, ypage;
  GETPAGESIZE(xpage, ypage);
  GraphState& state = graph_state();
  const GraphBox area = panel_area(state.panel_nx, state.panel_ny, state.panel_k, xpage, ypage);
  GraphLayout g;
  std::string why;
  const float margin = state.panel_k == 0 ? Margin : PanelMargin;
  if (!graph_layout(xmin, xmax, ymin, ymax, ilog, xtitle, ytitle, title, area, margin, g, why, xoffset, yoffset)) {
    console_free(why);
    return;
  }
  // The page is the graph's to draw on, and its lines are solid whatever
  // pattern the program left; the program's pattern comes back after.
  CLRCLIP();
  int pattern;
  GETPAT(pattern);
  NEWPAT(-1);
  // The modern look: the frame and ticks in the weight of the labels,
  // each text in a pen that grows with its size; the program's pen after.
  int pen;
  GETPEN(pen);
  const bool modern = state.look == 1;
  if (modern) NEWPEN(FramePen);
  const GraphBox& f = g.frame;
  PLOTABS(f.xmin, f.ymin, 3);
  PLOTABS(f.xmax, f.ymin, 2);
  PLOTABS(f.xmax, f.ymax, 2);
  PLOTABS(f.xmin, f.ymax, 2);
  PLOTABS(f.xmin, f.ymin, 2);
  draw_ticks(g);
  NEWPAT(pattern);
  for (const GraphText& t : g.texts) {
    if (modern) NEWPEN(text_pen(t.size));
    draw_text(t);
  }
  if (modern) NEWPEN(pen);

  NEWUSERTRANS(g.xorg, g.yorg, g.xfac, g.yfac);
  NEWCLIPABS(f.xmin, f.xmax, f.ymin, f.ymax);
  state.drawn = true;
  state.logx = (ilog & 1) != 0;
  state.logy = (ilog & 2) != 0;
  state.xorg = g.xorg;
  state.yorg = g.yorg;
  state.xfac = g.xfac;
  state.yfac = g.yfac;
  state.xoff = xoffset;
  state.yoff = yoffset;
  start_series(f);
  PLFLUSH();
}

}  // namespace

void PLGRAPH(const float& xmin, const float& xmax, const float& ymin, const float& ymax, const int& ilog,
             std::string_view xtitle, std::string_view ytitle, std::string_view title) {
  const CallThatCanFail call;
  draw_graph(xmin, xmax, ymin, ymax, ilog, xtitle, ytitle, title, 0.0, 0.0);
}

double axis_offset(double a, double b) {
  const double span = std::fabs(b - a), big = std::max(std::fabs(a), std::fabs(b));
  if (!std::isfinite(span) || !std::isfinite(big) || !(span > 0.0) || span * 1e4 > big) return 0.0;
  const double unit = std::pow(10.0, std::ceil(std::log10(span)));
  return std::floor(std::min(a, b) / unit) * unit;
}

void PLGRAPHD(const double& xmin, const double& xmax, const double& ymin, const double& ymax, const int& ilog,
              std::string_view xtitle, std::string_view ytitle, std::string_view title) {
  const CallThatCanFail call;
  // A range too narrow for single precision is drawn less its offset, in
  // single precision from there on.
  const double xoff = (ilog & 1) != 0 ? 0.0 : axis_offset(xmin, xmax);
  const double yoff = (ilog & 2) != 0 ? 0.0 : axis_offset(ymin, ymax);
  draw_graph(static_cast<float>(xmin - xoff), static_cast<float>(xmax - xoff), static_cast<float>(ymin - yoff),
             static_cast<float>(ymax - yoff), ilog, xtitle, ytitle, title, xoff, yoff);
}

void nice_limits(const float v[], int n, bool log, float& lo, float& hi) {
  double a = HUGE_VAL, b = -HUGE_VAL;
  for (int k = 0; k < n; ++k) {
    const double d = v[k];
    if (!std::isfinite(d) || (log && d <= 0.0)) continue;
    const double u = log ? std::log10(d) : d;
    a = std::min(a, u);
    b = std::max(b, u);
  }
  if (a > b) {  // no value with a place
    a = 0.0;
    b = 1.0;
  }
  if (log) {
    double d0 = std::floor(a), d1 = std::ceil(b);
    if (d1 == d0) d1 = d0 + 1.0;
    lo = static_cast<float>(std::pow(10.0, d0));
    hi = static_cast<float>(std::pow(10.0, d1));
    return;
  }
  if (a == b) {
    // One value: the steps around it at its own size.
    const double m = a == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::fabs(a))));
    a -= m;
    b += m;
  }
  const int mults[3] = {1, 2, 5};
  for (int k = static_cast<int>(std::floor(std::log10(b - a))) - 2;; ++k)
    for (int m : mults) {
      const double step = m * std::pow(10.0, k);
      const double l = std::floor(a / step) * step, h = std::ceil(b / step) * step;
      if ((h - l) / step <= 8.0 + 1e-9) {
        lo = static_cast<float>(l);
        hi = static_cast<float>(h);
        return;
      }
    }
}

void PLAUTOGRAPH(const float x[], const float y[], const int& n, const int& ilog, std::string_view xtitle,
                 std::string_view ytitle, std::string_view title) {
  const CallThatCanFail call;
  float xmin, xmax, ymin, ymax;
  const int count = std::max(n, 0);
  nice_limits(x, count, (ilog & 1) != 0, xmin, xmax);
  nice_limits(y, count, (ilog & 2) != 0, ymin, ymax);
  PLGRAPH(xmin, xmax, ymin, ymax, ilog, xtitle, ytitle, title);
}

GraphBox panel_area(int nx, int ny, int k, float xpage, float ypage) {
  if (k <= 0 || nx < 1 || ny < 1 || k > static_cast<long long>(nx) * ny) return {0.0f, 0.0f, xpage, ypage};
  const int column = (k - 1) % nx, row = (k - 1) / nx;  // row 0 at the top
  const float w = xpage / static_cast<float>(nx), h = ypage / static_cast<float>(ny);
  const float top = ypage - static_cast<float>(row) * h;
  return {static_cast<float>(column) * w, top - h, static_cast<float>(column + 1) * w, top};
}

void PLLOOK(const int& ilook) {
  const CallThatCanFail call;
  if (ilook != 0 && ilook != 1) {
    std::string why = "PLLOOK: look must be 0 (classic) or 1 (modern), look unchanged:";
    free_int(why, ilook);
    console_free(why);
    return;
  }
  graph_state().look = ilook;
}

void PLPANEL(const int& nx, const int& ny, const int& k) {
  const CallThatCanFail call;
  if (nx < 1 || ny < 1 || k < 0 || k > static_cast<long long>(nx) * ny) {
    std::string why = "PLPANEL: needs nx and ny of 1 or more and k from 0 to nx*ny, panel unchanged:";
    free_int(why, nx);
    free_int(why, ny);
    free_int(why, k);
    console_free(why);
    return;
  }
  GraphState& s = graph_state();
  s.panel_nx = nx;
  s.panel_ny = ny;
  s.panel_k = k;
}
