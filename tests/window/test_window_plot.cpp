// The screen through the public calls: a plot drawn, flushed, erased and
// replayed at a new size, a hand resize reported at the next PLOPEN, a
// pointer mark read, reverse video.  The screen is 1024 x 768, so
// PLOPEN(0.7) gives a 694 x 537 window at 63.058823 pixels per inch.
#include "screen_support.h"
#include "test_support.h"

namespace {

class ScreenPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    enter_scratch_dir("screen_plot");
    setenv("KESTREL_BACKGROUND", "white", 1);
    PLINITIALIZE();
    PLOPEN(0.7f, 0, 1);
    ASSERT_TRUE(PL_XWINL.lwinopen);
    settle();
  }
  void TearDown() override { PLCLOSE(); }
  // A line at y = 1 inch from x = 1 to 5 inches.
  void draw_line() {
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(5.0f, 1.0f, 2);
  }
};

TEST_F(ScreenPlot, LineDrawnFlushedErased) {
  draw_line();
  // Row 537 - trunc(63.058823 * 1) - 1 = 473, columns 63 to 315.
  EXPECT_EQ(surface_pixel(200, 473), 0x000000ul);
  EXPECT_EQ(window_pixel(200, 473), 0xFFFFFFul);
  PLFLUSH();
  EXPECT_EQ(window_pixel(200, 473), 0x000000ul);
  WINERASE();
  EXPECT_EQ(surface_pixel(200, 473), 0xFFFFFFul);
}

// Each plot draws in a window of its own: plot 1's line at y = 1 inch and
// a later plot's at y = 2 inches, each in its window only.  Both windows
// are 694 x 537 at 63.058823 pixels per inch: row 537 - 63 - 1 = 473 for
// 1 inch, 537 - trunc(126.117646) - 1 = 410 for 2 inches; column 200 lies
// within both lines (63 to 315).  Each window's own surface is read: the
// windows lie one over the other on the screen.
TEST_F(ScreenPlot, TwoPlotsDrawInTwoWindows) {
  PlPlot later;
  GwxWindow* later_window = nullptr;
  const std::string said = output_of([&] {
    later(PLOPEN, 0.7f, 0, 1);
    later(PLOTABS, 1.0f, 2.0f, 3);
    later(PLOTABS, 5.0f, 2.0f, 2);
    later(PLFLUSH);
    later([&] { later_window = screen_window(); });
  });
  EXPECT_EQ(said.find("draws on its other devices"), std::string::npos) << said;
  draw_line();
  PLFLUSH();
  ASSERT_NE(later_window, nullptr);
  ASSERT_NE(screen_window(), nullptr);
  EXPECT_NE(later_window, screen_window());
  EXPECT_EQ(surface_pixel(200, 473), 0x000000ul);
  EXPECT_EQ(surface_pixel(200, 410), 0xFFFFFFul);
  later([] {
    EXPECT_TRUE(xwinl().lwinopen);
    EXPECT_EQ(surface_pixel(200, 410), 0x000000ul);
    EXPECT_EQ(surface_pixel(200, 473), 0xFFFFFFul);
  });
  later(PLCLOSE);
}

TEST_F(ScreenPlot, SetSizeReplaysAtNewScale) {
  draw_line();
  SET_WINSIZE(1000, 300);
  // 90.818184 pixels per inch: row 300 - 90 - 1 = 209, columns 90 to 454.
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 90.818184f);
  EXPECT_EQ(surface_pixel(400, 209), 0x000000ul);
  // The re-open erased the new 1000 x 300 area only: the old line, at row
  // 473, lies below it in the screen-sized surface and is kept there.
  EXPECT_EQ(surface_pixel(200, 473), 0x000000ul);
  EXPECT_EQ(window_pixel(400, 209), 0x000000ul);   // and the replay was flushed
}

