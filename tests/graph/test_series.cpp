// The series of a graph: their styles from the cycle or the program,
// stamped markers (PLSCATTER), and the legend that lists the named ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "plt_internal.h"
#include "test_support.h"

namespace {

// The polylines a call recorded: each the points of one code-7 ... code-8
// run, and whether it was filled.
struct Stroke {
  std::vector<Prim> points;
  bool filled;
};
std::vector<Stroke> strokes_of(const std::vector<Prim>& prims) {
  std::vector<Stroke> out;
  Stroke run{{}, false};
  for (const Prim& p : prims) {
    if (p.code != PrimPolylinePoint && p.code != PrimPolylineEnd) continue;
    run.points.push_back(p);
    run.filled = p.operand > 0;
    if (p.code == PrimPolylineEnd) {
      out.push_back(run);
      run = {{}, false};
    }
  }
  return out;
}

std::vector<int> rgb_of(int color) {
  int r, g, b;
  char name[22];
  GETCOLORRGB(color, r, g, b, name);
  return {r, g, b};
}

class Series : public testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("graph_series");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
    PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
  }
  void TearDown() override { PLCLOSE(); }
};

TEST_F(Series, NamedOrStyledSeriesTakeTheCycleAndThePlainOnesTheProgramsPen) {
  const float x[] = {0.2f, 0.8f}, y[] = {0.3f, 0.6f};
  NEWCOLOR(4);
  int program;
  GETCOLOR(program);
  struct Step {
    const char* label;  // "" for none
    int style_color;    // -1: no PLSTYLE
    std::vector<int> want;  // the series' red, green, blue
  };
  // The cycle begins with Okabe and Ito's blue, vermillion and bluish
  // green; a plain series keeps the program's colour (table entry 4,
  // orange 255 165 0) and takes no turn; a colour the program gives with
  // PLSTYLE takes none either (entry 3, red 255 0 0).  Both the same in
  // reverse video.
  const Step steps[] = {
      {"first", -1, {0x00, 0x72, 0xB2}}, {"", -1, {255, 165, 0}},       {"second", -1, {0xD5, 0x5E, 0x00}},
      {"own", 3, {255, 0, 0}},           {"", 0, {0x00, 0x9E, 0x73}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    if (*s.label) PLLABEL(s.label);
    if (s.style_color >= 0) PLSTYLE(s.style_color, 0, 1, 0.0f, 0);
    const int from = PL_PRIMI.nprim;
    PLDATA(x, y, 2, -1);
    // A plain series changes no colour at all.
    if (!*s.label && s.style_color < 0) {
      for (const Prim& p : recorded_primitives(from)) EXPECT_NE(p.code, PrimColor);
    }
    int after;
    GETCOLOR(after);
    EXPECT_EQ(after, program);  // the program's colour back after every series
  }
  // The legend lists the named ones, with the colours they were drawn in.
  const GraphState& g = graph_state();
  ASSERT_EQ(g.named.size(), 3u);
  EXPECT_EQ(g.named[0].label, "first");
  EXPECT_EQ(rgb_of(g.named[0].style.color), steps[0].want);
  EXPECT_EQ(g.named[1].label, "second");
  EXPECT_EQ(rgb_of(g.named[1].style.color), steps[2].want);
  EXPECT_EQ(g.named[2].label, "own");
  EXPECT_EQ(rgb_of(g.named[2].style.color), steps[3].want);
  EXPECT_EQ(g.cycled, 3);
  // A new graph starts the cycle and the list again.
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
  EXPECT_EQ(graph_state().cycled, 0);
  EXPECT_TRUE(graph_state().named.empty());
  PLLABEL("again");
  PLDATA(x, y, 2, -1);
  EXPECT_EQ(rgb_of(graph_state().named[0].style.color), steps[0].want);
}

TEST_F(Series, AStyleHoldsForTheNextSeriesOnlyAndThePenComesBack) {
  const float x[] = {0.2f, 0.8f}, y[] = {0.3f, 0.6f};
  NEWPAT(-1);
  NEWPEN(1);
  PLLABEL("dashed");
  PLSTYLE(0, 0x0F0F, 3, 0.2f, 1);
  PLDATA(x, y, 2, 0);
  PLLABEL("plain");
  PLDATA(x, y, 2, 0);
  int pat, pen;
  GETPAT(pat);
  GETPEN(pen);
  EXPECT_EQ(pat, -1);
  EXPECT_EQ(pen, 1);
  const GraphState& g = graph_state();
  ASSERT_EQ(g.named.size(), 2u);
  const SeriesStyle &a = g.named[0].style, &b = g.named[1].style;
  EXPECT_EQ(a.pattern, 0x0F0F);
  EXPECT_EQ(a.pen, 3);
  EXPECT_EQ(a.size, 0.2f);
  EXPECT_TRUE(a.filled);
  EXPECT_EQ(a.marker, 0);
  EXPECT_EQ(b.pattern, -1);
  EXPECT_EQ(b.pen, 1);
  EXPECT_EQ(b.size, 0.1f);
  EXPECT_FALSE(b.filled);
}

// The stamp a call recorded: its shape's points (the outline it fills,
// then each stroke's two ends) and its centres.
struct Recorded {
  std::vector<Prim> fill, strokes, centres;
};
Recorded stamps_of(const std::vector<Prim>& prims) {
  Recorded r;
  for (const Prim& p : prims) {
    if (p.code == PrimStampShape) (p.operand == StampFill ? r.fill : r.strokes).push_back(p);
    if (p.code == PrimStamp) r.centres.push_back(p);
  }
  return r;
}

TEST_F(Series, AScatterRecordsItsMarkerOnceAndACentreForEveryPointWithAPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Inside, on the edge, outside the box, not a number, inside.
  const float x[] = {0.5f, 1.0f, 1.5f, nan, 0.25f}, y[] = {0.5f, 0.0f, 0.5f, 0.5f, 0.75f};
  const int from = PL_PRIMI.nprim;
  PLSCATTER(x, y, 5, 0, 0.2f);
  const std::vector<Prim> prims = recorded_primitives(from);
  const Recorded r = stamps_of(prims);
  // Square 0 of size 0.2: its outline from (0, 32) of the 64-unit grid
  // round the corners at +-32, that is +-0.1 inch: five strokes, without
  // the radius the symbol draws from its centre; not filled.
  const float corner[][2] = {{0.0f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}, {-0.1f, 0.1f}, {0.0f, 0.1f}};
  EXPECT_TRUE(r.fill.empty());
  ASSERT_EQ(r.strokes.size(), 10u);
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(r.strokes[2 * k].operand, StampFrom);
    EXPECT_EQ(r.strokes[2 * k + 1].operand, StampTo);
    EXPECT_NEAR(r.strokes[2 * k].x, corner[k][0], 1e-6f);
    EXPECT_NEAR(r.strokes[2 * k].y, corner[k][1], 1e-6f);
    EXPECT_NEAR(r.strokes[2 * k + 1].x, corner[k + 1][0], 1e-6f);
    EXPECT_NEAR(r.strokes[2 * k + 1].y, corner[k + 1][1], 1e-6f);
  }
  // A centre for each point with a place, in absolute inches; the road
  // draws the ones inside the clip window (the box).
  const float centres[][2] = {{0.5f, 0.5f}, {1.0f, 0.0f}, {1.5f, 0.5f}, {0.25f, 0.75f}};
  ASSERT_EQ(r.centres.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(r.centres[k].x, XUSR2ABS(centres[k][0]));
    EXPECT_EQ(r.centres[k].y, YUSR2ABS(centres[k][1]));
  }
  // No line joins them, and the shape is recorded once.
  for (const Prim& p : prims) EXPECT_NE(p.code, PrimPolylinePoint);
  // Filled: the outline's five corners, once.
  const int from2 = PL_PRIMI.nprim;
  PLSTYLE(0, 0, 1, 0.0f, 1);
  PLSCATTER(x, y, 2, 0, 0.2f);
  const Recorded f = stamps_of(recorded_primitives(from2));
  ASSERT_EQ(f.fill.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_NEAR(f.fill[k].x, corner[k][0], 1e-6f);
    EXPECT_NEAR(f.fill[k].y, corner[k][1], 1e-6f);
  }
  EXPECT_EQ(f.centres.size(), 2u);
}

