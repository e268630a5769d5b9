// The page model the file devices share: pen widths, the landscape turn,
// dash runs (the same for the window), colour parts and the pending path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"
#include "window/gwx_window.h"

namespace {

// Pen k is k quarter points, 2.5 k tenths, written exactly; a negative pen
// is taken by its size, as setlinewidth takes it.
TEST(PageModel, PenWidthsInTenthsOfAPoint) {
  struct Case {
    int pen;
    const char* tenths;
  } cases[] = {{1, "2.5"}, {4, "10"}, {5, "12.5"}, {0, "0"}, {-3, "7.5"}, {-2147483647 - 1, "5368709120"}};
  for (const Case& c : cases) EXPECT_EQ(pen_tenths_text(c.pen), c.tenths) << c.pen;
}

// The frame is shifted by the page height in points, truncated: 8.5 inches
// are 612 points, 11 inches 792; a height no page has is no shift at all.
TEST(PageModel, LandscapeTurnIsThePageHeight) {
  EXPECT_EQ(turn_shift({11.0f, 8.5f, true}), 612);
  EXPECT_EQ(turn_shift({8.5f, 11.0f, false}), 792);
  EXPECT_EQ(turn_shift({11.0f, 8.49f, true}), 611);  // 611.28 truncated
  EXPECT_EQ(turn_shift({11.0f, 1.0e9f, true}), 0);
  // The PostScript device writes the exact product in I4 with its own scale.
  EXPECT_EQ(turn_height({11.0f, 8.5f, true}, 36.0f), 306.0);
}

// A raster needs a page: a plot saved before its first PLOPEN has none and
// is drawn on the default landscape page.
TEST(PageModel, RasterPageOfAPlotWithoutOne) {
  const PlPage none = drawable_page({0.0f, 0.0f, false});
  EXPECT_EQ(none.xpage, 11.0f);
  EXPECT_EQ(none.ypage, 8.5f);
  const PlPage portrait = drawable_page({8.5f, 11.0f, false});
  EXPECT_EQ(portrait.xpage, 8.5f);
  EXPECT_EQ(portrait.ypage, 11.0f);
}

// One run algorithm for files and window: the low 16 bits from bit 0,
// starting with a run of ones, the zeros below the lowest one joining the
// gap at the top.  The files write at most 8 runs and none for the solid
// patterns 0 and -1; the window draws sixteen clear bits dotted, as one run.
TEST(PageModel, DashRunsOfFilesAndWindow) {
  struct Case {
    int pattern;
    std::vector<int> runs;  // dash_runs
    int drawn;              // drawn_dash_runs
  } cases[] = {
      {0x00FF, {8, 8}, 2},
      {0x00F0, {4, 12}, 2},
      {0x8001, {1, 14, 1}, 3},
      {0x1C7F, {7, 3, 3, 3}, 4},
      {0xFFFF, {16}, 1},
      {0x5555, std::vector<int>(16, 1), 8},
      {0x10000, {}, 0},        // no bit in the low 16: an empty list
      {-1, {16}, 0},           // solid, though its bits are all ones
      {0, {}, 0},              // solid
      {0x7FFF00FF, {8, 8}, 2}, // only the low 16 bits count
  };
  for (const Case& c : cases) {
    int runs[16] = {};
    const int n = dash_runs(c.pattern, runs);
    EXPECT_EQ(std::vector<int>(runs, runs + n), c.runs) << std::hex << c.pattern;
    int drawn[16] = {};
    EXPECT_EQ(drawn_dash_runs(c.pattern, drawn), c.drawn) << std::hex << c.pattern;
    int nruns = -1, iruns[16] = {};
    BITPAT(c.pattern, nruns, iruns);
    EXPECT_EQ(std::vector<int>(iruns, iruns + nruns), c.runs) << std::hex << c.pattern;
    int wruns[16], wn = -1;
    MSKBITS(c.pattern, wruns, wn);
    const std::vector<int> window = c.runs.empty() ? std::vector<int>{16} : c.runs;
    EXPECT_EQ(std::vector<int>(wruns, wruns + wn), window) << std::hex << c.pattern;
  }
}

// The parts a colour device draws are held to 0 .. 255; the table keeps
// what it was given (a packed value of a part far out of range).
TEST(PageModel, ColourPartsHeldToTheRange) {
  fresh_default_colors();
  PL_COLORI.irgb[3] = -65536;      // red -1, green 0, blue 0
  PL_COLORI.irgb[4] = 0x01FF00FF;  // red 511, green 0, blue 255
  int r = 0, g = 0, b = 0;
  device_rgb(3, r, g, b);
  EXPECT_EQ(r, -1);
  page_rgb(3, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
  device_rgb(4, r, g, b);
  EXPECT_EQ(r, 511);
  page_rgb(4, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 255}));
}

// A segment continues the pending path only from exactly where the last
// one ended; a page begins with nothing pending, so its first segment moves.
TEST(PageModel, PendingPathContinuesOnlyFromItsEnd) {
  PlPendingPath path;
  EXPECT_FALSE(path_continues(path, NoPoint, NoPoint));
  path_extend(path, 82.0f, 82.0f);
  EXPECT_TRUE(path_continues(path, 82.0f, 82.0f));
  EXPECT_FALSE(path_continues(path, std::nextafter(82.0f, 83.0f), 82.0f));
  EXPECT_FALSE(path_full(path.nseg));
  EXPECT_TRUE(path_full(MaxPathSegments));
  path_restart(path);
  EXPECT_FALSE(path_continues(path, 82.0f, 82.0f));
}

}  // namespace
