// Drawing into the off-screen surface: lines, polylines and polygons,
// pens and patterns, erase, flush, arcs and text, checked by reading the
// pixels back.  The window is black on white.
#include <string>
#include <vector>

#include "screen_support.h"

namespace {

constexpr unsigned long White = 0xFFFFFF, Black = 0x000000;

class ScreenDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    open_test_window();
    ASSERT_TRUE(PL_XWINL.lwinopen);
    settle();
  }
  void TearDown() override { GW_CLOSE(); }

  // Black pixels in a row segment [x0, x1].
  int count_row(int y, int x0, int x1) {
    auto p = gwxReadPixels(screen_window(), false, x0, y, x1 - x0 + 1, 1);
    int n = 0;
    for (unsigned long v : p) n += v == Black;
    return n;
  }
  // Black pixels in a column segment [y0, y1].
  int count_column(int x, int y0, int y1) {
    auto p = gwxReadPixels(screen_window(), false, x, y0, 1, y1 - y0 + 1);
    int n = 0;
    for (unsigned long v : p) n += v == Black;
    return n;
  }
  void hline(int y) { GWXLINE(screen_window(), 10, y, 209, y); }
  void square(int x0, int y0, int size) {
    int xs[4] = {x0, x0 + size, x0 + size, x0}, ys[4] = {y0, y0, y0 + size, y0 + size};
    GWXPOLY(screen_window(), xs, ys, 4);
  }
};


// A line covers both its ends on X11.  Windows draws a line up to its end,
// leaving the end pixel itself out.
#ifdef _WIN32
constexpr int EndPixel = 0;
#else
constexpr int EndPixel = 1;
#endif

TEST_F(ScreenDraw, LineEndsInclusive) {
  GWXLINE(screen_window(), 10, 20, 30, 20);
  EXPECT_EQ(count_row(20, 0, 50), 20 + EndPixel);
  EXPECT_EQ(count_row(19, 0, 50) + count_row(21, 0, 50), 0);
}

TEST_F(ScreenDraw, PatternsAndWidths) {
  struct Case {
    int width, pattern;
    bool solid;   // every pixel along the line
    int rows;     // rows the line covers
    unsigned long colour;
  } cases[] = {
      {0, -1, true, 1, Black},      {2, -1, true, 2, Black},     {0, 0x00FF, false, 1, Black},
      {0, 0xFFFF, false, 1, Black}, {0, 0x10000, false, 1, Black}, {2, 0xF0F0, false, 1, Black},
  };
  for (const Case& c : cases) {
    GWXCLEAR(screen_window());
    GWXPEN(screen_window(), c.width);
    GWXDASH(screen_window(), c.pattern);
    hline(100);
    // Inside the ends, which a wide pen rounds off.
    int on = count_row(100, 11, 208) + count_row(101, 11, 208) + count_row(99, 11, 208);
    if (c.solid)
      EXPECT_EQ(on, 198 * c.rows) << c.width << " " << c.pattern;
    else
      EXPECT_TRUE(on > 50 && on < 150) << c.width << " " << c.pattern << " on " << on;
    int w, p, n;
    gwxPenState(screen_window(), w, p, n);
    EXPECT_EQ(p, c.pattern);
    EXPECT_EQ(n != 0, !c.solid);
  }
  // Back to solid: the width set before the pattern is in force again.
  GWXCLEAR(screen_window());
  GWXDASH(screen_window(), -1);
  hline(100);
  EXPECT_EQ(count_row(100, 11, 208) + count_row(99, 11, 208) + count_row(101, 11, 208), 396);
}

TEST_F(ScreenDraw, PatternZeroDrawsBackground) {
  square(10, 90, 200);
  EXPECT_EQ(count_row(100, 10, 209), 200);
  GWXDASH(screen_window(), 0);
  hline(100);
  EXPECT_EQ(count_row(100, 10, 209), 1 - EndPixel);  // the end pixel (209) is not erased on Windows
  EXPECT_EQ(count_row(101, 10, 209), 200);
}

