// The screen driver: page set-up, window size and scale, re-open, resize,
// the device transform to pixels, polylines, pens, colours and names.
// The X server of the tests has a 1024 x 768 screen.
#include <algorithm>
#include <cmath>

#include "screen_support.h"
#include "test_support.h"

namespace {

class ScreenDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    fresh_screen_state();
    set_color_table({0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  }
  void TearDown() override { GW_CLOSE(); }
  void open(float scrnfrac) {
    GW_SETUP(scrnfrac);
    GW_INIT();
  }
};

// The window the driver fitted: its pixels, pixels per inch and the page
// area it shows in inches.
void expect_window(int nx, int ny, float pixscale, float xwind, float ywind) {
  EXPECT_EQ(PL_XWINI.nxwin, nx);
  EXPECT_EQ(PL_XWINI.nywin, ny);
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, pixscale);
  EXPECT_FLOAT_EQ(PL_PLOTR.xwind, xwind);
  EXPECT_FLOAT_EQ(PL_PLOTR.ywind, ywind);
}

TEST(ScreenSetup, FractionAndOrientation) {
  struct Case {
    float arg, frac, xpage, ypage;
    int landscape;
  } cases[] = {
      {0.0f, 0.67f, 11.0f, 8.5f, 1},   {-0.5f, 0.5f, 8.5f, 11.0f, 0}, {3.0f, 1.0f, 11.0f, 8.5f, 1},
      {0.7f, 0.7f, 11.0f, 8.5f, 1},    {-2.0f, 1.0f, 8.5f, 11.0f, 0},
  };
  for (const Case& c : cases) {
    PL_XWINI.ixwin = PL_XWINI.iywin = PL_XWINI.ixoff = PL_XWINI.iyoff = 7;
    GW_SETUP(c.arg);
    EXPECT_FLOAT_EQ(PL_XWINR.scrnfrac, c.frac) << c.arg;
    EXPECT_EQ(PL_PLOTR.xpage, c.xpage) << c.arg;
    EXPECT_EQ(PL_PLOTR.ypage, c.ypage) << c.arg;
    EXPECT_EQ(PL_PLOTR.xwind, c.xpage) << c.arg;
    EXPECT_EQ(PL_PLOTR.ywind, c.ypage) << c.arg;
    EXPECT_EQ(PL_PLOTI.landscape, c.landscape) << c.arg;
    EXPECT_EQ(PL_XWINI.ixwin + PL_XWINI.iywin + PL_XWINI.ixoff + PL_XWINI.iyoff, 0);
  }
}

TEST(ScreenSetup, ClosedWindowRoutinesDoNothing) {
  fresh_screen_state();
  int nx = 5, ny = 6;
  float scale = 7.0f;
  GW_GETSIZE(nx, ny, scale);
  EXPECT_EQ(nx, 5);
  EXPECT_EQ(ny, 6);
  EXPECT_EQ(scale, 7.0f);
  float x = 1.5f, y = 2.5f;
  int key = 42;
  GW_CURS(x, y, key);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(key, 42);
  int pix = 9;
  GW_ALLOCRGBCOLOR(1, 2, 3, pix);
  EXPECT_EQ(pix, -1);
  // None of these may reach the window layer or write anything.
  EXPECT_EQ(output_of([] {
              GW_CLOSE();
              GW_FLUSH();
              GW_ENDPLOT();
              GW_CLEAR();
              GW_DRAWTOSCREEN();
              GW_DRAWTOBUFFER();
              GW_SHOWBUFFER();
              GW_LINE(0.0f, 0.0f, 1.0f, 1.0f);
              GW_PEN(3);
              GW_LINEPATTERN(0xFF);
              GW_COLOR(99);
              GW_BGCOLOR(99);
              GW_NEWCMAP();
              GW_SETSIZE(100, 100);
            }),
            "");
  EXPECT_FALSE(PL_XWINL.lwinopen);
}

