// The series of a graph: their styles from the cycle or the program,
// stamped markers (PLSCATTER), and the legend that lists the named ones.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

TEST_F(Series, AScatterStampsItsMarkerWholeOnEveryPointInTheBoxAndNoLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Inside, on the edge, outside, not a number.
  const float x[] = {0.5f, 1.0f, 1.5f, nan, 0.25f}, y[] = {0.5f, 0.0f, 0.5f, 0.5f, 0.75f};
  const int from = PL_PRIMI.nprim;
  PLSCATTER(x, y, 5, 0, 0.2f);
  const std::vector<Stroke> runs = strokes_of(recorded_primitives(from));
  // Square 0 of size 0.2: its outline from (0, 32) of the 64-unit grid
  // round the corners at +-32, that is +-0.1 inch, without the radius the
  // symbol draws from the centre.
  const float want[][2] = {{0.0f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}, {-0.1f, -0.1f}, {-0.1f, 0.1f}, {0.0f, 0.1f}};
  const float centres[][2] = {{0.5f, 0.5f}, {1.0f, 0.0f}, {0.25f, 0.75f}};
  ASSERT_EQ(runs.size(), 3u);
  for (std::size_t k = 0; k < runs.size(); ++k) {
    SCOPED_TRACE(k);
    const float cx = XUSR2ABS(centres[k][0]), cy = YUSR2ABS(centres[k][1]);
    ASSERT_EQ(runs[k].points.size(), 6u);
    EXPECT_FALSE(runs[k].filled);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_NEAR(runs[k].points[i].x, cx + want[i][0], 1e-5f);
      EXPECT_NEAR(runs[k].points[i].y, cy + want[i][1], 1e-5f);
    }
  }
  // Filled: the outline's five corners filled first, then the outline.
  const int from2 = PL_PRIMI.nprim;
  PLSTYLE(0, 0, 1, 0.0f, 1);
  PLSCATTER(x, y, 1, 0, 0.2f);
  const std::vector<Stroke> filled = strokes_of(recorded_primitives(from2));
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_TRUE(filled[0].filled);
  EXPECT_EQ(filled[0].points.size(), 5u);
  EXPECT_FALSE(filled[1].filled);
  // The clip window is the box again afterwards.
  float c0, c1, c2, c3;
  GETCLIPABS(c0, c1, c2, c3);
  EXPECT_EQ(c0, XUSR2ABS(0.0f));
  EXPECT_EQ(c3, YUSR2ABS(1.0f));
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