// What the drawing sends the devices is what a replay sends them: the
// PostScript of a scatter drawn and that of its replay (PLSAVE) agree
// line for line, and the marker outside the box is drawn in neither.
TEST(Stamps, AReplayDrawsWhatTheDrawingDrew) {
  enter_scratch_dir("graph_stamp_replay");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 4);  // colour PostScript, as the copy PLSAVE writes
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
  const float x[] = {0.5f, 1.0f, 3.0f}, y[] = {0.5f, 0.0f, 0.5f};
  PLSTYLE(0, 0, 1, 0.0f, 1);
  PLSCATTER(x, y, 3, 1, 0.3f);
  PLSAVE("again.ps");
  PLCLOSE();
  const std::vector<std::string> drawn = body_of("plot.ps"), replayed = body_of("again.ps");
  EXPECT_EQ(drawn, replayed);
  // The octagon at data (3, 0.5) lies two box widths right of the box,
  // past the page's right side (11 inches, 8020 in the tenths of a point
  // of the landscape page): no point of it is drawn.  Every "x y M" or
  // "x y L" pair is read.
  const float right = 8020.0f;
  int read = 0;
  for (const std::string& line : drawn) {
    std::istringstream in(line);
    std::string a, b, op;
    while (in >> a >> b >> op) {
      if (op != "M" && op != "L") break;
      ++read;
      EXPECT_LE(std::stof(a), right) << line;
    }
  }
  EXPECT_GT(read, 20);
}

