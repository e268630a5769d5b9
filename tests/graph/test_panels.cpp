// Panels: the grid of places PLPANEL gives the next graphs, and graphs
// drawn in them side by side without touching each other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/graph.h"
#include "plt_internal.h"
#include "test_support.h"

namespace {

bool overlap(const GraphBox& a, const GraphBox& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

std::string describe(const GraphBox& b) {
  return "[" + std::to_string(b.xmin) + ", " + std::to_string(b.xmax) + "] x [" + std::to_string(b.ymin) + ", " +
         std::to_string(b.ymax) + "]";
}

TEST(Panels, AreTheGridRowByRowFromTheTopLeft) {
  // An 11 x 8.5 page in 3 columns and 2 rows: each panel 11/3 wide and
  // 4.25 high; panel 1 is the top left, 3 the top right, 4 the bottom left.
  struct Case {
    int nx, ny, k;
    GraphBox want;
  };
  const float w = 11.0f / 3.0f;
  const Case cases[] = {
      {3, 2, 1, {0.0f, 4.25f, w, 8.5f}},
      {3, 2, 3, {2.0f * w, 4.25f, 3.0f * w, 8.5f}},
      {3, 2, 4, {0.0f, 0.0f, w, 4.25f}},
      {3, 2, 6, {2.0f * w, 0.0f, 3.0f * w, 4.25f}},
      {1, 2, 2, {0.0f, 0.0f, 11.0f, 4.25f}},
      {3, 2, 0, {0.0f, 0.0f, 11.0f, 8.5f}},  // the whole page back
      // A grid of 10^10 panels (more than an int counts): panel 100000 is
      // the last of the top row, 11e-5 wide and 8.5e-5 high.
      {100000, 100000, 100000, {11.0f - 11e-5f, 8.5f - 8.5e-5f, 11.0f, 8.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny << " panel " << c.k);
    const GraphBox b = panel_area(c.nx, c.ny, c.k, 11.0f, 8.5f);
    EXPECT_NEAR(b.xmin, c.want.xmin, 1e-5f);
    EXPECT_NEAR(b.xmax, c.want.xmax, 1e-5f);
    EXPECT_NEAR(b.ymin, c.want.ymin, 1e-5f);
    EXPECT_NEAR(b.ymax, c.want.ymax, 1e-5f);
  }
}

struct Ranges {
  float xmin, xmax, ymin, ymax;
  int ilog;
  const char *xtitle, *ytitle, *title;
};

// Ranges whose labels are long (negative, many digits, a multiplier),
// short, logarithmic, reversed; titles long and short.
const Ranges ranges[] = {
    {0.0f, 12.0f, 0.0f, 10.0f, 0, "Time (ms)", "Voltage (V)", "Charging"},
    {-1500.5f, -1499.5f, -123456.0f, 987654.0f, 0, "Offset", "Counts", "Long labels"},
    {1.0f, 1e5f, 1e-3f, 1e3f, 3, "Frequency (Hz)", "Gain", "Bode"},
    {7.5e-4f, -2.5e-4f, 1e6f, -1e6f, 0, "Strain", "Stress (Pa)", ""},
    {0.13f, 0.17f, 5.0f, 6.0f, 0, "", "", ""},
};

// Every box that a graph in a panel puts ink in: its frame and its texts.
std::vector<GraphBox> inked(const GraphLayout& g) {
  std::vector<GraphBox> out{g.frame};
  for (const GraphText& t : g.texts) out.push_back(t.box);
  return out;
}

TEST(Panels, NoPanelsFrameTitlesOrLabelsTouchAnothers) {
  for (float page : {1.0f, -1.0f}) {
    const float xpage = page > 0 ? 11.0f : 8.5f, ypage = page > 0 ? 8.5f : 11.0f;
    for (int nx = 1; nx <= 3; ++nx)
      for (int ny = 1; ny <= 3; ++ny) {
        // Each panel gets its own ranges, turn by turn, so that long and
        // short labels stand beside each other.
        for (std::size_t shift = 0; shift < std::size(ranges); ++shift) {
          SCOPED_TRACE(testing::Message() << nx << " x " << ny << " on " << xpage << " x " << ypage << " shift "
                                          << shift);
          std::vector<std::vector<GraphBox>> panels;
          for (int k = 1; k <= nx * ny; ++k) {
            const Ranges& r = ranges[(k + shift) % std::size(ranges)];
            const GraphBox area = panel_area(nx, ny, k, xpage, ypage);
            GraphLayout g;
            std::string why;
            ASSERT_TRUE(graph_layout(r.xmin, r.xmax, r.ymin, r.ymax, r.ilog, r.xtitle, r.ytitle, r.title, area,
                                     0.15f, g, why))
                << why;
            panels.push_back(inked(g));
            // Everything the graph draws stays inside its panel.
            for (const GraphBox& b : panels.back())
              EXPECT_TRUE(b.xmin >= area.xmin && b.xmax <= area.xmax && b.ymin >= area.ymin && b.ymax <= area.ymax)
                  << "panel " << k << ": " << describe(b) << " outside " << describe(area);
          }
          for (std::size_t i = 0; i < panels.size(); ++i)
            for (std::size_t j = i + 1; j < panels.size(); ++j)
              for (const GraphBox& a : panels[i])
                for (const GraphBox& b : panels[j])
                  EXPECT_FALSE(overlap(a, b)) << "panels " << i + 1 << " and " << j + 1 << ": " << describe(a)
                                              << " and " << describe(b);
        }
      }
  }
}

TEST(Panels, EachGraphSetsItsOwnTransformAndClipInItsPanel) {
  enter_scratch_dir("graph_panels");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  // Two panels side by side, the same ranges: the right one's box is the
  // left one's moved by half the page (5.5 inches).
  PLPANEL(2, 1, 1);
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "left");
  const float left0 = XUSR2ABS(0.0f), left1 = XUSR2ABS(1.0f), bottom = YUSR2ABS(0.0f);
  float c0, c1, c2, c3;
  GETCLIPABS(c0, c1, c2, c3);
  EXPECT_EQ(c0, left0);
  EXPECT_LE(c1, 5.5f);
  PLPANEL(2, 1, 2);
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "right");
  EXPECT_NEAR(XUSR2ABS(0.0f), left0 + 5.5f, 1e-5f);
  EXPECT_NEAR(XUSR2ABS(1.0f), left1 + 5.5f, 1e-5f);
  EXPECT_EQ(YUSR2ABS(0.0f), bottom);
  GETCLIPABS(c0, c1, c2, c3);
  EXPECT_NEAR(c0, left0 + 5.5f, 1e-5f);
  EXPECT_GE(c0, 5.5f);
  // Panel 0: the whole page again, the frame as a graph without panels.
  PLPANEL(2, 1, 0);
  PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "whole");
  GraphLayout g;
  std::string why;
  ASSERT_TRUE(graph_layout(0.0f, 1.0f, 0.0f, 1.0f, 0, "x", "y", "whole", 11.0f, 8.5f, g, why));
  EXPECT_EQ(XUSR2ABS(0.0f), g.frame.xmin);
  EXPECT_EQ(XUSR2ABS(1.0f), g.frame.xmax);
  PLCLOSE();
}

