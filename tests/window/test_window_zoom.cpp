// The blow-up dialogue through the pointer: two corners clicked in the
// plot window (synthetic clicks), the zoom they give, the two marks, and
// the plot replayed under the new zoom and again under the identity zoom.
#include <cstdio>
#include <string>
#include <vector>

#include "screen_support.h"
#include "test_support.h"

#ifndef _WIN32
#include <X11/Xutil.h>
#endif

namespace {

constexpr unsigned long kWhite = 0xFFFFFFul;
constexpr unsigned long kBlack = 0x000000ul;
constexpr unsigned long kRed = 0xFF0000ul;
constexpr unsigned long kBlue = 0x0000FFul;

// A pixel of the window as the server shows it, read over the user's own
// connection, so the clicking thread can watch while the library waits.
#ifdef _WIN32
// (On Windows: read from the window's own device context.)
unsigned long server_pixel(int x, int y) {
  HDC dc = GetDC(plot_window());
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(plot_window(), dc);
  if (c == CLR_INVALID) return 0xDEADBEEFul;
  return ((c & 0xFFul) << 16) | (c & 0xFF00ul) | ((c >> 16) & 0xFFul);
}
#else
unsigned long server_pixel(int x, int y) {
  Display* d = user_display();
  XImage* im = XGetImage(d, gwxWindowId(users_window()), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!im) return 0xDEADBEEFul;
  const unsigned long p = XGetPixel(im, 0, 0) & 0xFFFFFFul;
  XDestroyImage(im);
  return p;
}
#endif

struct Pixel {
  int x, y;
};

// Runs the pointer dialogue while another thread plays the user: it clicks
// the first corner until the dialogue's vertical mark through it shows in
// the window (top row, at the corner's column or the one before it, as the
// read-back may round down), then the second.  Returns the console text.
std::string blow_up_by_pointer(bool laspect, Pixel first, Pixel second) {
  auto first_marked = [first] {
    return server_pixel(first.x, 0) != kWhite || server_pixel(first.x - 1, 0) != kWhite;
  };
  ::testing::internal::CaptureStdout();
  {
    Repeater user([=] {
      const Pixel p = first_marked() ? second : first;
      user_move(p.x, p.y);
      user_button(1, true);
      user_button(1, false);
    });
    USETZOOM(laspect, true);
  }
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

// The window's picture as a PPM file in the scratch directory, to look at.
void save_window(const std::string& path) {
  const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
  const auto px = gwxReadPixels(screen_window(), true, 0, 0, w, h);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || px.size() != static_cast<size_t>(w) * h) {
    if (f) std::fclose(f);
    return;
  }
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (unsigned long v : px) {
    std::fputc(static_cast<int>((v >> 16) & 255), f);
    std::fputc(static_cast<int>((v >> 8) & 255), f);
    std::fputc(static_cast<int>(v & 255), f);
  }
  std::fclose(f);
}

struct Zoom {
  float xoff, yoff, xfac, yfac;
};

Zoom current_zoom() {
  Zoom z;
  GETZOOMABS(z.xoff, z.yoff, z.xfac, z.yfac);
  return z;
}

// Window pixel of an absolute point under the current zoom.
Pixel pixel_of(float xabs, float yabs) {
  const float p = PL_XWINR.pixscale;
  const double zx = static_cast<double>(X_ABS2ZM(xabs)) * p;
  const double zy = static_cast<double>(Y_ABS2ZM(yabs)) * p;
  return {static_cast<int>(zx), PL_XWINI.nywin - static_cast<int>(zy) - 1};
}

// The pointer pixel that reads back as absolute (x, y) under the identity
// zoom: the read-back divides by the scale and counts rows from nywin.
Pixel click_for(float xabs, float yabs) {
  const float p = PL_XWINR.pixscale;
  return {static_cast<int>(static_cast<double>(p) * xabs),
          PL_XWINI.nywin - static_cast<int>(static_cast<double>(p) * yabs)};
}

void fill_rect_abs(float x0, float y0, float x1, float y1) {
  const float x[5] = {x0, x1, x1, x0, x0};
  const float y[5] = {y0, y0, y1, y1, y0};
  POLYLINEABS(x, y, 5, 1);
}

class ScreenZoom : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    enter_scratch_dir("screen_zoom");
    setenv("KESTREL_BACKGROUND", "white", 1);
    PLINITIALIZE();
    PLOPEN(0.7f, 0, 1);
    CLRZOOM();  // the zoom outlives a plot: start each case from the page
    ASSERT_TRUE(PL_XWINL.lwinopen);
    // A screen the server turned away is marked open but has no window:
    // every read of it would fail.
    ASSERT_NE(gwxWindowId(screen_window()), GwxHandle{0}) << "no plot window on the test's X server";
    settle();
  }
  void TearDown() override { PLCLOSE(); }
};