// A marker that a zoom makes larger than the clip window is clipped as
// lines are: under a zoom of 1000 in y the filled square of 0.2 inch at
// absolute (5, 0.004), zoom (5, 4), reaches 100 inches up and down, and
// whole its strokes overflowed the PostScript records' fields.  Clipped,
// every point lies on the page: x within 8020 and y within 8.5 x 72 + 10
// = 622 points, 6220 tenths; the fill reaches the page's top and bottom.
TEST(Stamps, AMarkerAZoomMakesLargerThanTheWindowIsClipped) {
  enter_scratch_dir("graph_stamp_zoomed");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  NEWZOOMABS(0.0f, 0.0f, 1.0f, 1000.0f);
  const float x[] = {5.0f}, y[] = {0.004f};
  PLSTYLE(0, 0, 1, 0.0f, 1);
  PLSCATTER(x, y, 1, 0, 0.2f);
  PLCLOSE();
  const std::vector<std::string> drawn = body_of("plot.ps");
  int read = 0;
  float lowest = 1e9f, highest = -1e9f;
  for (const std::string& line : drawn) {
    ASSERT_EQ(line.find('*'), std::string::npos) << line;
    std::istringstream in(line);
    std::string a, b, op;
    while (in >> a >> b >> op) {
      if (op != "M" && op != "L") break;
      ++read;
      EXPECT_LE(std::stof(a), 8020.0f) << line;
      EXPECT_LE(std::stof(b), 6220.0f) << line;
      lowest = std::min(lowest, std::stof(b));
      highest = std::max(highest, std::stof(b));
    }
  }
  EXPECT_GT(read, 3);
  EXPECT_EQ(lowest, 100.0f);
  EXPECT_EQ(highest, 6220.0f);
}

TEST_F(Series, ScattersLeftToTheGraphTakeTheMarkersInTurn) {
  const float x[] = {0.5f}, y[] = {0.5f};
  // Octagon, square, triangle: 1, 0, 2 of the symbol table.
  for (int want : {1, 0, 2}) {
    PLLABEL("s");
    PLSCATTER(x, y, 1, -1, 0.0f);
    EXPECT_EQ(graph_state().named.back().style.marker, want);
    EXPECT_EQ(graph_state().named.back().style.size, 0.1f);  // size 0: the graph's 0.1 inch
    EXPECT_FALSE(graph_state().named.back().style.line);
  }
}