TEST_F(ScreenDraw, RunsOfPatterns) {
  struct Case {
    int pattern, n;
    std::vector<int> runs;
  } cases[] = {
      {0x00FF, 2, {8, 8}},
      {0xF0F0, 4, {4, 4, 4, 4}},
      {0xFFFF, 1, {16}},
      {0x10000, 1, {16}},  // low 16 bits clear: still not solid
      {0x8001, 3, {1, 14, 1}},
      {0x0006, 2, {2, 14}},  // bit 0 joins the clear run after bits 3 to 15
  };
  for (const Case& c : cases) {
    int runs[16], n = -1;
    MSKBITS(c.pattern, runs, n);
    EXPECT_EQ(n, c.n) << std::hex << c.pattern;
    int total = 0;
    for (int i = 0; i < n; ++i) total += runs[i];
    EXPECT_EQ(total, 16) << std::hex << c.pattern;
    if (c.pattern & 0xFFFF) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(runs[i], c.runs[static_cast<size_t>(i)]) << std::hex << c.pattern;
    }
  }
}

TEST_F(ScreenDraw, PolygonClosedAndOutlined) {
  // With the pen in the background colour the outline shows white around
  // a black inside, the closing side (x = 10) included.
  GWXDASH(screen_window(), 0);
  square(10, 10, 100);
  EXPECT_EQ(surface_pixel(60, 60), Black);
  EXPECT_EQ(surface_pixel(10, 60), White);
  EXPECT_EQ(surface_pixel(110, 60), White);
  EXPECT_EQ(surface_pixel(11, 60), Black);
  // Already closed: the same picture.
  GWXCLEAR(screen_window());
  int xs[5] = {10, 110, 110, 10, 10}, ys[5] = {10, 10, 110, 110, 10};
  GWXPOLY(screen_window(), xs, ys, 5);
  EXPECT_EQ(surface_pixel(60, 60), Black);
  EXPECT_EQ(surface_pixel(10, 60), White);
}

TEST_F(ScreenDraw, PolygonEvenOdd) {
  // A five-pointed star drawn in one sweep: its centre is crossed twice
  // and stays empty; its points are filled.
  int xs[5] = {200, 259, 105, 295, 141}, ys[5] = {100, 281, 169, 169, 281};
  GWXPOLY(screen_window(), xs, ys, 5);
  EXPECT_EQ(surface_pixel(200, 200), White);
  EXPECT_EQ(surface_pixel(200, 130), Black);
  EXPECT_EQ(surface_pixel(130, 175), Black);
}

TEST_F(ScreenDraw, PointLimits) {
  static int xs[1001], ys[1001];
  for (int i = 0; i < 1001; ++i) {
    xs[i] = 10 + i % 200;
    ys[i] = 300 + (i / 200) * 2;
  }
  const std::string linez = "Kestrel.gwxlinez: Too many points in polyline\n";
  const std::string poly = "Kestrel.gwxpoly: Too many points in polyline\n";
  EXPECT_EQ(streams_of([] { GWXLINEZ(screen_window(), xs, ys, 1000); }), std::make_pair(std::string(), std::string()));
  EXPECT_GT(count_row(300, 10, 209), 0);
  GWXCLEAR(screen_window());
  EXPECT_EQ(streams_of([] { GWXLINEZ(screen_window(), xs, ys, 1001); }), std::make_pair(linez, linez));
  EXPECT_EQ(count_row(300, 10, 209), 0);
  EXPECT_EQ(streams_of([] { GWXPOLY(screen_window(), xs, ys, 999); }), std::make_pair(std::string(), std::string()));
  EXPECT_GT(count_row(300, 10, 209), 0);
  GWXCLEAR(screen_window());
  EXPECT_EQ(streams_of([] { GWXPOLY(screen_window(), xs, ys, 1000); }), std::make_pair(poly, poly));
  EXPECT_EQ(count_row(300, 10, 209), 0);
}