// An 800 x 600 window at 80 pixels per inch is a window of 10 x 7.5
// inches: absolute (1, 1) is read back from pixel (80, 600 - 80) and
// (3, 2) from (240, 600 - 160), exactly.  The corners span dx = 2 and dy =
// 1: offsets -1, factors 10 / 2 = 5 and 7.5 / 1 = 7.5.
TEST_F(ScreenZoom, ClickedCornersSetTheZoom) {
  struct Case {
    bool laspect;
    Zoom expected;
  };
  const Case cases[] = {
      {false, {-1.0f, -1.0f, 5.0f, 7.5f}},
      // f = min(5, 7.5) = 5; yoff = -1 + 0.5 * (7.5 / 5 - 1) = -0.75.
      {true, {-1.0f, -0.75f, 5.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laspect ? "with aspect" : "without aspect");
    CLRZOOM();
    GW_SETSIZE(800, 600);
    ASSERT_EQ(PL_XWINI.nxwin, 800);
    ASSERT_EQ(PL_XWINI.nywin, 600);
    PL_XWINR.pixscale = 80.0f;
    float w, h;
    GETWINSIZE(w, h);
    ASSERT_FLOAT_EQ(w, 10.0f);
    ASSERT_FLOAT_EQ(h, 7.5f);
    // No marks of an earlier case may be showing when the clicks begin.
    WINERASE();
    PLFLUSH();
    settle();

    const std::string out = blow_up_by_pointer(c.laspect, {80, 520}, {240, 440});
    // F11.6 of 1.0 is "   1.000000"; each value follows two blanks.
    EXPECT_EQ(out,
              "\n"
              " Mark off corners of blowup area\n"
              " (2 identical points default to current area)\n"
              " Pt 1  usr x,y     1.000000     1.000000   abs X,Y     1.000000     1.000000\n"
              " Pt 2  usr x,y     3.000000     2.000000   abs X,Y     3.000000     2.000000\n");
    const Zoom z = current_zoom();
    EXPECT_FLOAT_EQ(z.xoff, c.expected.xoff);
    EXPECT_FLOAT_EQ(z.yoff, c.expected.yoff);
    EXPECT_FLOAT_EQ(z.xfac, c.expected.xfac);
    EXPECT_FLOAT_EQ(z.yfac, c.expected.yfac);

    // The marks cross the whole window through each corner, under the
    // zoom that held while they were drawn (the identity): columns
    // trunc(80 * 1) = 80 and trunc(80 * 3) = 240, rows 600 - 80 - 1 = 519
    // and 600 - 160 - 1 = 439, in colour 1 (black on white).
    for (const Pixel p : {Pixel{80, 3}, Pixel{80, 597}, Pixel{240, 3}, Pixel{240, 597}, Pixel{3, 519},
                          Pixel{797, 519}, Pixel{3, 439}, Pixel{797, 439}}) {
      EXPECT_EQ(surface_pixel(p.x, p.y), kBlack) << p.x << "," << p.y;
      EXPECT_EQ(window_pixel(p.x, p.y), kBlack) << p.x << "," << p.y;
    }
    EXPECT_EQ(surface_pixel(160, 3), kWhite);
    EXPECT_EQ(surface_pixel(400, 300), kWhite);
  }
}

// Clicking the same pixel twice cancels: the zoom stays as it was.
TEST_F(ScreenZoom, TwoIdenticalClicksLeaveTheZoom) {
  NEWZOOMABS(0.5f, 0.25f, 2.0f, 3.0f);
  const Pixel p{200, 200};
  const std::string out = blow_up_by_pointer(false, p, p);
  EXPECT_NE(out.find(" Pt 2 "), std::string::npos);
  const Zoom z = current_zoom();
  EXPECT_FLOAT_EQ(z.xoff, 0.5f);
  EXPECT_FLOAT_EQ(z.yoff, 0.25f);
  EXPECT_FLOAT_EQ(z.xfac, 2.0f);
  EXPECT_FLOAT_EQ(z.yfac, 3.0f);
}

// A red square at absolute (1..2, 1..1.5) and a blue one at (8..9, 6..7)
// on the 694 x 537 window.  Blowing up (1, 1)-(3, 2) and replaying fills
// the window's lower-left quarter with the red square and loses the blue
// one; CLRZOOM and REPLOT bring back the whole page.
TEST_F(ScreenZoom, ReplayShowsTheBlownUpAreaAndClearingShowsThePage) {
  NEWCOLORNAME("red");
  fill_rect_abs(1.0f, 1.0f, 2.0f, 1.5f);
  NEWCOLORRGB(0, 0, 255);
  fill_rect_abs(8.0f, 6.0f, 9.0f, 7.0f);
  PLFLUSH();
  save_window("before.ppm");
  const Pixel red_centre = pixel_of(1.5f, 1.25f);
  const Pixel blue_centre = pixel_of(8.5f, 6.5f);
  EXPECT_EQ(window_pixel(red_centre.x, red_centre.y), kRed);
  EXPECT_EQ(window_pixel(blue_centre.x, blue_centre.y), kBlue);
  // (300, 300) lies at about absolute (4.8, 3.7): empty on the whole page.
  EXPECT_EQ(window_pixel(300, 300), kWhite);

  const Pixel c1 = click_for(1.0f, 1.0f), c2 = click_for(3.0f, 2.0f);
  blow_up_by_pointer(false, c1, c2);
  const Zoom z = current_zoom();
  // The corners read back within a pixel below (1, 1) and (3, 2).
  const float pixel = 1.0f / PL_XWINR.pixscale;
  EXPECT_NEAR(z.xoff, -1.0f, pixel);
  EXPECT_NEAR(z.yoff, -1.0f, pixel);
  float w, h;
  GETWINSIZE(w, h);
  EXPECT_NEAR(z.xfac, w / 2.0f, 0.01f);
  EXPECT_NEAR(z.yfac, h / 1.0f, 0.02f);

  REPLOT(1);
  PLFLUSH();
  save_window("zoomed.ppm");
  // Under the zoom the square covers x up to (2 - 1) * 5.5 = 5.5 of 11
  // inches and y up to (1.5 - 1) * 8.5 = 4.25 of 8.5: the lower-left quarter.
  for (const Pixel p : {pixel_of(1.5f, 1.25f), pixel_of(1.05f, 1.05f), pixel_of(1.95f, 1.45f), Pixel{300, 300}})
    EXPECT_EQ(window_pixel(p.x, p.y), kRed) << p.x << "," << p.y;
  for (const Pixel p : {pixel_of(2.5f, 1.75f), pixel_of(1.5f, 1.75f), Pixel{600, 100}})
    EXPECT_EQ(window_pixel(p.x, p.y), kWhite) << p.x << "," << p.y;
  // The blue square lies far outside the chosen area: no blue anywhere on
  // the row and column through its unzoomed centre.
  for (int x = 0; x < PL_XWINI.nxwin; x += 7) EXPECT_NE(window_pixel(x, blue_centre.y), kBlue) << x;
  for (int y = 0; y < PL_XWINI.nywin; y += 7) EXPECT_NE(window_pixel(blue_centre.x, y), kBlue) << y;

  CLRZOOM();
  REPLOT(1);
  PLFLUSH();
  save_window("whole_page.ppm");
  EXPECT_EQ(window_pixel(red_centre.x, red_centre.y), kRed);
  EXPECT_EQ(window_pixel(blue_centre.x, blue_centre.y), kBlue);
  EXPECT_EQ(window_pixel(300, 300), kWhite);
}

}  // namespace