TEST(Legend, CornersAreInsetInTheFrameAndSizedForTheNames) {
  const GraphBox f{1.0f, 1.0f, 9.0f, 7.0f};
  // One entry named with 3 characters: 0.084 room on each side, a 0.4 line
  // sample, 0.07 before the name, 3 x 0.14 for it: 1.058 wide; 0.084 above
  // and below a row of 0.224: 0.392 high.  0.12 inside the frame.
  const float w = 1.058f, h = 0.392f;
  struct Case {
    int corner;
    float xmin, ymin;
  };
  const Case cases[] = {{1, 9.0f - 0.12f - w, 7.0f - 0.12f - h},
                        {2, 1.12f, 7.0f - 0.12f - h},
                        {3, 1.12f, 1.12f},
                        {4, 9.0f - 0.12f - w, 1.12f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corner);
    const GraphBox b = legend_box(f, 1, 3, c.corner, DataCover{});
    EXPECT_NEAR(b.xmin, c.xmin, 1e-5f);
    EXPECT_NEAR(b.ymin, c.ymin, 1e-5f);
    EXPECT_NEAR(b.xmax - b.xmin, w, 1e-5f);
    EXPECT_NEAR(b.ymax - b.ymin, h, 1e-5f);
  }
}

// Points of a layout in data units 0 .. 1 on both axes.
using Layout = std::vector<std::vector<float>>;

Layout grid_except(float x0, float x1, float y0, float y1) {
  // A grid of points over the whole box but a region left free.
  Layout out;
  for (int i = 0; i <= 40; ++i)
    for (int j = 0; j <= 40; ++j) {
      const float x = static_cast<float>(i) / 40.0f, y = static_cast<float>(j) / 40.0f;
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
      out.push_back({x, y});
    }
  return out;
}

TEST(Legend, InCornerZeroItCoversNoDataPointWhereAPlaceIsFree) {
  struct Case {
    const char* name;
    Layout points;
    int corner;  // the corner expected, by hand; 0 any place that is free
  };
  const Case cases[] = {
      {"all but the top left", grid_except(0.0f, 0.45f, 0.55f, 1.0f), 2},
      {"all but the bottom right", grid_except(0.55f, 1.0f, 0.0f, 0.45f), 4},
      {"all but the bottom left", grid_except(0.0f, 0.45f, 0.0f, 0.45f), 3},
      {"all but the top right", grid_except(0.55f, 1.0f, 0.55f, 1.0f), 1},
      {"a diagonal band", [] {
         Layout l;
         for (int i = 0; i <= 200; ++i) {
           const float t = static_cast<float>(i) / 200.0f;
           l.push_back({t, t});
           l.push_back({t, std::min(1.0f, t + 0.1f)});
         }
         return l;
       }(),
       2},  // top left and bottom right free; top left first of those
      {"all but the top middle", grid_except(0.3f, 0.7f, 0.6f, 1.0f), 0},
      {"all but the centre", grid_except(0.3f, 0.7f, 0.35f, 0.65f), 0},
  };
  enter_scratch_dir("graph_legend_free");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
    std::vector<float> x, y;
    for (const auto& p : c.points) {
      x.push_back(p[0]);
      y.push_back(p[1]);
    }
    PLLABEL("data");
    PLSCATTER(x.data(), y.data(), static_cast<int>(x.size()), 1, 0.05f);
    const int from = PL_PRIMI.nprim;
    PLLEGEND(0);
    // The legend's box is its first run: the paper filled under it.
    const std::vector<Stroke> runs = strokes_of(recorded_primitives(from));
    ASSERT_FALSE(runs.empty());
    ASSERT_TRUE(runs[0].filled);
    float bx0 = 1e9f, bx1 = -1e9f, by0 = 1e9f, by1 = -1e9f;
    for (const Prim& p : runs[0].points) {
      bx0 = std::min(bx0, p.x);
      bx1 = std::max(bx1, p.x);
      by0 = std::min(by0, p.y);
      by1 = std::max(by1, p.y);
    }
    for (std::size_t k = 0; k < x.size(); ++k) {
      const float ax = XUSR2ABS(x[k]), ay = YUSR2ABS(y[k]);
      EXPECT_FALSE(ax >= bx0 && ax <= bx1 && ay >= by0 && ay <= by1) << "covers (" << x[k] << ", " << y[k] << ")";
    }
    if (c.corner != 0) {
      const GraphBox want = legend_box(graph_state().frame, 1, 4, c.corner, DataCover{});
      EXPECT_NEAR(bx0, want.xmin, 1e-4f);
      EXPECT_NEAR(by0, want.ymin, 1e-4f);
    }
  }
  PLCLOSE();
}

