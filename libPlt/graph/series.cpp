// The series of a graph: data lines (PLDATA), markers only (PLSCATTER),
// the names and styles a program gives them (PLLABEL, PLSTYLE) and the
// legend that lists them (PLLEGEND).  A series the program names or
// styles, and every scatter, takes its colour and marker in turn from
// the graph's cycle for what the program leaves open; a plain PLDATA
// series is drawn in the program's own pen, pattern and colour, as it
// always was.  Everything goes the ordinary road: lines through POLYLINE,
// stamped markers through POLYLINEABS, PLDATA's markers through
// PLSYMBABS, texts through PLCHARABS.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/core.h"
#include "graph/graph.h"
#include "text/text.h"

// Okabe and Ito's eight colours, told apart also by readers who see red
// and green alike; the darker first, the pale yellow late and black last,
// since the frame and the texts are drawn in it.
const int SeriesColors[CycleLength][3] = {
    {0x00, 0x72, 0xB2}, {0xD5, 0x5E, 0x00}, {0x00, 0x9E, 0x73}, {0xE6, 0x9F, 0x00},
    {0xCC, 0x79, 0xA7}, {0x56, 0xB4, 0xE9}, {0xF0, 0xE4, 0x42}, {0x00, 0x00, 0x00},
};
// Octagon, square, triangle, diamond, triangle down, star, plus, cross:
// the outlines first, which can also be filled.
const int SeriesMarkers[CycleLength] = {1, 0, 2, 5, 6, 13, 3, 4};

namespace {

constexpr float MarkerSize = 0.10f;  // PLDATA's markers, in inches
// The legend: its text size (the tick labels'), a row per entry, the
// room around the entries, the length of the line sample, the room
// between sample and name, and how far the box keeps from the frame.
constexpr float LegendText = 0.14f;
constexpr float LegendRow = 1.6f * LegendText;
constexpr float LegendPad = 0.6f * LegendText;
constexpr float LegendSample = 0.4f;
constexpr float LegendGap = 0.5f * LegendText;
constexpr float LegendInset = 0.12f;
constexpr float CapitalHeight = 72.0f / 64.0f;  // of the upright font, in character sizes
// The stroke table's grid: 64 units a character size, symbols centred at 48.
constexpr float GridUnit = 1.0f / 64.0f;
constexpr int SymbolBias = 48;
constexpr int StarSymbol = 13;

// A data point in user units, or false when it has no place on the graph
// (not finite, or not above 0 on a log axis).
bool data_point(float x, float y, bool logx, bool logy, float& u, float& v) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if ((logx && x <= 0.0f) || (logy && y <= 0.0f)) return false;
  const GraphState& g = graph_state();
  u = logx ? std::log10(x) : g.data_xoff == 0.0 ? x : static_cast<float>(x - g.data_xoff);
  v = logy ? std::log10(y) : g.data_yoff == 0.0 ? y : static_cast<float>(y - g.data_yoff);
  return std::isfinite(x_usr2abs(u)) && std::isfinite(y_usr2abs(v));
}

// ---- Where the data lie ----------------------------------------------------------------

bool cell_of(const GraphBox& f, float ax, float ay, int& i, int& j) {
  if (!(f.xmax > f.xmin && f.ymax > f.ymin)) return false;
  if (!(ax >= f.xmin && ax <= f.xmax && ay >= f.ymin && ay <= f.ymax)) return false;
  i = std::min(CoverCells - 1, static_cast<int>((ax - f.xmin) / (f.xmax - f.xmin) * CoverCells));
  j = std::min(CoverCells - 1, static_cast<int>((ay - f.ymin) / (f.ymax - f.ymin) * CoverCells));
  return true;
}

void cover_point(GraphState& s, float ax, float ay) {
  int i, j;
  if (cell_of(s.frame, ax, ay, i, j)) ++s.cover.points[static_cast<std::size_t>(j) * CoverCells + i];
}

// Four samples at a time, in the vector types of GCC and Clang: each lane
// is computed as the single-precision operation alone computes it (no
// contraction), so the cells are cell_of's.
typedef float FourFloats __attribute__((vector_size(16)));
typedef int FourInts __attribute__((vector_size(16)));