TEST_F(ScreenDriver, FirstOpenLandscape) {
  open(0.7f);
  // 716 x 537 from the fraction; 716 * 0.7727273 is not below 537, so the
  // width becomes trunc(537 / 0.7727273) = 694.
  EXPECT_TRUE(PL_XWINL.lwinopen);
  EXPECT_EQ(PL_XWINI.nxscr, 1024);
  EXPECT_EQ(PL_XWINI.nyscr, 768);
  EXPECT_EQ(PL_XWINI.ndepth, 8);
  EXPECT_TRUE(PL_XWINL.lcolor);
  expect_window(694, 537, 63.058823f, 10.989739f, 8.5f);
  EXPECT_EQ(PL_XWINI.ixcur, 347);
  EXPECT_EQ(PL_XWINI.iycur, 268);
  int nx = 0, ny = 0;
  float scale = 0.0f;
  GW_GETSIZE(nx, ny, scale);
  EXPECT_EQ(nx, 694);
  EXPECT_EQ(ny, 537);
  EXPECT_EQ(scale, PL_XWINR.pixscale);
  int x, y, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 694);
  EXPECT_EQ(h, 537);
}

TEST_F(ScreenDriver, FirstOpenPortrait) {
  open(-0.7f);
  // 716 x 537 again; 716 * 1.2941177 is not below 537, width trunc(537 / 1.2941177) = 414.
  expect_window(414, 537, 48.727272f, 8.475746f, 11.0f);
}

TEST_F(ScreenDriver, UnsetFractionUsesStoredSize) {
  PL_XWINR.scrnfrac = 0.0f;
  PL_PLOTR.xpage = 11.0f;
  PL_PLOTR.ypage = 8.5f;
  PL_XWINI.nxwin = 2000;  // limited to the screen
  PL_XWINI.nywin = 300;
  GW_INIT();
  EXPECT_EQ(PL_XWINI.nxwin, 1024);
  EXPECT_EQ(PL_XWINI.nywin, 300);
}

TEST_F(ScreenDriver, OnePixelWindowHasNoNaNExtent) {
  PL_XWINR.scrnfrac = 0.0f;
  PL_PLOTR.xpage = 11.0f;
  PL_PLOTR.ypage = 8.5f;
  GW_INIT();  // the stored 1 x 1 of library initialisation
  EXPECT_EQ(PL_XWINI.nxwin, 1);
  EXPECT_EQ(PL_XWINR.pixscale, 0.0f);
  EXPECT_EQ(PL_PLOTR.xwind, 0.0f);
  EXPECT_EQ(PL_PLOTR.ywind, 0.0f);
}

TEST_F(ScreenDriver, PendingResizeToNewFraction) {
  open(0.7f);
  // The size from the fraction, with the stored size of a 1280 x 1024 screen:
  // 857 x 686; 857 * 0.7727273 = 662.2 is below 686, so h = 662.
  PL_XWINI.nxscr = 1280;
  PL_XWINI.nyscr = 1024;
  GW_SETUP(0.67f);
  PL_XWINL.lnewsize = true;
  GW_INIT();
  EXPECT_EQ(PL_XWINI.nxwin, 857);
  EXPECT_EQ(PL_XWINI.nywin, 662);
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 77.818184f);
  EXPECT_TRUE(PL_XWINL.lresized);
  EXPECT_FALSE(PL_XWINL.lnewsize);
  int x, y, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 857);
  EXPECT_EQ(h, 662);
}

TEST_F(ScreenDriver, ReopenUntouchedClearsAndKeepsScale) {
  open(0.7f);
  GW_LINE(1.0f, 1.0f, 5.0f, 1.0f);
  int row = 537 - 63 - 1;  // trunc(63.058823 * 1.0) = 63
  EXPECT_EQ(surface_pixel(100, row), 0x000000ul);
  float scale = PL_XWINR.pixscale;
  GW_INIT();
  EXPECT_FALSE(PL_XWINL.lresized);
  EXPECT_EQ(PL_XWINR.pixscale, scale);
  EXPECT_EQ(surface_pixel(100, row), 0xFFFFFFul);
}