TEST(Legend, AndTheSeriesCallsRefuseWhatTheyCannotDrawWithAMessage) {
  enter_scratch_dir("graph_series_refused");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
  const float x[] = {0.5f}, y[] = {0.5f};
  struct Case {
    void (*call)(const float*, const float*);
    const char* message;
  };
  // Free-format reals and integers as the console writes them.
  const Case cases[] = {
      {[](const float*, const float*) { PLLEGEND(1); },
       " PLLEGEND: no series of this graph has a name (PLLABEL), nothing drawn\n"},
      {[](const float*, const float*) { PLLEGEND(5); },
       " PLLEGEND: corner must be 0 (where the data leave room) or 1 to 4, nothing drawn:           5\n"},
      {[](const float* a, const float* b) { PLSCATTER(a, b, 1, 0, -1.0f); },
       " PLSCATTER: marker size must lie from 0 to 10 inches, nothing drawn:  -1.000000    \n"},
      {[](const float*, const float*) { PLSTYLE(0, 0, 1, 11.0f, 0); },
       " PLSTYLE: marker size must lie from 0 to 10 inches, style unchanged:   11.00000    \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const int before = PL_PRIMI.nprim;
    EXPECT_EQ(output_of([&] { c.call(x, y); }), c.message);
    EXPECT_EQ(PL_PRIMI.nprim, before);
  }
  EXPECT_FALSE(graph_state().next_style.given);
  PLCLOSE();
}

}  // namespace

namespace {

TEST(Autoscale, LimitsAreTheDataWidenedToWholeStepsOfOneTwoOrFive) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> v;
    bool log;
    float lo, hi;
  };
  // By hand: 0.3 .. 9.7 in steps of 1 would be 10 of them, in steps of 2
  // five: 0 .. 10.  -3.2 .. 47 in fives would be 11, in tens 6: -10 .. 50.
  // 5 alone: 4 .. 6 (its own size, 1, each side), in steps of 0.5.  No
  // value: 0 .. 1.  A NaN is passed over.  Log: 0.02 .. 300 to the
  // decades around, 0.01 .. 1000; values not above 0 passed over; a value
  // on a decade alone gets the decade above it.
  const Case cases[] = {
      {{0.3f, 9.7f, 5.0f}, false, 0.0f, 10.0f},
      {{47.0f, -3.2f}, false, -10.0f, 50.0f},
      {{5.0f}, false, 4.0f, 6.0f},
      {{}, false, 0.0f, 1.0f},
      {{nan, 0.25f, 0.75f}, false, 0.2f, 0.8f},
      {{0.02f, 300.0f}, true, 0.01f, 1000.0f},
      {{-1.0f, 0.0f, 5.0f, 50.0f}, true, 1.0f, 100.0f},
      {{10.0f}, true, 10.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.size() << " values, first " << (c.v.empty() ? 0.0f : c.v[0]));
    float lo, hi;
    nice_limits(c.v.data(), static_cast<int>(c.v.size()), c.log, lo, hi);
    EXPECT_FLOAT_EQ(lo, c.lo);
    EXPECT_FLOAT_EQ(hi, c.hi);
  }
}

}  // namespace

namespace {

class Shapes : public testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("graph_shapes");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
    PLGRAPH(0.0f, 4.0f, 0.0f, 4.0f, 0, "x", "y", "");
  }
  void TearDown() override { PLCLOSE(); }
};

