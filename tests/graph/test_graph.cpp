// PLGRAPH and PLDATA: the layout of the axes box, its labels and titles,
// what is drawn, the transform and clip window left behind, and data lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "plt_internal.h"
#include "test_support.h"

namespace {

struct Ranges {
  float xmin, xmax, ymin, ymax;
  int ilog;
  const char *xtitle, *ytitle, *title;
};

// Graphs a program may ask for: ordinary, reversed, tiny and huge values
// (with a common multiplier), negative ranges, log axes, no titles, long titles.
const Ranges graphs[] = {
    {0.0f, 12.0f, 0.0f, 10.0f, 0, "Time (ms)", "Voltage (V)", "A capacitor charging"},
    {-2.5e-4f, 7.5e-4f, 1e6f, -1e6f, 0, "Strain", "Stress (Pa)", "Reversed y"},
    {1.0f, 1e5f, 1e4f, 1e7f, 3, "Frequency (Hz)", "Gain", ""},
    {0.13f, 0.17f, -123456.0f, 987654.0f, 0, "", "", ""},
    {-1e9f, 1e9f, 0.001f, 0.0011f, 2, "x", "y", "Narrow log y"},
    {3.0f, 7.0f, 1e-30f, 1e30f, 2, "Wide log", "", ""},
    {-0.333f, 0.777f, -5.0f, -4.0f, 0, "Title with descenders: gjpqy_", "(brackets) [and] {braces}", "Top"},
    {1999.5f, 2000.5f, 0.0f, 1.0f, 0, "Year", "Share", ""},
};

bool overlap(const GraphBox& a, const GraphBox& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

std::string describe(const GraphText& t) {
  return "'" + t.text + "'^'" + t.raised + "' [" + std::to_string(t.box.xmin) + ", " + std::to_string(t.box.xmax) +
         "] x [" + std::to_string(t.box.ymin) + ", " + std::to_string(t.box.ymax) + "]";
}

TEST(GraphLayout, LabelsAndTitlesNeverOverlapEachOtherOrTheBoxAndStayOnThePage) {
  for (float page : {1.0f, -1.0f}) {
    const float xpage = page > 0 ? 11.0f : 8.5f, ypage = page > 0 ? 8.5f : 11.0f;
    for (const Ranges& r : graphs) {
      SCOPED_TRACE(testing::Message() << r.xmin << ".." << r.xmax << " x " << r.ymin << ".." << r.ymax << " log "
                                      << r.ilog << " page " << xpage << " x " << ypage);
      GraphLayout g;
      std::string why;
      ASSERT_TRUE(graph_layout(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title, xpage, ypage,
                               g, why))
          << why;
      // Every axis gets at least two labelled ticks, and each label
      // belongs to one tick.
      EXPECT_GE(g.xticks.major.size(), 2u);
      EXPECT_GE(g.yticks.major.size(), 2u);
      // After the labels the titles: those given, and an axis's common
      // multiplier of its labels stands where its title would.
      const std::size_t labels = g.xticks.major.size() + g.yticks.major.size();
      const std::size_t titles = (*r.xtitle ? 1 : 0) + (*r.ytitle ? 1 : 0) + (*r.title ? 1 : 0);
      EXPECT_GE(g.texts.size(), labels + titles);
      EXPECT_LE(g.texts.size(), labels + 3);
      for (std::size_t i = 0; i < g.texts.size(); ++i) {
        const GraphBox& b = g.texts[i].box;
        EXPECT_FALSE(overlap(b, g.frame)) << describe(g.texts[i]);
        EXPECT_TRUE(b.xmin >= 0.0f && b.xmax <= xpage && b.ymin >= 0.0f && b.ymax <= ypage) << describe(g.texts[i]);
        for (std::size_t j = i + 1; j < g.texts.size(); ++j)
          EXPECT_FALSE(overlap(b, g.texts[j].box)) << describe(g.texts[i]) << " and " << describe(g.texts[j]);
      }
    }
  }
}

std::vector<std::string> texts_of(const GraphLayout& g) {
  std::vector<std::string> out;
  for (const GraphText& t : g.texts) out.push_back(t.raised.empty() ? t.text : t.text + "^" + t.raised);
  return out;
}

TEST(GraphLayout, TicksAreStepsOfOneTwoOrFiveAndLabelsReadable) {
  struct Case {
    Ranges r;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      // Landscape: the box is 9.16 inches wide and 6.70 high.  For x, 0 to 12
      // in steps of 0.5 would put ticks 0.38 inch apart, under the 0.6 inch
      // least spacing; steps of 1 are 0.76 apart.  For y, steps of 0.5 are
      // 0.34 inch apart (under the 0.5 inch least spacing), steps of 1 0.67.
      {{0.0f, 12.0f, 0.0f, 10.0f, 0, "Time (ms)", "Voltage (V)", "A capacitor charging"},
       {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
        "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
        "Time (ms)", "Voltage (V)", "A capacitor charging"}},
      // Values of 10^-4 and 10^6 are labelled in those units, the multiplier
      // after the axis title; y runs from 1e6 at the bottom to -1e6 at the
      // top, in steps of 0.2e6 (0.70 inch apart in a box 6.98 high; 0.1e6 would be 0.35).
      {{-2.5e-4f, 7.5e-4f, 1e6f, -1e6f, 0, "Strain", "Stress (Pa)", ""},
       {"-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7",
        "-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0",
        "Strain  x10^-4", "Stress (Pa)  x10^6"}},
      // Log axes: a label at every decade, the exponent raised.
      {{1.0f, 1e5f, 1e4f, 1e7f, 3, "", "", ""},
       {"10^0", "10^1", "10^2", "10^3", "10^4", "10^5", "10^4", "10^5", "10^6", "10^7"}},
      // Less than two decades of log y: 1, 2 and 5 times the powers of ten.
      {{0.0f, 1.0f, 0.3f, 6.0f, 2, "", "", ""},
       {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "0.5", "1", "2", "5"}},
      // Log y over a factor 1.1 holds none of 1, 2 and 5 twice: it is
      // labelled as a linear axis, in thousandths: in a box 7.40 high,
      // steps of 0.01 of them lie 0.71 to 0.77 inch apart on the log scale
      // (0.005 would be 0.35 to 0.39).  0.001f lies a little above 0.001,
      // and its tick still counts.
      {{0.0f, 1.0f, 0.001f, 0.0011f, 2, "", "", ""},
       {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0",
        "1.00", "1.01", "1.02", "1.03", "1.04", "1.05", "1.06", "1.07", "1.08", "1.09", "1.10", "x10^-3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r.xmin << ".." << c.r.xmax << " x " << c.r.ymin << ".." << c.r.ymax);
    GraphLayout g;
    std::string why;
    ASSERT_TRUE(graph_layout(c.r.xmin, c.r.xmax, c.r.ymin, c.r.ymax, c.r.ilog, c.r.xtitle, c.r.ytitle, c.r.title,
                             11.0f, 8.5f, g, why))
        << why;
    EXPECT_EQ(texts_of(g), c.texts);
  }
}

TEST(GraphLayout, MinorTicksDivideTheStep) {
  GraphLayout g;
  std::string why;
  // x in steps of 1: five parts, four minor ticks between labels; log y
  // over three decades: 2 to 9 in each.
  ASSERT_TRUE(graph_layout(0.0f, 12.0f, 10.0f, 1e4f, 2, "", "", "", 11.0f, 8.5f, g, why)) << why;
  EXPECT_EQ(g.xticks.minor.size(), 12u * 4u);
  EXPECT_EQ(g.yticks.minor.size(), 3u * 8u);
}

// The strokes PLGRAPH recorded: every drawn segment lies on the frame or
// its ticks, or inside the box of one text.
TEST(Graph, DrawsOnlyTheFrameTicksAndTextsInTheirBoxesAndSetsTransformAndClip) {
  enter_scratch_dir("graph_strokes");
  PLINITIALIZE();
  for (float scrnfrac : {0.0f, -1.0f}) {
    PLOPEN(scrnfrac, 0, 0);
    float xpage, ypage;
    GETPAGESIZE(xpage, ypage);
    for (const Ranges& r : graphs) {
      SCOPED_TRACE(testing::Message() << r.xmin << ".." << r.xmax << " x " << r.ymin << ".." << r.ymax);
      GraphLayout g;
      std::string why;
      ASSERT_TRUE(graph_layout(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title, xpage, ypage,
                               g, why));
      const int from = PL_PRIMI.nprim;
      PLGRAPH(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title);
      const std::vector<Prim> prims = recorded_primitives(from);
      ASSERT_GT(prims.size(), 100u);
      const float tol = 1e-4f;
      auto on_frame = [&](float x, float y) {
        const GraphBox& f = g.frame;
        return x >= f.xmin - tol && x <= f.xmax + tol && y >= f.ymin - tol && y <= f.ymax + tol;
      };
      auto text_holding = [&](float x0, float y0, float x1, float y1) {
        for (const GraphText& t : g.texts)
          if (x0 >= t.box.xmin - tol && x0 <= t.box.xmax + tol && y0 >= t.box.ymin - tol && y0 <= t.box.ymax + tol &&
              x1 >= t.box.xmin - tol && x1 <= t.box.xmax + tol && y1 >= t.box.ymin - tol && y1 <= t.box.ymax + tol)
            return true;
        return false;
      };
      float px = 0.0f, py = 0.0f;
      int strokes = 0;
      for (const Prim& p : prims) {
        if (p.code != 2) continue;
        if (p.operand == 2) {
          ++strokes;
          EXPECT_TRUE((on_frame(px, py) && on_frame(p.x, p.y)) || text_holding(px, py, p.x, p.y))
              << "stroke (" << px << ", " << py << ") to (" << p.x << ", " << p.y << ")";
        }
        px = p.x;
        py = p.y;
      }
      EXPECT_GT(strokes, 50);
      // Data units now land in the box: the ends of the ranges (their
      // log10 on a log axis) at its corners, and the clip window is the box.
      const float ux0 = r.ilog & 1 ? std::log10(r.xmin) : r.xmin, ux1 = r.ilog & 1 ? std::log10(r.xmax) : r.xmax;
      const float uy0 = r.ilog & 2 ? std::log10(r.ymin) : r.ymin, uy1 = r.ilog & 2 ? std::log10(r.ymax) : r.ymax;
      EXPECT_NEAR(XUSR2ABS(ux0), g.frame.xmin, 1e-3f);
      EXPECT_NEAR(XUSR2ABS(ux1), g.frame.xmax, 1e-3f);
      EXPECT_NEAR(YUSR2ABS(uy0), g.frame.ymin, 1e-3f);
      EXPECT_NEAR(YUSR2ABS(uy1), g.frame.ymax, 1e-3f);
      float c0, c1, c2, c3;
      GETCLIPABS(c0, c1, c2, c3);
      EXPECT_EQ(c0, g.frame.xmin);
      EXPECT_EQ(c1, g.frame.xmax);
      EXPECT_EQ(c2, g.frame.ymin);
      EXPECT_EQ(c3, g.frame.ymax);
    }
  }
  PLCLOSE();
}

TEST(Graph, KeepsTheProgramsLinePattern) {
  enter_scratch_dir("graph_pattern");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  NEWPAT(0x00FF);
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "");
  int pattern;
  GETPAT(pattern);
  EXPECT_EQ(pattern, 0x00FF);
  PLCLOSE();
}

TEST(Graph, RefusesRangesItCannotDrawWithAMessageAndChangesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    Ranges r;
    std::string message;
  };
  // Free-format reals: 7 significant digits in 15 columns, fixed point
  // followed by 4 blanks (1.0 is "   1.000000    "); the form of NaN and
  // infinity is the formatter's own, so those cases check the text before.
  const Case cases[] = {
      {{1.0f, 1.0f, 0.0f, 1.0f, 0, "", "", ""},
       " PLGRAPH: x range empty or not finite, nothing drawn:   1.000000       1.000000    \n"},
      {{0.0f, 1.0f, nan, 1.0f, 0, "", "", ""}, " PLGRAPH: y range empty or not finite, nothing drawn:"},
      {{0.0f, inf, 0.0f, 1.0f, 0, "", "", ""}, " PLGRAPH: x range empty or not finite, nothing drawn:"},
      {{0.0f, 10.0f, 0.0f, 1.0f, 1, "", "", ""},
       " PLGRAPH: x range of a log axis must lie above 0, nothing drawn:   0.000000       10.00000    \n"},
      {{1.0f, 2.0f, -1.0f, 1.0f, 3, "", "", ""},
       " PLGRAPH: y range of a log axis must lie above 0, nothing drawn:  -1.000000       1.000000    \n"},
      // 1000000 and 1000000.125 are neighbours in single precision; at 7
      // digits both read 1000000.
      {{1000000.0f, 1000000.125f, 0.0f, 1.0f, 0, "", "", ""},
       " PLGRAPH: x range too narrow for single precision, nothing drawn:   1000000.       1000000.    \n"},
      {{0.0f, 1.0f, 0.0f, 1.0f, 4, "", "", ""},
       " PLGRAPH: axis code must be 0 (linear), 1 (log x), 2 (log y) or 3 (both), nothing drawn:           4\n"},
  };
  enter_scratch_dir("graph_refused");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  NEWUSERTRANS(1.0f, 2.0f, 3.0f, 4.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const int before = PL_PRIMI.nprim;
    const std::string out =
        output_of([&] { PLGRAPH(c.r.xmin, c.r.xmax, c.r.ymin, c.r.ymax, c.r.ilog, "", "", ""); });
    if (c.message.back() == '\n') EXPECT_EQ(out, c.message);
    else EXPECT_EQ(out.substr(0, c.message.size()), c.message);
    EXPECT_EQ(PL_PRIMI.nprim, before);
    float a, b, f, h;
    GETUSERTRANS(a, b, f, h);
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(h, 4.0f);
  }
  PLCLOSE();
}

TEST(Graph, BeforeAnyPlotThereIsNoPageToDrawOn) {
  reset_library();  // the program-start state: no PLOPEN yet, no page
  EXPECT_EQ(output_of([] { PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", ""); }),
            " PLGRAPH: no room on the page for the axes box, nothing drawn\n");
  EXPECT_EQ(PL_PRIMI.nprim, 0);
}

// The polylines a call recorded: each the points of one code-7 ... code-8 run.
std::vector<std::vector<Prim>> polylines(const std::vector<Prim>& prims) {
  std::vector<std::vector<Prim>> out;
  std::vector<Prim> run;
  for (const Prim& p : prims) {
    if (p.code != 7 && p.code != 8) continue;
    run.push_back(p);
    if (p.code == 8) {
      out.push_back(run);
      run.clear();
    }
  }
  return out;
}

TEST(GraphData, ALongLineGoesInJoinedPiecesOfAtMostMaxPolylinePoints) {
  enter_scratch_dir("graph_long_line");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLGRAPH(0.0f, 1200.0f, -1.0f, 1.0f, 0, "", "", "");
  std::vector<float> x(1200), y(1200);
  for (int k = 0; k < 1200; ++k) {
    x[k] = static_cast<float>(k);
    y[k] = std::sin(0.01f * static_cast<float>(k));
  }
  const int from = PL_PRIMI.nprim;
  PLDATA(x.data(), y.data(), 1200, -1);
  const auto lines = polylines(recorded_primitives(from));
  // Points 0-500, 500-1000 and 1000-1199: each piece starts where the last ended.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 501u);
  EXPECT_EQ(lines[1].size(), 501u);
  EXPECT_EQ(lines[2].size(), 200u);
  EXPECT_EQ(lines[1].front().x, lines[0].back().x);
  EXPECT_EQ(lines[2].front().x, lines[1].back().x);
  EXPECT_EQ(lines[2].back().x, XUSR2ABS(1199.0f));
  EXPECT_EQ(lines[2].back().y, YUSR2ABS(y[1199]));
  PLCLOSE();
}

TEST(GraphData, PointsWithoutAPlaceBreakTheLineAndGetNoMarker) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  enter_scratch_dir("graph_breaks");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  // Log x: the data's x is taken as log10 (100 lands at user 2); 0 and -5
  // have no place, nor has a NaN.
  PLGRAPH(1.0f, 1000.0f, 0.0f, 10.0f, 1, "", "", "");
  const float x[] = {1.0f, 100.0f, 0.0f, 10.0f, 1000.0f, -5.0f, 10.0f, nan, 100.0f};
  const float y[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f};
  const int from = PL_PRIMI.nprim;
  PLDATA(x, y, 9, 0);
  const std::vector<Prim> prims = recorded_primitives(from);
  const auto lines = polylines(prims);
  ASSERT_EQ(lines.size(), 2u);  // 1, 100 | 10, 1000 | 10 alone | 100 alone
  EXPECT_EQ(lines[0][0].x, XUSR2ABS(0.0f));
  EXPECT_EQ(lines[0][1].x, XUSR2ABS(2.0f));
  EXPECT_EQ(lines[1][0].x, XUSR2ABS(1.0f));
  EXPECT_EQ(lines[1][1].x, XUSR2ABS(3.0f));
  // A square marker on each of the six points with a place: each is a move
  // to its centre and seven strokes, and the pen ends on the last centre.
  int moves_to_centres = 0;
  for (std::size_t k = 0; k + 1 < prims.size(); ++k)
    if (prims[k].code == 2 && prims[k].operand == 3 && prims[k + 1].code == 2 && prims[k + 1].operand == 2 &&
        prims[k + 1].x == prims[k].x)
      ++moves_to_centres;
  EXPECT_EQ(moves_to_centres, 6);
  float px, py;
  GETLASTXYABS(px, py);
  EXPECT_EQ(px, XUSR2ABS(2.0f));
  EXPECT_EQ(py, YUSR2ABS(9.0f));
  PLCLOSE();
}

TEST(GraphData, MarkersOnTheBoxEdgeAreWholeAndNoneOutsideIt) {
  enter_scratch_dir("graph_edge_markers");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLGRAPH(0.0f, 10.0f, 0.0f, 10.0f, 0, "", "", "");
  float c0, c1, c2, c3;
  GETCLIPABS(c0, c1, c2, c3);
  // A corner of the box, a point inside, one beyond its right side.
  const float x[] = {0.0f, 5.0f, 11.0f}, y[] = {0.0f, 5.0f, 5.0f};
  const int from = PL_PRIMI.nprim;
  PLDATA(x, y, 3, 0);
  const std::vector<Prim> prims = recorded_primitives(from);
  // The line first, then the clip window opened to the page (code 9 and
  // 10), the two markers (a square: a move to its centre, seven strokes,
  // the move back), the box's window again.
  std::vector<Prim> clips, moves_to_centres;
  for (std::size_t k = 0; k < prims.size(); ++k) {
    if (prims[k].code == 9 || prims[k].code == 10) clips.push_back(prims[k]);
    if (k + 1 < prims.size() && prims[k].code == 2 && prims[k].operand == 3 && prims[k + 1].code == 2 &&
        prims[k + 1].operand == 2 && prims[k + 1].x == prims[k].x)
      moves_to_centres.push_back(prims[k]);
  }
  const std::vector<Prim> expected_clips = {
      {9, 0, 0.0f, 0.0f}, {10, 0, 11.0f, 8.5f}, {9, 0, c0, c2}, {10, 0, c1, c3}};
  EXPECT_EQ(clips, expected_clips);
  ASSERT_EQ(moves_to_centres.size(), 2u);
  EXPECT_EQ(moves_to_centres[0].x, c0);
  EXPECT_EQ(moves_to_centres[0].y, c2);
  GETCLIPABS(c0, c1, c2, c3);
  EXPECT_EQ(c0, XUSR2ABS(0.0f));
  PLCLOSE();
}

TEST(GraphData, TakesNoLogarithmsOnceTheProgramSetsItsOwnTransform) {
  enter_scratch_dir("graph_own_transform");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLGRAPH(1.0f, 1000.0f, 1.0f, 1000.0f, 3, "", "", "");
  NEWUSERTRANS(1.0f, 1.0f, 0.5f, 0.5f);
  const float x[] = {2.0f, 4.0f}, y[] = {2.0f, 6.0f};
  const int from = PL_PRIMI.nprim;
  PLDATA(x, y, 2, -1);
  const auto lines = polylines(recorded_primitives(from));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][1].x, 3.0f);  // 0.5 * 4 + 1
  EXPECT_EQ(lines[0][1].y, 4.0f);  // 0.5 * 6 + 1
  PLCLOSE();
}

// Ghostscript reads the PostScript of a graph and inks exactly the frame
// and its texts: its bounding box holds the frame and lies within the
// boxes of the texts around it.
TEST(GraphFile, PostScriptRendersInGhostscript) {
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "Ghostscript (gs) is not installed";
  enter_scratch_dir("graph_ghostscript");
  PLINITIALIZE();
  PLOPEN(-1.0f, 0, 2);  // portrait: PostScript points are 72 x inches + 10, unturned
  const Ranges& r = graphs[0];
  PLGRAPH(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title);
  const float t[] = {0.0f, 6.0f, 12.0f}, v[] = {0.0f, 8.0f, 10.0f};
  PLDATA(t, v, 3, 2);
  PLCLOSE();
  ASSERT_EQ(std::system("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox plot.ps >gs.txt 2>&1"), 0)
      << read_file("gs.txt");
  const std::string out = read_file("gs.txt");
  ASSERT_EQ(out.find("Error"), std::string::npos) << out;
  int llx, lly, urx, ury;
  ASSERT_EQ(std::sscanf(out.c_str(), "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury), 4) << out;
  GraphLayout g;
  std::string why;
  ASSERT_TRUE(graph_layout(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title, 8.5f, 11.0f, g, why));
  GraphBox all = g.frame;
  for (const GraphText& text : g.texts) {
    all.xmin = std::min(all.xmin, text.box.xmin);
    all.ymin = std::min(all.ymin, text.box.ymin);
    all.xmax = std::max(all.xmax, text.box.xmax);
    all.ymax = std::max(all.ymax, text.box.ymax);
  }
  auto pt = [](float inches) { return 72.0f * inches + 10.0f; };
  // A point of slack for the line width and Ghostscript's whole points.
  EXPECT_LE(llx, pt(g.frame.xmin));
  EXPECT_LE(lly, pt(g.frame.ymin));
  EXPECT_GE(urx, pt(g.frame.xmax) - 1.0f);
  EXPECT_GE(ury, pt(g.frame.ymax) - 1.0f);
  EXPECT_GE(llx, pt(all.xmin) - 2.0f);
  EXPECT_GE(lly, pt(all.ymin) - 2.0f);
  EXPECT_LE(urx, pt(all.xmax) + 2.0f);
  EXPECT_LE(ury, pt(all.ymax) + 2.0f);
}

TEST(Version, TheCallAnswersTheHeadersVersion) {
  int major = -1, minor = -1, patch = -1;
  GETVERSION(major, minor, patch);
  EXPECT_EQ(major, LIBPLT_VERSION_MAJOR);
  EXPECT_EQ(minor, LIBPLT_VERSION_MINOR);
  EXPECT_EQ(patch, LIBPLT_VERSION_PATCH);
}

}  // namespace