TEST_F(ScreenDriver, HandResizePickedUpAtNextOpen) {
  open(0.7f);
  settle();
  int type = 0, x = 0, y = 0, state = 0;
  while (GWXNUMEVENTS(screen_window())) GWXEVENT(screen_window(), type, x, y, state);
#ifdef _WIN32
  user_resize(1000, 300);
#else
  Display* d = user_display();
  XResizeWindow(d, gwxWindowId(screen_window()), 1000, 300);
  XSync(d, False);
#endif
  // The size change is announced by an expose event with the new size.
  ASSERT_TRUE(wait_for_events());
  ASSERT_EQ(GWXGETEVENT(screen_window(), 12, x, y, state), 0);
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 300);
  // Nothing changes until the next open.
  EXPECT_EQ(PL_XWINI.nxwin, 694);
  GW_INIT();
  EXPECT_TRUE(PL_XWINL.lresized);
  expect_window(1000, 300, 90.818184f, 11.0f, 3.292292f);
}

TEST_F(ScreenDriver, SetSizeTooSmallOnlyWrites) {
  open(0.7f);
  std::string out = output_of([] { GW_SETSIZE(10, 500); });
  // Free format: a blank, the text, two integers in 12 columns each.
  EXPECT_EQ(out, " No Resize: Window size too small:           10         500\n");
  EXPECT_EQ(PL_XWINI.nxwin, 694);
  EXPECT_EQ(PL_XWINI.nywin, 537);
}

// The scale is the larger of (nx - 1) / 11 and (ny - 1) / 8.5, the extent
// (nx - 1) and (ny - 1) over it, the cursor the area's integer middle.
TEST_F(ScreenDriver, SetSizeResizesAndRescales) {
  open(0.7f);
  struct Case {
    int nx, ny;
    float pixscale, xwind, ywind;
    int ixcur, iycur;
  } cases[] = {
      // 499 / 11 = 45.363636 < 399 / 8.5 = 46.941177: the height decides,
      // and 499 / 46.941177 = 10.630325 inches of the width show.
      {500, 400, 46.941177f, 10.630325f, 8.5f, 250, 200},
      // 10 / 11 = 0.90909094 > 4 / 8.5 = 0.47058824; 4 / 0.90909094 = 4.4.
      {11, 5, 0.90909094f, 11.0f, 4.4f, 5, 2},
      // 999 / 11 = 90.818184 > 299 / 8.5 = 35.176472; 299 / 90.818184 = 3.292292.
      {1000, 300, 90.818184f, 11.0f, 3.292292f, 500, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nx << " x " << c.ny);
#ifdef _WIN32
    // Windows keeps a window at least as wide as its caption's buttons: the
    // 11 x 5 area is refused, and the driver keeps the size it had (the
    // 500 x 400 of the case before) whatever the system made of the window.
    if (c.nx == 11) {
      EXPECT_EQ(output_of([&c] { GW_SETSIZE(c.nx, c.ny); }), " Window resize fails, using old window size\n");
      int x, y, w = 0, h = 0;
      GWXSTATUS(screen_window(), x, y, w, h);
      EXPECT_GT(w, c.nx);
      EXPECT_EQ(PL_XWINI.nxwin, 500);
      EXPECT_EQ(PL_XWINI.nywin, 400);
      continue;
    }
#endif
    GW_SETSIZE(c.nx, c.ny);
    expect_window(c.nx, c.ny, c.pixscale, c.xwind, c.ywind);
    EXPECT_EQ(PL_XWINI.ixcur, c.ixcur);
    EXPECT_EQ(PL_XWINI.iycur, c.iycur);
  }
}

TEST_F(ScreenDriver, RefusedResizeKeepsOldSize) {
  open(0.7f);
  std::string out = output_of([] { GW_SETSIZE(500, 0); });
  EXPECT_EQ(out, " Window resize fails, using old window size\n");
  EXPECT_EQ(PL_XWINI.nxwin, 694);
  EXPECT_EQ(PL_XWINI.nywin, 537);
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 63.058823f);
  out = output_of([] { GW_SETSIZE(40000, 300); });
  EXPECT_EQ(out, " Window resize fails, using old window size\n");
  EXPECT_EQ(PL_XWINI.nxwin, 694);
}