// A segment marks every cell it passes through: sampled at half a cell.
// The samples' cells are found first, four at a time (-1 outside the
// frame), then counted.
void cover_segment(GraphState& s, float ax0, float ay0, float ax1, float ay1) {
  const GraphBox& f = s.frame;
  if (!(f.xmax > f.xmin && f.ymax > f.ymin)) return;
  const float cw = (f.xmax - f.xmin) / CoverCells, ch = (f.ymax - f.ymin) / CoverCells;
  const float cells = std::max(std::fabs(ax1 - ax0) / cw, std::fabs(ay1 - ay0) / ch);
  if (!std::isfinite(cells)) return;
  const int steps = static_cast<int>(std::min(4.0f * CoverCells, 2.0f * cells)) + 1;
  const float x0 = f.xmin, x1 = f.xmax, y0 = f.ymin, y1 = f.ymax, w = x1 - x0, h = y1 - y0;
  const float dx = ax1 - ax0, dy = ay1 - ay0, n = static_cast<float>(steps);
  const float grid = CoverCells, last_cell = CoverCells - 1;
  // Truncated toward zero, the far edge in the last cell: held to the
  // cells first, so that no value converts out of range.
  auto cells_of = [&](FourFloats q) {
    q = q > 0.0f ? q : 0.0f;
    q = q < last_cell ? q : last_cell;
    return __builtin_convertvector(q, FourInts);
  };
  // The samples move one way along each axis, and so do their cells: where
  // the first and the last sample share a column (or a row), every sample
  // does, and its division is left out.
  const float t_end = static_cast<float>(steps) / n;
  const FourFloats ends_x = {ax0 + 0.0f * dx, ax0 + t_end * dx, 0.0f, 0.0f};
  const FourFloats ends_y = {ay0 + 0.0f * dy, ay0 + t_end * dy, 0.0f, 0.0f};
  const FourInts end_i = cells_of((ends_x - x0) / w * grid), end_j = cells_of((ends_y - y0) / h * grid);
  const bool one_column = end_i[0] == end_i[1], one_row = end_j[0] == end_j[1];
  unsigned* lines = s.cover.lines.data();
  // Along one column (or one row), with both ends inside the frame and the
  // samples at most half a cell apart (not held to 4 * CoverCells of them),
  // the samples pass every cell between their ends' and no other: none can
  // step over a cell, as long as the cells are far wider than the floats'
  // steps where the frame lies.  Each of those cells is counted once.
  const auto inside_at = [&](int e) {
    return ends_x[e] >= x0 && ends_x[e] <= x1 && ends_y[e] >= y0 && ends_y[e] <= y1;
  };
  const float reach = std::max(std::max(std::fabs(x0), std::fabs(x1)), std::max(std::fabs(y0), std::fabs(y1)));
  if ((one_column || one_row) && inside_at(0) && inside_at(1) && 2.0f * cells < 4.0f * CoverCells &&
      cw > 1.0e-3f * reach && ch > 1.0e-3f * reach) {
    const int i0 = std::min(end_i[0], end_i[1]), i1 = std::max(end_i[0], end_i[1]);
    const int j0 = std::min(end_j[0], end_j[1]), j1 = std::max(end_j[0], end_j[1]);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) ++lines[j * CoverCells + i];
    return;
  }
  int cell[4 * CoverCells + 4];
  for (int k = 0; k <= steps; k += 4) {
    const float kf = static_cast<float>(k);
    const FourFloats t = FourFloats{kf, kf + 1.0f, kf + 2.0f, kf + 3.0f} / n;
    const FourFloats px = ax0 + t * dx, py = ay0 + t * dy;
    const FourInts inside = (px >= x0) & (px <= x1) & (py >= y0) & (py <= y1);
    const FourInts i = one_column ? FourInts{} + end_i[0] : cells_of((px - x0) / w * grid);
    const FourInts j = one_row ? FourInts{} + end_j[0] : cells_of((py - y0) / h * grid);
    const FourInts kept = inside ? i + CoverCells * j : -1;
    std::memcpy(cell + k, &kept, sizeof kept);
  }
  int last = -1;
  for (int k = 0; k <= steps; ++k) {
    if (cell[k] < 0) continue;
    // Counted without a branch: on a noisy line a sample enters a new
    // cell as often as not, and a missed guess costs more than the count.
    lines[cell[k]] += cell[k] != last ? 1u : 0u;
    last = cell[k];
  }
}