// The points of the one line a call recorded, in data units.
std::vector<std::vector<float>> line_points(const std::vector<Prim>& prims) {
  std::vector<std::vector<float>> out;
  for (const Prim& p : prims)
    if (p.code == PrimPolylinePoint || p.code == PrimPolylineEnd) out.push_back({XABS2USR(p.x), YABS2USR(p.y)});
  return out;
}

TEST_F(Shapes, AStepLineHoldsEachValueAfterBeforeOrAroundItsPoint) {
  const float x[] = {0.0f, 1.0f, 2.0f}, y[] = {1.0f, 3.0f, 2.0f};
  struct Case {
    int iwhere;
    std::vector<std::vector<float>> want;
  };
  // By hand: after (0) the value of 1 holds to x = 1, then 3 to x = 2;
  // before (1) 3 holds from x = 0; midway (2) the changes at 0.5 and 1.5.
  const Case cases[] = {
      {0, {{0, 1}, {1, 1}, {1, 3}, {2, 3}, {2, 2}}},
      {1, {{0, 1}, {0, 3}, {1, 3}, {1, 2}, {2, 2}}},
      {2, {{0, 1}, {0.5f, 1}, {0.5f, 3}, {1.5f, 3}, {1.5f, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iwhere);
    const int from = PL_PRIMI.nprim;
    PLSTEP(x, y, 3, c.iwhere);
    const auto got = line_points(recorded_primitives(from));
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k][0], c.want[k][0], 1e-5f) << k;
      EXPECT_NEAR(got[k][1], c.want[k][1], 1e-5f) << k;
    }
  }
  EXPECT_EQ(output_of([&] { PLSTEP(x, y, 3, 3); }),
            " PLSTEP: step code must be 0 (after each point), 1 (before) or 2 (midway), nothing drawn:           3\n");
}

TEST_F(Shapes, ErrorBarsRunFromValueLessLowToValuePlusHighWithCapsInInches) {
  const float x[] = {1.0f, 2.0f}, y[] = {2.0f, 3.0f}, lo[] = {0.5f, 0.25f}, hi[] = {1.0f, 0.5f};
  struct Case {
    int idir;
    // The bar of the first point, in data units: from, to.
    float x0, y0, x1, y1;
  };
  const Case cases[] = {{2, 1.0f, 1.5f, 1.0f, 3.0f}, {1, 0.5f, 2.0f, 2.0f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idir);
    const int from = PL_PRIMI.nprim;
    PLERRBARS(x, y, 2, lo, hi, c.idir, 0.2f);
    std::vector<Prim> moves;
    for (const Prim& p : recorded_primitives(from))
      if (p.code == PrimPenMove) moves.push_back(p);
    // Each point: the bar (a move and a draw), then a cap at each end.
    ASSERT_EQ(moves.size(), 2u * 6u);
    EXPECT_NEAR(moves[0].x, XUSR2ABS(c.x0), 1e-5f);
    EXPECT_NEAR(moves[0].y, YUSR2ABS(c.y0), 1e-5f);
    EXPECT_EQ(moves[1].operand, 2);
    EXPECT_NEAR(moves[1].x, XUSR2ABS(c.x1), 1e-5f);
    EXPECT_NEAR(moves[1].y, YUSR2ABS(c.y1), 1e-5f);
    // The cap at the low end: 0.2 inch across the bar, centred on its end.
    const bool along_x = c.idir == 1;
    const float cx = XUSR2ABS(c.x0), cy = YUSR2ABS(c.y0);
    EXPECT_NEAR(moves[2].x, along_x ? cx : cx - 0.1f, 1e-5f);
    EXPECT_NEAR(moves[2].y, along_x ? cy - 0.1f : cy, 1e-5f);
    EXPECT_NEAR(moves[3].x, along_x ? cx : cx + 0.1f, 1e-5f);
    EXPECT_NEAR(moves[3].y, along_x ? cy + 0.1f : cy, 1e-5f);
  }
  EXPECT_EQ(output_of([&] { PLERRBARS(x, y, 2, lo, hi, 3, 0.1f); }),
            " PLERRBARS: direction must be 1 (x) or 2 (y) and the cap from 0 to 10 inches, nothing drawn:           3"
            "  0.1000000    \n");
}