TEST(Panels, AGridItCannotMakeIsRefusedAndThePanelKept) {
  struct Case {
    int nx, ny, k;
    const char* message;
  };
  // Free-format integers: 12 columns, right-aligned.
  const Case cases[] = {
      {0, 1, 0, " PLPANEL: needs nx and ny of 1 or more and k from 0 to nx*ny, panel unchanged:           0"
                "           1           0\n"},
      {2, 2, 5, " PLPANEL: needs nx and ny of 1 or more and k from 0 to nx*ny, panel unchanged:           2"
                "           2           5\n"},
      {2, 2, -1, " PLPANEL: needs nx and ny of 1 or more and k from 0 to nx*ny, panel unchanged:           2"
                 "           2          -1\n"},
  };
  enter_scratch_dir("graph_panels_refused");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  // A grid of more panels than an int counts is a grid like any other.
  EXPECT_EQ(output_of([] { PLPANEL(100000, 100000, 2000000000); }), "");
  PLPANEL(3, 3, 5);
  for (const Case& c : cases) {
    EXPECT_EQ(output_of([&] { PLPANEL(c.nx, c.ny, c.k); }), c.message);
    const GraphState& s = graph_state();
    EXPECT_EQ(s.panel_nx, 3);
    EXPECT_EQ(s.panel_ny, 3);
    EXPECT_EQ(s.panel_k, 5);
  }
  PLCLOSE();
}

}  // namespace