// ---- The style of a series -------------------------------------------------------------

// A series on its way: the style it is drawn in, and the program's pen,
// pattern and colour to go back to after it.
struct Series {
  SeriesStyle style;
  int saved_color, saved_pattern, saved_pen;
};

// The style of the next series, selected: what the program asked with
// PLSTYLE, the cycle's colour (and marker, where `marker` is below 0 and
// the series needs one) when it left that open, else its own pen.
Series begin_series(int marker, float size, bool line, bool needs_marker, bool follows_last = false) {
  GraphState& g = graph_state();
  Series s;
  GETCOLOR(s.saved_color);
  GETPAT(s.saved_pattern);
  GETPEN(s.saved_pen);
  SeriesStyle& st = s.style;
  st.color = s.saved_color;
  st.pattern = s.saved_pattern;
  st.pen = s.saved_pen;
  st.line = line;
  st.marker = marker;
  st.size = MarkerSize;
  const StyleRequest& r = g.next_style;
  const bool cycled = !g.next_label.empty() || r.given || needs_marker;
  if (follows_last && !r.given && g.drew_series) {
    // Error bars belong to the series drawn before them: its colour and pen.
    st.color = g.last.color;
    st.pen = g.last.pen;
    if (st.color != s.saved_color) NEWCOLOR(st.color);
    if (st.pen != s.saved_pen) NEWPEN(st.pen);
  } else if (cycled) {
    const int k = g.cycled % CycleLength;
    if (r.given && r.color != 0) {
      NEWCOLOR(r.color);
    } else {
      NEWCOLORRGB(SeriesColors[k][0], SeriesColors[k][1], SeriesColors[k][2]);
      ++g.cycled;
    }
    GETCOLOR(st.color);
    if (r.given) {
      st.pattern = r.pattern;
      st.pen = r.pen;
      st.filled = r.fill > 0;
      if (r.size > 0.0f) st.size = r.size;
      if (st.pattern != s.saved_pattern) NEWPAT(st.pattern);
      if (st.pen != s.saved_pen) NEWPEN(st.pen);
    }
    if (needs_marker && marker < 0) st.marker = SeriesMarkers[k];
    if (g.look == 1 && !r.given) {
      // The modern look: lines of a weight beside the labels', markers'
      // outlines growing with their size.
      st.pen = line ? SeriesPen : text_pen(size > 0.0f ? size : st.size);
      if (st.pen != s.saved_pen) NEWPEN(st.pen);
    }
  }
  if (size > 0.0f) st.size = size;
  return s;
}

// Back to the program's pen, pattern and colour; a named series joins
// the legend's list.  PLLABEL and PLSTYLE held for this series only.
void end_series(const Series& s) {
  GraphState& g = graph_state();
  int color, pattern, pen;
  GETCOLOR(color);
  GETPAT(pattern);
  GETPEN(pen);
  if (color != s.saved_color) NEWCOLOR(s.saved_color);
  if (pattern != s.saved_pattern) NEWPAT(s.saved_pattern);
  if (pen != s.saved_pen) NEWPEN(s.saved_pen);
  if (!g.next_label.empty()) g.named.push_back({g.next_label, s.style});
  g.drew_series = true;
  g.last = s.style;
  g.next_label.clear();
  g.next_style = StyleRequest{};
}

// ---- Markers ---------------------------------------------------------------------------

// The absolute centres of the points that have a place on the graph,
// counted where the data lie, stamped MaxPolyline at a time.  The stamps
// are drawn solid, whole where their centre lies inside the clip window
// (also on its edge), none elsewhere.
void stamp_points(const PlStamp& m, const float x[], const float y[], int n, bool logx, bool logy) {
  GraphState& g = graph_state();
  int pattern;
  GETPAT(pattern);
  if (pattern != -1) NEWPAT(-1);
  float bx[MaxPolyline], by[MaxPolyline];
  int count = 0;
  for (int k = 0; k < n; ++k) {
    float u, v;
    if (!data_point(x[k], y[k], logx, logy, u, v)) continue;
    bx[count] = x_usr2abs(u);
    by[count] = y_usr2abs(v);
    cover_point(g, bx[count], by[count]);
    if (++count == MaxPolyline) {
      STAMPABS(m, bx, by, count);
      count = 0;
    }
  }
  STAMPABS(m, bx, by, count);
  if (pattern != -1) NEWPAT(pattern);
}