TEST_F(Shapes, ErrorBarsTakeTheColourOfTheSeriesBeforeThem) {
  const float x[] = {1.0f}, y[] = {2.0f}, e[] = {0.5f};
  PLLABEL("data");
  PLSCATTER(x, y, 1, -1, 0.0f);
  const int series = graph_state().named.back().style.color;
  int program;
  GETCOLOR(program);
  ASSERT_NE(series, program);
  PLERRBARS(x, y, 1, e, e, 2, 0.0f);
  EXPECT_EQ(graph_state().last.color, series);
  int after;
  GETCOLOR(after);
  EXPECT_EQ(after, program);
}

TEST_F(Shapes, ABandIsFilledOutAlongTheLowerCurveAndBackAlongTheUpper) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float x[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f}, lo[] = {1.0f, 1.5f, 1.0f, nan, 0.5f},
              hi[] = {2.0f, 2.5f, 3.0f, 3.0f, 1.0f};
  const int from = PL_PRIMI.nprim;
  PLBAND(x, lo, hi, 5);
  const std::vector<Prim> prims = recorded_primitives(from);
  // The NaN at x = 3 breaks the band: one polygon of the first three
  // points, none of the last one alone.
  const auto got = line_points(prims);
  const std::vector<std::vector<float>> want = {{0, 1}, {1, 1.5f}, {2, 1}, {2, 3}, {1, 2.5f}, {0, 2}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_NEAR(got[k][0], want[k][0], 1e-5f) << k;
    EXPECT_NEAR(got[k][1], want[k][1], 1e-5f) << k;
  }
  for (const Prim& p : prims) {
    if (p.code == PrimPolylinePoint || p.code == PrimPolylineEnd) {
      EXPECT_GT(p.operand, 0);  // filled
    }
  }
}

TEST_F(Shapes, ALongBandGoesInPiecesThatShareTheirEdges) {
  std::vector<float> x(600), lo(600), hi(600);
  for (int k = 0; k < 600; ++k) {
    x[k] = 4.0f * static_cast<float>(k) / 599.0f;
    lo[k] = 1.0f;
    hi[k] = 2.0f;
  }
  const int from = PL_PRIMI.nprim;
  PLBAND(x.data(), lo.data(), hi.data(), 600);
  // Pieces of 250 points (500 corners, within a polygon's 501): 0-249,
  // 249-498, 498-599: each starts where the last ended.
  std::vector<int> corners;
  int run = 0;
  for (const Prim& p : recorded_primitives(from)) {
    if (p.code == PrimPolylinePoint) ++run;
    if (p.code == PrimPolylineEnd) {
      corners.push_back(run + 1);
      run = 0;
    }
  }
  EXPECT_EQ(corners, (std::vector<int>{500, 500, 204}));
}

}  // namespace

namespace {

// The pens a call recorded, in order.
std::vector<int> pens_of(const std::vector<Prim>& prims) {
  std::vector<int> out;
  for (const Prim& p : prims)
    if (p.code == PrimPen) out.push_back(p.operand);
  return out;
}

TEST(Look, ModernPensGrowWithTheTextsAndTheClassicLookSetsNone) {
  enter_scratch_dir("graph_look");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  NEWPEN(1);
  int from = PL_PRIMI.nprim;
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "Title");
  EXPECT_TRUE(pens_of(recorded_primitives(from)).empty());  // classic: the program's pen throughout
  PLLOOK(1);
  from = PL_PRIMI.nprim;
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "Title");
  const std::vector<int> pens = pens_of(recorded_primitives(from));
  // The frame and ticks in pen 3; then a pen a text, a step each 0.04
  // inch of its size, rounded: labels 0.14 (3.5) pen 4, axis titles 0.16
  // (4) pen 4, the title 0.2 (5) pen 5; the program's pen 1 at the end.
  ASSERT_GE(pens.size(), 4u);
  EXPECT_EQ(pens.front(), 3);
  EXPECT_EQ(pens.back(), 1);
  EXPECT_EQ(pens[pens.size() - 2], 5);
  for (std::size_t k = 1; k + 2 < pens.size(); ++k) EXPECT_EQ(pens[k], 4) << k;
  // A named series: the modern line pen 5, and the program's pen back.
  const float x[] = {0.2f, 0.8f}, y[] = {0.2f, 0.8f};
  from = PL_PRIMI.nprim;
  PLLABEL("a");
  PLDATA(x, y, 2, -1);
  EXPECT_EQ(pens_of(recorded_primitives(from)), (std::vector<int>{5, 1}));
  EXPECT_EQ(output_of([] { PLLOOK(2); }), " PLLOOK: look must be 0 (classic) or 1 (modern), look unchanged:           2\n");
  EXPECT_EQ(graph_state().look, 1);
  PLLOOK(0);
  PLCLOSE();
}

}  // namespace