TEST_F(ScreenDriver, CloseAndReopenMakesNewWindow) {
  open(0.7f);
  mark_window();
  ASSERT_TRUE(window_marked());
  GW_CLOSE();
  EXPECT_FALSE(PL_XWINL.lwinopen);
  EXPECT_EQ(gwxWindowId(screen_window()), 0ul);
  GW_CLOSE();  // a second close does nothing
  GW_INIT();
  EXPECT_TRUE(PL_XWINL.lwinopen);
  EXPECT_NE(gwxWindowId(screen_window()), 0ul);
  EXPECT_FALSE(window_marked());
  EXPECT_EQ(PL_XWINI.nxwin, 694);
}

// Pixel (trunc(s x), 537 - trunc(s y) - 1) on the 694 x 537 area, with s
// = 536 / 8.5 in single precision, 63.05882263..., a little below the
// quotient: the products with 8.5 and 4.25 are 535.9999924 and 267.9999962,
// which truncate to rows 537 - 535 - 1 = 1 and 537 - 267 - 1 = 269; 11 and
// 5.5 give 693.647 and 346.824, columns 693 and 346.
TEST_F(ScreenDriver, DeviceTransformExamples) {
  open(0.7f);
  struct Case {
    float x, y;
    int px, py;
  } cases[] = {
      {0.0f, 0.0f, 0, 536}, {11.0f, 8.5f, 693, 1}, {5.5f, 4.25f, 346, 269}};
  for (const Case& c : cases) {
    GW_CLEAR();
    // A short horizontal line starting at the point; its end lies on the next
    // pixel (1/63.058823 inch would truncate back to the point itself, and a
    // line that ends where it starts draws no pixel on Windows).
    GW_LINE(c.x, c.y, c.x + 1.5f / 63.058823f, c.y);
    EXPECT_EQ(surface_pixel(c.px, c.py), 0x000000ul) << c.x << "," << c.y;
    EXPECT_EQ(surface_pixel(c.px, c.py - 1), 0xFFFFFFul) << c.x << "," << c.y;
    EXPECT_EQ(surface_pixel(c.px, c.py + 1), 0xFFFFFFul) << c.x << "," << c.y;
    if (c.px > 0) {
      EXPECT_EQ(surface_pixel(c.px - 1, c.py), 0xFFFFFFul) << c.x << "," << c.y;
    }
  }
}

// The lines of a walk reach the window in runs of connected segments,
// many at a time: a serpentine of 4,824 points, more than the driver holds
// at once, is drawn whole.  Rows 20, 22, ..., 66, each 200 steps of three
// pixels between columns 10 and 610, in turn rightward and leftward,
// joined by a step of two rows at the end of each.  A point (px, row) is
// given in inches at the pixel's middle, (px + 0.5) / s across and
// (536 - row + 0.5) / s up (s = 536 / 8.5 = 63.058823), which truncates
// back to it.  Every pixel of a row but its two ends (GDI leaves out a
// line's last pixel) is black, so a lost step shows as two white pixels,
// and the rows between stay white away from the steps.
TEST_F(ScreenDriver, LongWalkReachesTheWindowWhole) {
  open(0.7f);
  GW_CLEAR();
  constexpr int Rows = 24;
  const float s = PL_XWINR.pixscale;
  auto at = [s](int px, int row, float& x, float& y) {
    x = (static_cast<float>(px) + 0.5f) / s;
    y = (static_cast<float>(536 - row) + 0.5f) / s;
  };
  float x0 = 0.0f, y0 = 0.0f;
  at(10, 20, x0, y0);
  int points = 1;
  auto to = [&](int px, int row) {
    float x1, y1;
    at(px, row, x1, y1);
    GW_LINE(x0, y0, x1, y1);
    x0 = x1;
    y0 = y1;
    ++points;
  };
  for (int k = 0; k < Rows; ++k) {
    const int row = 20 + 2 * k;
    for (int i = 1; i <= 200; ++i) to(k % 2 == 0 ? 10 + 3 * i : 610 - 3 * i, row);
    if (k < Rows - 1) to(k % 2 == 0 ? 610 : 10, row + 2);
  }
  ASSERT_EQ(points, 4824);
  for (int k = 0; k < Rows; ++k) {
    const int row = 20 + 2 * k;
    auto drawn = gwxReadPixels(screen_window(), false, 11, row, 599, 1);
    auto between = gwxReadPixels(screen_window(), false, 12, row + 1, 597, 1);
    ASSERT_EQ(drawn.size(), 599u);
    ASSERT_EQ(between.size(), 597u);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 0x000000ul), 599) << "row " << row;
    EXPECT_EQ(std::count(between.begin(), between.end(), 0xFFFFFFul), 597) << "below row " << row;
  }
}