// PLDATA's markers, as PLSYMBABS draws them, whole for every point inside
// the clip window, also on its edge, and none for a point outside (the
// clip window is opened to the page for them and set back after).
void symbol_markers(const float x[], const float y[], int n, int isym, float size, bool logx, bool logy) {
  GraphState& g = graph_state();
  float xmin, xmax, ymin, ymax;
  GETCLIPABS(xmin, xmax, ymin, ymax);
  CLRCLIP();
  for (int k = 0; k < n; ++k) {
    float u, v;
    if (!data_point(x[k], y[k], logx, logy, u, v)) continue;
    const float ax = x_usr2abs(u), ay = y_usr2abs(v);
    if (!(ax >= xmin && ax <= xmax && ay >= ymin && ay <= ymax)) continue;
    cover_point(g, ax, ay);
    PLSYMBABS(ax, ay, size, isym, 0.0f, 0);
  }
  NEWCLIPABS(xmin, xmax, ymin, ymax);
}

// The axes the data of a call are taken on: logarithmic, or less an
// offset, as long as the graph's transform is the program's.
void axes_of_data(bool& logx, bool& logy) {
  GraphState& g = graph_state();
  const bool in_force = graph_in_force();
  logx = in_force && g.logx;
  logy = in_force && g.logy;
  g.data_xoff = in_force ? g.xoff : 0.0;
  g.data_yoff = in_force ? g.yoff : 0.0;
}