namespace {

TEST(Offsets, AxesWhoseValuesShareTheirLeadingDigitsAreLabelledLessAnOffset) {
  struct Case {
    double a, b, offset;
  };
  // By hand: an hour of time stamps from 1.7e9 spans 3590, four digits:
  // the offset is 1.7e9 rounded down to ten thousands.  1700005000 to
  // 1700008590: the same ten thousand.  101325 to 101326 (span 1) to
  // ones: 101325.  1999.5 .. 2000.5 (span 1 in 2000, fewer than four
  // shared digits) and 0 .. 1: none.  A reversed range takes the lower end.
  const Case cases[] = {
      {1.7e9, 1.7e9 + 3590.0, 1.7e9},
      {1700005000.0, 1700008590.0, 1.7e9},
      {101325.0, 101326.0, 101325.0},
      {101326.0, 101325.0, 101325.0},
      {1999.5, 2000.5, 0.0},
      {0.0, 1.0, 0.0},
      {-1.7e9 - 3590.0, -1.7e9, -1700010000.0},
  };
  for (const Case& c : cases) EXPECT_EQ(axis_offset(c.a, c.b), c.offset) << c.a << " .. " << c.b;
}

TEST(Offsets, TheOffsetStandsAtTheAxisEndAndTheDataLandOnTheirTicks) {
  enter_scratch_dir("graph_offsets");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  const double t0 = 1.7e9;
  GraphLayout g;
  std::string why;
  ASSERT_TRUE(graph_layout(0.0f, 3590.0f, 17.0f, 23.0f, 0, "Time (s)", "T", "", 11.0f, 8.5f, g, why));
  GraphLayout o;
  ASSERT_TRUE(graph_layout(0.0f, 3590.0f, 17.0f, 23.0f, 0, "Time (s)", "T", "", GraphBox{0, 0, 11, 8.5f}, 0.35f, o,
                           why, t0, 0.0));
  // The labels are those of 0 .. 3590; the offset's text, "+1.7x10" with
  // the raised 9, ends at the frame's right side, below the labels.
  bool found = false;
  for (const GraphText& t : o.texts)
    if (t.text == "+1.7x10") {
      found = true;
      EXPECT_EQ(t.raised, "9");
      EXPECT_NEAR(t.box.xmax, o.frame.xmax, 1e-4f);
      EXPECT_LT(t.box.ymax, o.frame.ymin);
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(o.xticks.major.size(), g.xticks.major.size());
  // Drawn with PLGRAPHD, a time stamp in double precision lands where its
  // second of the hour lands: 1.7e9 + 1800 at 1800.
  PLGRAPHD(t0, t0 + 3590.0, 17.0, 23.0, 0, "Time (s)", "T", "");
  const double x[] = {t0, t0 + 1800.0}, y[] = {20.0, 21.0};
  const int from = PL_PRIMI.nprim;
  PLDATAD(x, y, 2, -1);
  const auto pts = line_points(recorded_primitives(from));
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(pts[1][0], 1800.0f, 1e-3f);
  EXPECT_NEAR(pts[1][1], 21.0f, 1e-5f);
  PLCLOSE();
}

}  // namespace