TEST_F(ScreenDriver, NanAndHugeCoordinatesAreHarmless) {
  open(0.7f);
  float nan = std::nanf("");
  GW_LINE(nan, nan, 1e30f, -1e30f);
  float xs[3] = {nan, 1e38f, -1e38f}, ys[3] = {0.0f, nan, 1e38f};
  GW_POLYLINE(xs, ys, 3, 1);
  GW_FLUSH();
  EXPECT_TRUE(PL_XWINL.lwinopen);
}

TEST_F(ScreenDriver, PolylineLimitsAndFill) {
  open(0.7f);
  static float xs[502], ys[502];
  for (int i = 0; i < 502; ++i) {
    xs[i] = 1.0f + 0.01f * static_cast<float>(i);
    ys[i] = 1.0f;
  }
  EXPECT_EQ(output_of([] { GW_POLYLINE(xs, ys, 501, 0); }), "");
  EXPECT_EQ(surface_pixel(63 + 100, 537 - 63 - 1), 0x000000ul);
  std::string message = " gw_polyline: array overflow.  Increase MaxPolyline.\n";
  GW_CLEAR();
  EXPECT_EQ(output_of([] { GW_POLYLINE(xs, ys, 502, 0); }), message);
  EXPECT_EQ(surface_pixel(63 + 100, 537 - 63 - 1), 0xFFFFFFul);
  // The size test comes before the window test.
  GW_CLOSE();
  EXPECT_EQ(output_of([] { GW_POLYLINE(xs, ys, 502, 0); }), message);
  GW_INIT();
  // One point draws nothing.
  GW_POLYLINE(xs, ys, 1, 1);
  EXPECT_EQ(surface_pixel(63, 537 - 63 - 1), 0xFFFFFFul);
  // A negative ifill fills: a square from (1,1) to (2,2) inches.
  float sx[4] = {1.0f, 2.0f, 2.0f, 1.0f}, sy[4] = {1.0f, 1.0f, 2.0f, 2.0f};
  GW_POLYLINE(sx, sy, 4, -1);
  EXPECT_EQ(surface_pixel(95, 537 - 95), 0x000000ul);
  GW_CLEAR();
  GW_POLYLINE(sx, sy, 4, 0);  // open: outline only
  EXPECT_EQ(surface_pixel(95, 537 - 95), 0xFFFFFFul);
  EXPECT_EQ(surface_pixel(63, 537 - 95), 0xFFFFFFul);  // the closing side is not drawn
  EXPECT_EQ(surface_pixel(126, 537 - 95), 0x000000ul);
}

TEST_F(ScreenDriver, PenWidths) {
  open(0.7f);
  struct Case {
    int ipen, width;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {9, 2}, {-4, 0}};
  for (const Case& c : cases) {
    GW_PEN(c.ipen);
    int w, p, n;
    gwxPenState(screen_window(), w, p, n);
    EXPECT_EQ(w, c.width) << c.ipen;
  }
}