TEST_F(ScreenPlot, HandResizeReportedAtNextOpen) {
#ifdef _WIN32
  user_resize(1000, 300);
#else
  Display* d = user_display();
  XResizeWindow(d, gwxWindowId(screen_window()), 1000, 300);
  XSync(d, False);
#endif
  settle();
  ::testing::internal::CaptureStdout();
  PLOPEN(0.7f, 0, 1);
  std::fflush(stdout);
  // xwind = 999 / 90.818184 = 11.0, ywind = 299 / 90.818184 = 3.292292, as F6.2.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n X-window size changed to  11.00\" x  3.29\"\n");
  EXPECT_TRUE(PL_XWINL.lresized);
  EXPECT_FLOAT_EQ(PL_PLOTR.ywind, 3.292292f);
  draw_line();
  EXPECT_EQ(surface_pixel(400, 209), 0x000000ul);
  // A further open with nothing changed says nothing.
  ::testing::internal::CaptureStdout();
  PLOPEN(0.7f, 0, 1);
  std::fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// A window wider than the page's 11 : 8.5 takes its scale from the width:
// the next pass fills the width, its bottom on the bottom row, and the top
// of the page runs past the top edge (only ywind = 3.292292 inches show).
// At 1000 x 300 the scale is 999 / 11 = 90.818184 (the larger of that and
// 299 / 8.5 = 35.176472).  A frame 0.05 inch inside the page (a line on
// the page's edge is clipped away): x = 0.05 is column trunc(4.54) = 4,
// x = 10.95 column trunc(994.46) = 994, y = 0.05 row 299 - 4 = 295;
// y = 3.25 is row 299 - trunc(295.159) = 4 and y = 3.5 row 299 - 317 =
// -18, above the window; the frame's top, y = 8.45, is row -468.  A page
// fitted inside would put the frame's top near row 0 instead.
TEST_F(ScreenPlot, AWindowWiderThanThePageTakesItsScaleFromTheWidth) {
#ifdef _WIN32
  user_resize(1000, 300);
#else
  Display* d = user_display();
  XResizeWindow(d, gwxWindowId(screen_window()), 1000, 300);
  XSync(d, False);
#endif
  settle();
  output_of([] { PLOPEN(0.7f, 0, 1); });
  ASSERT_EQ(PL_XWINI.nxwin, 1000);
  ASSERT_EQ(PL_XWINI.nywin, 300);
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 90.818184f);
  EXPECT_FLOAT_EQ(PL_PLOTR.xwind, 11.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.ywind, 3.292292f);
  const float fx[5] = {0.05f, 10.95f, 10.95f, 0.05f, 0.05f}, fy[5] = {0.05f, 0.05f, 8.45f, 8.45f, 0.05f};
  PLOTABS(fx[0], fy[0], 3);
  for (int k = 1; k < 5; ++k) PLOTABS(fx[k], fy[k], 2);
  PLOTABS(2.0f, 3.25f, 3);
  PLOTABS(9.0f, 3.25f, 2);
  PLOTABS(2.0f, 3.5f, 3);
  PLOTABS(9.0f, 3.5f, 2);
  PLFLUSH();
  struct Point {
    int x, y;
    unsigned long colour;
    const char* what;
  } points[] = {
      {500, 295, 0x000000ul, "the frame's bottom, near the bottom row"},
      {500, 296, 0xFFFFFFul, "below the frame's bottom"},
      {4, 150, 0x000000ul, "its left side"},
      {4, 0, 0x000000ul, "the left side runs on past the top"},
      {994, 150, 0x000000ul, "its right side, near the last column"},
      {995, 150, 0xFFFFFFul, "right of the frame"},
      {500, 4, 0x000000ul, "a line below the visible height"},
      {500, 3, 0xFFFFFFul, "above that line"},
      {500, 0, 0xFFFFFFul, "no frame top and no line above the visible height"},
      {500, 150, 0xFFFFFFul, "inside the page"},
  };
  for (const Point& p : points) EXPECT_EQ(window_pixel(p.x, p.y), p.colour) << p.what;
}

TEST_F(ScreenPlot, PointerMarkThroughTheCore) {
  float x = -1.0f, y = -1.0f;
  char key = 0;
  {
    Repeater r([] {
      user_move(346, 269);
      user_key(XK_m);
    });
    GETCURSORXYABS(x, y, key);
  }
  // 346 / 63.058823 and (537 - 269) / 63.058823.
  EXPECT_EQ(key, 'm');
  EXPECT_FLOAT_EQ(x, 346.0f / 63.058823f);
  EXPECT_FLOAT_EQ(y, 268.0f / 63.058823f);
}

TEST_F(ScreenPlot, CloseAndOpenAgain) {
  PLCLOSE();
  EXPECT_FALSE(PL_XWINL.lwinopen);
  EXPECT_EQ(gwxWindowId(screen_window()), 0ul);
  PLOPEN(0.7f, 0, 1);
  EXPECT_TRUE(PL_XWINL.lwinopen);
  draw_line();
  EXPECT_EQ(surface_pixel(200, 473), 0x000000ul);
}

#ifndef _WIN32
// Another X client destroys the window: the next PLOPEN on screen and
// PostScript shows a new one (viewable, where the old id names nothing),
// drawn as any new window is.  (On Windows no other program can destroy
// it; the window tests end its thread instead.)
TEST_F(ScreenPlot, WindowDestroyedElsewhereIsReplacedAtTheNextOpen) {
  Display* d = user_display();
  XDestroyWindow(d, gwxWindowId(screen_window()));
  XSync(d, False);
  settle();
  PLOPEN(0.7f, 0, 3);
  ASSERT_TRUE(PL_XWINL.lwinopen);
  ASSERT_NE(gwxWindowId(screen_window()), 0ul);
  // Looked for among the screen's windows: asking the old id about itself
  // would be an X error.
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  XWindowAttributes a{};
  for (unsigned i = 0; i < n; ++i)
    if (children[i] == gwxWindowId(screen_window())) XGetWindowAttributes(d, children[i], &a);
  if (children) XFree(children);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_EQ(a.width, 694);
  EXPECT_EQ(a.height, 537);
  draw_line();
  PLFLUSH();
  EXPECT_EQ(window_pixel(200, 473), 0x000000ul);
}
#endif

TEST(ScreenPlotReverse, WhiteOnBlack) {
  screen_take_turn();
  enter_scratch_dir("screen_plot_reverse");
  unsetenv("KESTREL_BACKGROUND");
  PLINITIALIZE();
  PLOPEN(0.7f, 0, 1);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
  EXPECT_EQ(surface_pixel(200, 473), 0xFFFFFFul);
  EXPECT_EQ(surface_pixel(200, 400), 0x000000ul);
  NEWCOLOR(3);  // red
  PLOTABS(5.0f, 2.0f, 2);
  EXPECT_EQ(surface_pixel(315, 440), 0xFF0000ul);
  PLCLOSE();
}

}  // namespace