// How many characters a name holds: UTF-8 continuation bytes are part
// of the character before them.
int characters(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void reset_graph() { graph_state() = GraphState{}; }

bool graph_in_force() {
  const GraphState& s = graph_state();
  return s.drawn && plotr().xorg == s.xorg && plotr().yorg == s.yorg && plotr().xfac == s.xfac &&
         plotr().yfac == s.yfac;
}

void start_series(const GraphBox& frame) {
  GraphState& s = graph_state();
  s.frame = frame;
  s.cycled = 0;
  s.named.clear();
  s.cover.points.assign(static_cast<std::size_t>(CoverCells) * CoverCells, 0u);
  s.cover.lines.assign(static_cast<std::size_t>(CoverCells) * CoverCells, 0u);
}

PlStamp marker_shape(int isym, float size, bool filled) {
  // The symbol's runs of points, from the stroke table.
  std::vector<std::vector<float>> xs, ys;
  const int* words = FONT_SYMBOLS[((isym % FontSymbols) + FontSymbols) % FontSymbols];
  for (int k = 0; k < FontWords; ++k) {
    const int op = words[k] / 10000;
    if (op == 0) break;
    const int rest = words[k] - op * 10000;
    if (op != 1 || xs.empty()) {  // a move starts a run
      xs.emplace_back();
      ys.emplace_back();
    }
    xs.back().push_back(static_cast<float>(rest / 100 - SymbolBias) * GridUnit * size);
    ys.back().push_back(static_cast<float>(rest % 100 - SymbolBias) * GridUnit * size);
  }
  // A single run that comes back to one of its points closes an outline
  // there: a filled marker fills it.  The radius before it is left out: at
  // a marker's size it reads as a blot, not as a mark.
  PlStamp m;
  if (xs.size() == 1 && xs[0].size() >= 4) {
    for (std::size_t k = 0; k + 3 < xs[0].size(); ++k)
      if (xs[0][k] == xs[0].back() && ys[0][k] == ys[0].back()) {
        const auto from = static_cast<std::ptrdiff_t>(k);
        xs[0].erase(xs[0].begin(), xs[0].begin() + from);
        ys[0].erase(ys[0].begin(), ys[0].begin() + from);
        // The star's outline crosses itself: its middle would stay paper
        // under the even-odd rule of the raster fills; it is not filled.
        if (filled && isym % FontSymbols != StarSymbol) {
          m.fill_x.assign(xs[0].begin(), xs[0].end() - 1);
          m.fill_y.assign(ys[0].begin(), ys[0].end() - 1);
        }
        break;
      }
  }
  for (std::size_t r = 0; r < xs.size(); ++r)
    for (std::size_t k = 1; k < xs[r].size(); ++k) {
      m.x0.push_back(xs[r][k - 1]);
      m.y0.push_back(ys[r][k - 1]);
      m.x1.push_back(xs[r][k]);
      m.y1.push_back(ys[r][k]);
    }
  return m;
}

GraphBox legend_box(const GraphBox& f, int entries, int longest, int corner, const DataCover& cover) {
  const float w = 2.0f * LegendPad + LegendSample + LegendGap + static_cast<float>(longest) * LegendText;
  const float h = 2.0f * LegendPad + static_cast<float>(entries) * LegendRow;
  const float left = f.xmin + LegendInset, right = f.xmax - LegendInset - w;
  const float bottom = f.ymin + LegendInset, top = f.ymax - LegendInset - h;
  const float midx = 0.5f * (f.xmin + f.xmax - w), midy = 0.5f * (f.ymin + f.ymax - h);
  // Lower left corners: the four corners by number, then the middles of
  // the top, bottom, left and right sides, then the centre.
  const float at[9][2] = {{right, top},    {left, top},  {left, bottom}, {right, bottom}, {midx, top},
                          {midx, bottom},  {left, midy}, {right, midy},  {midx, midy}};
  auto box_at = [&](int p) { return GraphBox{at[p][0], at[p][1], at[p][0] + w, at[p][1] + h}; };
  if (corner >= 1 && corner <= 4) return box_at(corner - 1);
  if (cover.points.empty()) return box_at(0);
  // Every cell the box touches counts whole, so a place that scores no
  // points covers none.
  auto score = [&](const GraphBox& b, const std::vector<unsigned>& cells) {
    const float cw = (f.xmax - f.xmin) / CoverCells, ch = (f.ymax - f.ymin) / CoverCells;
    const int i0 = std::max(0, static_cast<int>(std::floor((b.xmin - f.xmin) / cw)));
    const int i1 = std::min(CoverCells - 1, static_cast<int>(std::floor((b.xmax - f.xmin) / cw)));
    const int j0 = std::max(0, static_cast<int>(std::floor((b.ymin - f.ymin) / ch)));
    const int j1 = std::min(CoverCells - 1, static_cast<int>(std::floor((b.ymax - f.ymin) / ch)));
    unsigned long long sum = 0;
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) sum += cells[static_cast<std::size_t>(j) * CoverCells + i];
    return sum;
  };
  int best = 0;
  unsigned long long best_points = 0, best_lines = 0;
  for (int p = 0; p < 9; ++p) {
    const GraphBox b = box_at(p);
    const unsigned long long pts = score(b, cover.points), lines = score(b, cover.lines);
    if (p == 0 || pts < best_points || (pts == best_points && lines < best_lines)) {
      best = p;
      best_points = pts;
      best_lines = lines;
    }
  }
  return box_at(best);
}