TEST_F(ScreenDriver, ColorsSelectedAndCached) {
  open(0.7f);
  GW_COLOR(3);
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFF0000);
  EXPECT_EQ(fill, 0xFF0000);
  int handle = PL_XWINI.icolpix[3];
  EXPECT_GE(handle, 1);
  GW_COLOR(4);
  GW_COLOR(3);
  EXPECT_EQ(PL_XWINI.icolpix[3], handle);
  EXPECT_EQ(gwxColorCount(screen_window()), 2);
  GW_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  EXPECT_EQ(surface_pixel(80, 537 - 63 - 1), 0xFF0000ul);
  // Background: the next erase uses it.
  GW_BGCOLOR(5);
  GW_CLEAR();
  EXPECT_EQ(surface_pixel(80, 537 - 63 - 1), 0x0000FFul);
  // Two table entries of the same value share one handle.
  set_color_table({0xFFFFFF, 0x000000, 0x123456, 0x123456});
  GW_COLOR(3);
  GW_COLOR(4);
  EXPECT_EQ(PL_XWINI.icolpix[3], PL_XWINI.icolpix[4]);
}

TEST_F(ScreenDriver, ColorOutOfBounds) {
  open(0.7f);
  GW_COLOR(3);
  EXPECT_EQ(output_of([] { GW_COLOR(0); }),
            " *** gw_color - color index out of bounds            0\n");
  EXPECT_EQ(output_of([] { GW_COLOR(6); }),
            " *** gw_color - color index out of bounds            6\n");
  EXPECT_EQ(output_of([] { GW_BGCOLOR(-1); }),
            " *** gw_bgcolor - color index out of bounds           -1\n");
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFF0000);  // unchanged
}

TEST_F(ScreenDriver, ColorsIgnoredWithoutColor) {
  open(0.7f);
  PL_XWINL.lcolor = false;
  GW_COLOR(3);
  int pix = 0;
  GW_ALLOCRGBCOLOR(1, 2, 3, pix);
  EXPECT_EQ(pix, -1);
  EXPECT_EQ(PL_XWINI.icolpix[3], -1);
}

TEST_F(ScreenDriver, NewColorMapReleasesHandles) {
  open(0.7f);
  GW_COLOR(3);
  GW_COLOR(4);
  GW_COLOR(5);
  EXPECT_EQ(gwxColorCount(screen_window()), 3);
  // Handles 1, 2, 3 freed in order: the first goes, the rest shift down.
  GW_NEWCMAP();
  EXPECT_EQ(gwxColorCount(screen_window()), 0);
  EXPECT_EQ(PL_XWINI.icolpix[3], 1);  // the cache is the colour table's to reset
}

TEST_F(ScreenDriver, NewColorMapReleasesSharedHandleOnce) {
  open(0.7f);
  set_color_table({0xFFFFFF, 0x000000, 0x123456, 0x123456, 0x654321});
  GW_COLOR(3);
  GW_COLOR(4);
  GW_COLOR(5);
  EXPECT_EQ(gwxColorCount(screen_window()), 2);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(output_of([] { GW_NEWCMAP(); }), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gwxColorCount(screen_window()), 0);
}

// An entry redefined without a release keeps its handle in the window
// layer; after the others are released, new colours must not be given that
// handle, or they would draw in the old colour.
TEST_F(ScreenDriver, NewColoursAfterReleaseDrawInTheirOwnColour) {
  open(0.7f);
  set_color_table({0xFFFFFF, 0x000000, 0x110000, 0x220000, 0x330000});
  GW_COLOR(3);
  GW_COLOR(4);
  GW_COLOR(5);
  PL_XWINI.icolpix[4] = -1;  // redefined by the colour table, handle 2 kept
  GW_NEWCMAP();
  EXPECT_EQ(gwxColorCount(screen_window()), 1);
  set_color_table({0xFFFFFF, 0x000000, 0x440000, 0x550000});
  GW_COLOR(3);
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0x440000);
  GW_COLOR(4);
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0x550000);
  GW_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  EXPECT_EQ(surface_pixel(80, 537 - 63 - 1), 0x550000ul);
}