TEST_F(ScreenDraw, ClearCoversRecordedArea) {
  // Lines inside and outside the recorded 694 x 537 drawing area.
  GWXLINE(screen_window(), 0, 0, 800, 0);
  GWXLINE(screen_window(), 0, 536, 800, 536);
  GWXLINE(screen_window(), 0, 600, 800, 600);
  GWXCLEAR(screen_window());
  EXPECT_EQ(count_row(0, 0, 693), 0);
  EXPECT_EQ(count_row(536, 0, 693), 0);
  // The erase reaches a frame's width (twice the side frame) past the area:
  // 0 on X11, where the window is its drawing area.
  int frame = 0;
#ifdef _WIN32
  RECT r;
  POINT p{0, 0};
  GetWindowRect(plot_window(), &r);
  ClientToScreen(plot_window(), &p);
  frame = 2 * (p.x - r.left);
#endif
  EXPECT_EQ(count_row(0, 694, 800), 106 + EndPixel - frame);
  EXPECT_EQ(count_row(600, 0, 800), 800 + EndPixel);
}

TEST_F(ScreenDraw, FlushMakesDrawingVisible) {
  GWXFLUSH(screen_window());
  GWXLINE(screen_window(), 20, 40, 120, 40);
  // The buffer switches change nothing, in any order.
  GWXDRAWTOBUFFER(screen_window());
  GWXDISPLAYBUFFER(screen_window());
  GWXDRAWTOWINDOW(screen_window());
  GWXDISPLAYBUFFER(screen_window());
  EXPECT_EQ(surface_pixel(50, 40), Black);
  EXPECT_EQ(window_pixel(50, 40), White);
  GWXFLUSH(screen_window());
  EXPECT_EQ(window_pixel(50, 40), Black);
  EXPECT_EQ(window_pixel(50, 41), White);
}

TEST_F(ScreenDraw, DriverSwitchesAndFlush) {
  GW_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  GW_DRAWTOBUFFER();
  GW_SHOWBUFFER();
  GW_DRAWTOSCREEN();
  EXPECT_EQ(window_pixel(80, 473), White);
  GW_ENDPLOT();
  EXPECT_EQ(window_pixel(80, 473), Black);
  GW_CLEAR();
  EXPECT_EQ(surface_pixel(80, 473), White);
  GW_FLUSH();
  EXPECT_EQ(window_pixel(80, 473), White);
}

TEST_F(ScreenDraw, ArcOutline) {
  GWXARC(screen_window(), 300, 300, 50, 30, 0, 0);
  EXPECT_EQ(surface_pixel(350, 300), Black);
  // At t = 90 degrees sin(90 * 0.017453292) is just below 1, so
  // 300 + 30 * 0.99999999... truncates to 329.
  EXPECT_EQ(surface_pixel(300, 329), Black);
  EXPECT_EQ(surface_pixel(250, 300), Black);
  EXPECT_EQ(surface_pixel(300, 300), White);
  EXPECT_EQ(count_row(300, 251, 349), 0);
}

TEST_F(ScreenDraw, StringDrawsText) {
  GWXSTRING(screen_window(), 100, 200, "Kestrel", 7);
  auto p = gwxReadPixels(screen_window(), false, 100, 185, 80, 20);
  int n = 0;
  for (unsigned long v : p) n += v == Black;
  EXPECT_GT(n, 20);
  EXPECT_EQ(count_row(201 + 5, 100, 180), 0);  // below the baseline and descenders
}