void PLLABEL(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  graph_state().next_label = std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

void PLSTYLE(const int& icolor, const int& ipat, const int& ipen, const float& size, const int& ifill) {
  const CallThatCanFail call;
  if (!std::isfinite(size) || size < 0.0f || size > 10.0f) {
    std::string why = "PLSTYLE: marker size must lie from 0 to 10 inches, style unchanged:";
    free_real(why, size);
    console_free(why);
    return;
  }
  graph_state().next_style = {true, icolor, ipat, ipen, ifill, size};
}

namespace {

// A data line: POLYLINE takes at most MaxPolyline points, so a longer
// line goes in pieces, each starting where the last ended; a point
// without a place on the graph breaks the line.
void draw_line(const float x[], const float y[], int n, bool logx, bool logy) {
  GraphState& g = graph_state();
  float bx[MaxPolyline], by[MaxPolyline];
  int count = 0;
  for (int k = 0; k < n; ++k) {
    float u, v;
    if (!data_point(x[k], y[k], logx, logy, u, v)) {
      if (count >= 2) POLYLINE(bx, by, count, 0);
      count = 0;
      continue;
    }
    if (count == MaxPolyline) {
      POLYLINE(bx, by, count, 0);
      bx[0] = bx[count - 1];
      by[0] = by[count - 1];
      count = 1;
    }
    if (count > 0) cover_segment(g, x_usr2abs(bx[count - 1]), y_usr2abs(by[count - 1]), x_usr2abs(u), y_usr2abs(v));
    bx[count] = u;
    by[count] = v;
    ++count;
  }
  if (count >= 2) POLYLINE(bx, by, count, 0);
}

}  // namespace

void PLDATA(const float x[], const float y[], const int& n, const int& isym) {
  const CallThatCanFail call;
  if (n <= 0) return;
  bool logx, logy;
  axes_of_data(logx, logy);
  const Series s = begin_series(isym, 0.0f, true, false);
  draw_line(x, y, n, logx, logy);
  if (isym >= 0 && s.style.filled) stamp_points(marker_shape(isym, s.style.size, true), x, y, n, logx, logy);
  else if (isym >= 0) symbol_markers(x, y, n, isym, s.style.size, logx, logy);
  end_series(s);
  PLFLUSH();
}

void PLSCATTER(const float x[], const float y[], const int& n, const int& isym, const float& size) {
  const CallThatCanFail call;
  if (n <= 0) return;
  if (!std::isfinite(size) || size < 0.0f || size > 10.0f) {
    std::string why = "PLSCATTER: marker size must lie from 0 to 10 inches, nothing drawn:";
    free_real(why, size);
    console_free(why);
    return;
  }
  bool logx, logy;
  axes_of_data(logx, logy);
  const Series s = begin_series(isym, size, false, true);
  stamp_points(marker_shape(s.style.marker, s.style.size, s.style.filled), x, y, n, logx, logy);
  end_series(s);
  PLFLUSH();
}

void PLLEGEND(const int& corner) {
  const CallThatCanFail call;
  GraphState& g = graph_state();
  if (corner < 0 || corner > 4) {
    std::string why = "PLLEGEND: corner must be 0 (where the data leave room) or 1 to 4, nothing drawn:";
    free_int(why, corner);
    console_free(why);
    return;
  }
  if (!g.drawn || g.named.empty()) {
    console_free("PLLEGEND: no series of this graph has a name (PLLABEL), nothing drawn");
    return;
  }
  int longest = 0;
  for (const GraphSeries& e : g.named) longest = std::max(longest, characters(e.label));
  const GraphBox b = legend_box(g.frame, static_cast<int>(g.named.size()), longest, corner, g.cover);
  int color, pattern, pen;
  GETCOLOR(color);
  GETPAT(pattern);
  GETPEN(pen);
  float cx0, cx1, cy0, cy1;
  GETCLIPABS(cx0, cx1, cy0, cy1);
  CLRCLIP();
  if (pattern != -1) NEWPAT(-1);
  // On the paper's white, so that the data under it do not cross its names.
  NEWCOLORRGB(255, 255, 255);
  const float bx[4] = {b.xmin, b.xmax, b.xmax, b.xmin}, by[4] = {b.ymin, b.ymin, b.ymax, b.ymax};
  POLYLINEABS(bx, by, 4, 1);
  NEWCOLOR(color);
  if (g.look == 1) NEWPEN(FramePen);
  PLOTABS(b.xmin, b.ymin, 3);
  PLOTABS(b.xmax, b.ymin, 2);
  PLOTABS(b.xmax, b.ymax, 2);
  PLOTABS(b.xmin, b.ymax, 2);
  PLOTABS(b.xmin, b.ymin, 2);
  float y = b.ymax - LegendPad - 0.5f * LegendRow;
  const float x0 = b.xmin + LegendPad, x1 = x0 + LegendSample;
  for (const GraphSeries& e : g.named) {
    const SeriesStyle& st = e.style;
    NEWCOLOR(st.color);
    NEWPEN(st.pen);
    if (st.line) {
      NEWPAT(st.pattern);
      PLOTABS(x0, y, 3);
      PLOTABS(x1, y, 2);
      NEWPAT(-1);
    }
    if (!st.line && st.marker < 0) {
      // A band: a patch of its fill.
      const float h = 0.3f * LegendRow;
      const float px[4] = {x0, x1, x1, x0}, py[4] = {y - h, y - h, y + h, y + h};
      POLYLINEABS(px, py, 4, 1);
    }
    if (st.marker >= 0) {
      // At most the row's height, so that a large marker keeps to its entry.
      const float cx = 0.5f * (x0 + x1);
      STAMPABS(marker_shape(st.marker, std::min(st.size, LegendRow), st.filled), &cx, &y, 1);
    }
    NEWCOLOR(color);
    NEWPEN(g.look == 1 ? text_pen(LegendText) : pen);
    PLCHARABS(x1 + LegendGap, y - 0.5f * CapitalHeight * LegendText, LegendText, e.label, 0.0f,
              static_cast<int>(e.label.size()));
    y -= LegendRow;
  }
  if (pattern != -1) NEWPAT(pattern);
  NEWPEN(pen);
  NEWCLIPABS(cx0, cx1, cy0, cy1);
  PLFLUSH();
}

void PLSTEP(const float x[], const float y[], const int& n, const int& iwhere) {
  const CallThatCanFail call;
  if (n <= 0) return;
  if (iwhere < 0 || iwhere > 2) {
    std::string why = "PLSTEP: step code must be 0 (after each point), 1 (before) or 2 (midway), nothing drawn:";
    free_int(why, iwhere);
    console_free(why);
    return;
  }
  bool logx, logy;
  axes_of_data(logx, logy);
  const Series s = begin_series(-1, 0.0f, true, false);
  // The corners of the steps, in data units: each value holds from its
  // point to the next (0), from the point before to its own (1), or from
  // midway before to midway after (2); midway is taken in axis units, so
  // halfway between decades on a log axis.
  std::vector<float> sx, sy;
  sx.reserve(3 * static_cast<std::size_t>(n));
  sy.reserve(3 * static_cast<std::size_t>(n));
  auto mid = [&](float a, float b) {
    return logx && a > 0.0f && b > 0.0f ? std::sqrt(a) * std::sqrt(b) : 0.5f * a + 0.5f * b;
  };
  auto corner = [&](float u, float v) {
    sx.push_back(u);
    sy.push_back(v);
  };
  corner(x[0], y[0]);
  for (int k = 1; k < n; ++k) {
    if (iwhere == 0) {
      corner(x[k], y[k - 1]);
      corner(x[k], y[k]);
    } else if (iwhere == 1) {
      corner(x[k - 1], y[k]);
      corner(x[k], y[k]);
    } else {
      const float m = mid(x[k - 1], x[k]);
      corner(m, y[k - 1]);
      corner(m, y[k]);
    }
  }
  if (iwhere == 2 && n > 1) corner(x[n - 1], y[n - 1]);
  draw_line(sx.data(), sy.data(), static_cast<int>(sx.size()), logx, logy);
  end_series(s);
  PLFLUSH();
}

void PLERRBARS(const float x[], const float y[], const int& n, const float elo[], const float ehi[],
               const int& idir, const float& cap) {
  const CallThatCanFail call;
  if (n <= 0) return;
  if ((idir != 1 && idir != 2) || !std::isfinite(cap) || cap < 0.0f || cap > 10.0f) {
    std::string why = "PLERRBARS: direction must be 1 (x) or 2 (y) and the cap from 0 to 10 inches, nothing drawn:";
    free_int(why, idir);
    free_real(why, cap);
    console_free(why);
    return;
  }
  bool logx, logy;
  axes_of_data(logx, logy);
  const Series s = begin_series(-1, 0.0f, true, false, true);
  int pattern;
  GETPAT(pattern);
  if (pattern != -1) NEWPAT(-1);
  const bool along_x = idir == 1;
  const float half = 0.5f * cap;
  for (int k = 0; k < n; ++k) {
    // The bar from value - elo to value + ehi, each end with its own
    // place on the graph, in the units of its axis.
    float u0, v0, u1, v1;
    const float lo_x = along_x ? x[k] - elo[k] : x[k], hi_x = along_x ? x[k] + ehi[k] : x[k];
    const float lo_y = along_x ? y[k] : y[k] - elo[k], hi_y = along_x ? y[k] : y[k] + ehi[k];
    if (!data_point(lo_x, lo_y, logx, logy, u0, v0) || !data_point(hi_x, hi_y, logx, logy, u1, v1)) continue;
    PLOT(u0, v0, 3);
    PLOT(u1, v1, 2);
    if (half <= 0.0f) continue;
    // Caps across the bar, `cap` inches long whatever the data units.
    for (int end = 0; end < 2; ++end) {
      const float ax = x_usr2abs(end == 0 ? u0 : u1), ay = y_usr2abs(end == 0 ? v0 : v1);
      if (along_x) {
        PLOTABS(ax, ay - half, 3);
        PLOTABS(ax, ay + half, 2);
      } else {
        PLOTABS(ax - half, ay, 3);
        PLOTABS(ax + half, ay, 2);
      }
    }
  }
  if (pattern != -1) NEWPAT(pattern);
  end_series(s);
  PLFLUSH();
}

void PLBAND(const float x[], const float ylo[], const float yhi[], const int& n) {
  const CallThatCanFail call;
  if (n <= 0) return;
  bool logx, logy;
  axes_of_data(logx, logy);
  const Series s = begin_series(-1, 0.0f, false, false);
  // Filled in pieces of at most MaxPolyline / 2 points along the band,
  // each a polygon out along the lower curve and back along the upper;
  // neighbouring pieces share their edge, and fills that meet show no
  // seam.  A point without a place on the graph breaks the band.
  constexpr int Piece = MaxPolyline / 2;
  float bx[MaxPolyline], by[MaxPolyline];
  float ux[Piece], lo[Piece], hi[Piece];
  int count = 0;
  auto fill = [&]() {
    if (count >= 2) {
      for (int k = 0; k < count; ++k) {
        bx[k] = ux[k];
        by[k] = lo[k];
        bx[2 * count - 1 - k] = ux[k];
        by[2 * count - 1 - k] = hi[k];
      }
      POLYLINE(bx, by, 2 * count, 1);
    }
  };
  for (int k = 0; k < n; ++k) {
    float u, v0, v1;
    if (!data_point(x[k], ylo[k], logx, logy, u, v0) || !data_point(x[k], yhi[k], logx, logy, u, v1)) {
      fill();
      count = 0;
      continue;
    }
    if (count == Piece) {
      fill();
      ux[0] = ux[count - 1];
      lo[0] = lo[count - 1];
      hi[0] = hi[count - 1];
      count = 1;
    }
    ux[count] = u;
    lo[count] = v0;
    hi[count] = v1;
    ++count;
  }
  fill();
  end_series(s);
  PLFLUSH();
}

void PLDATAD(const double x[], const double y[], const int& n, const int& isym) {
  const CallThatCanFail call;
  if (n <= 0) return;
  GraphState& g = graph_state();
  bool logx, logy;
  axes_of_data(logx, logy);
  // The values less the graph's offsets, in double precision, then
  // single precision, Chunk at a time; each chunk starts with the last
  // point of the one before, so that the line goes on joined.
  const double xoff = g.data_xoff, yoff = g.data_yoff;
  g.data_xoff = g.data_yoff = 0.0;
  auto single = [](double v, double off, bool log) {
    return static_cast<float>(log || off == 0.0 ? v : v - off);
  };
  const Series s = begin_series(isym, 0.0f, true, false);
  constexpr int Chunk = 4096;
  std::vector<float> u, v;
  u.reserve(Chunk + 1);
  v.reserve(Chunk + 1);
  for (int from = 0; from < n; from += Chunk) {
    const int to = std::min(n, from + Chunk);
    u.clear();
    v.clear();
    for (int k = from == 0 ? 0 : from - 1; k < to; ++k) {
      u.push_back(single(x[k], xoff, logx));
      v.push_back(single(y[k], yoff, logy));
    }
    draw_line(u.data(), v.data(), static_cast<int>(u.size()), logx, logy);
    const int skip = from == 0 ? 0 : 1;  // that point's marker is drawn already
    if (isym >= 0)
      symbol_markers(u.data() + skip, v.data() + skip, static_cast<int>(u.size()) - skip, isym, s.style.size, logx,
                     logy);
  }
  end_series(s);
  PLFLUSH();
}