TEST_F(ScreenDriver, AllocRgbColor) {
  open(0.7f);
  int a = 0, b = 0;
  GW_ALLOCRGBCOLOR(10, 20, 30, a);
  GW_ALLOCRGBCOLOR(10, 20, 30, b);
  EXPECT_GE(a, 1);
  EXPECT_EQ(a, b);
}

TEST_F(ScreenDriver, ReopenResetsCachedHandles) {
  open(0.7f);
  GW_COLOR(4);
  GW_COLOR(3);
  GW_CLOSE();
  GW_INIT();
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(PL_XWINI.icolpix[k], -1) << k;
  GW_COLOR(3);
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFF0000);
}

TEST(ScreenReverse, IndicesOneAndTwoTrade) {
  screen_take_turn();
  fresh_screen_state(true);
  EXPECT_TRUE(PL_XWINL.lrevvid);
  set_color_table({0xFFFFFF, 0x000000, 0xFF0000});
  GW_SETUP(0.7f);
  GW_INIT();
  // The new window is black with white drawing.
  EXPECT_EQ(surface_pixel(10, 10), 0x000000ul);
  GW_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  EXPECT_EQ(surface_pixel(80, 537 - 63 - 1), 0xFFFFFFul);
  int pen, fill, bg;
  GW_COLOR(1);  // colour 2's value, black
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0x000000);
  EXPECT_EQ(PL_XWINI.icolpix[1], -1);
  EXPECT_GE(PL_XWINI.icolpix[2], 1);
  GW_COLOR(2);  // colour 1's value, white
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFFFFFF);
  GW_COLOR(3);
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFF0000);
  GW_CLOSE();
}

TEST(ScreenReverse, WhiteBackgroundKeepsIndices) {
  screen_take_turn();
  fresh_screen_state(false);
  EXPECT_FALSE(PL_XWINL.lrevvid);
  set_color_table({0xFFFFFF, 0x000000});
  GW_SETUP(0.7f);
  GW_INIT();
  EXPECT_EQ(surface_pixel(10, 10), 0xFFFFFFul);
  GW_COLOR(1);
  int pen, fill, bg;
  gwxColors(screen_window(), pen, fill, bg);
  EXPECT_EQ(pen, 0xFFFFFF);
  GW_CLOSE();
}

TEST(ScreenNames, StripTrimsBlanks) {
  struct Case {
    std::string in, out;
    int n;
  } cases[] = {
      {"  Sky Blue   ", "Sky Blue     ", 8}, {"red", "red", 3},   {"    ", "    ", 0},
      {" ", " ", 1},                          {"", "", 0},         {" a", "a ", 1},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    int n = -5;
    G_STRIP(std::span<char>(text.data(), text.size()), n);
    EXPECT_EQ(text, c.out) << "'" << c.in << "'";
    EXPECT_EQ(n, c.n) << "'" << c.in << "'";
  }
}

TEST_F(ScreenDriver, ColorNameLookup) {
  int r = 0, g = 0, b = 0;
  GW_CNAME2RGB("  Sky Blue      ", r, g, b);  // window still closed
  EXPECT_EQ(r, -1);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  open(0.7f);
  GW_CNAME2RGB("  Sky Blue      ", r, g, b);
  EXPECT_EQ(r, 135);
  EXPECT_EQ(g, 206);
  EXPECT_EQ(b, 235);
  std::string err;
  ::testing::internal::CaptureStderr();
  std::string out = output_of([&] { GW_CNAME2RGB("Sky  Blue", r, g, b); });
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, -1);
  EXPECT_EQ(g, -1);
  EXPECT_EQ(b, -1);
  EXPECT_NE(out.find("Kestrel.gwxcolorname2rgb: color name 'Sky  Blue' not found"), std::string::npos);
  EXPECT_NE(err.find("Kestrel.gwxcolorname2rgb: color name 'Sky  Blue' not found"), std::string::npos);
}

}  // namespace