TEST_F(ScreenDraw, ColoursOfPenFillAndErase) {
  int red = 0, blue = 0;
  GWXALLOCRGBCOLOR(screen_window(), 255, 0, 0, red);
  GWXALLOCRGBCOLOR(screen_window(), 0, 0, 255, blue);
  GWXSETCOLOR(screen_window(), red);
  hline(100);
  EXPECT_EQ(surface_pixel(50, 100), 0xFF0000ul);
  square(10, 200, 50);
  EXPECT_EQ(surface_pixel(30, 220), 0xFF0000ul);
  GWXSETBGCOLOR(screen_window(), blue);
  // The next pattern-0 pen and the next erase use the new background.
  GWXDASH(screen_window(), 0);
  GWXLINE(screen_window(), 10, 300, 100, 300);
  EXPECT_EQ(surface_pixel(50, 300), 0x0000FFul);
  GWXCLEAR(screen_window());
  EXPECT_EQ(surface_pixel(50, 100), 0x0000FFul);
  EXPECT_EQ(surface_pixel(5, 5), 0x0000FFul);
}

// Runs of connected segments handed to the window in one call draw the
// pixels of the same segments drawn one call each, in every pen: a walk of
// short steps (still ones among them) that leaves the window and the
// surface and comes back, runs longer than the window layer's array of
// points, a closed loop, a dot of repeated points, a lone segment.
TEST_F(ScreenDraw, RunsDrawTheSamePixelsAsTheirSegments) {
  std::vector<int> x, y, runs;
  auto run = [&](std::vector<std::pair<int, int>> points) {
    for (auto [px, py] : points) {
      x.push_back(px);
      y.push_back(py);
    }
    runs.push_back(static_cast<int>(points.size()));
  };
  unsigned s = 12345;
  auto next = [&s](int n) {
    s = s * 1103515245u + 12345u;
    return static_cast<int>((s >> 16) % static_cast<unsigned>(n));
  };
  for (int length : {20000, 16384, 16385, 3}) {
    std::vector<std::pair<int, int>> walk;
    int px = 300, py = 250;
    for (int i = 0; i < length; ++i) {
      if (next(400) == 0) {  // now and then far outside, and back
        walk.push_back({next(2) ? -2000 : 40000, next(900) - 100});
      } else {
        px = std::clamp(px + next(7) - 3, -40, 760);
        py = std::clamp(py + next(7) - 3, -40, 600);
      }
      walk.push_back({px, py});
    }
    run(walk);
  }
  run({{100, 100}, {140, 100}, {140, 130}, {100, 130}, {100, 100}});
  run({{200, 50}, {200, 50}, {200, 50}});
  run({{20, 500}, {60, 470}});
  run({{400, 20}, {400, 20}});

  const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
  for (int width : {0, 1, 2})
    for (int pattern : {-1, 0x00FF}) {
      GWXPEN(screen_window(), width);
      GWXDASH(screen_window(), pattern);
      GWXCLEAR(screen_window());
      GWXLINES(screen_window(), x.data(), y.data(), runs.data(), static_cast<int>(runs.size()));
      const std::vector<unsigned long> together = gwxReadPixels(screen_window(), false, 0, 0, w, h);
      GWXCLEAR(screen_window());
      std::size_t at = 0;
      for (int n : runs) {
        for (std::size_t i = at + 1; i < at + static_cast<std::size_t>(n); ++i)
          GWXLINE(screen_window(), x[i - 1], y[i - 1], x[i], y[i]);
        at += static_cast<std::size_t>(n);
      }
      const std::vector<unsigned long> apart = gwxReadPixels(screen_window(), false, 0, 0, w, h);
      ASSERT_EQ(together.size(), apart.size());
      std::size_t differ = 0, inked = 0;
      for (std::size_t i = 0; i < apart.size(); ++i) {
        differ += together[i] != apart[i];
        inked += apart[i] == Black;
      }
      EXPECT_GT(inked, 10000u) << width << " " << pattern;
      EXPECT_EQ(differ, 0u) << width << " " << pattern;
      // The dot and the lone segment of two equal points are drawn.
      if (pattern == -1) {
        EXPECT_EQ(surface_pixel(200, 50), Black) << width;
        EXPECT_EQ(surface_pixel(400, 20), Black) << width;
      }
    }
}

}  // namespace
