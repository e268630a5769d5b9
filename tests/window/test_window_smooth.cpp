// The smooth window (KESTREL_SMOOTH=1): lines and fills antialiased, fills
// that meet without a seam, erase and flush as in the exact window; checked
// by reading the pixels back.  The window is black on white.  Pixel
// coordinates name pixel centres, so a line along a row covers that row
// whole and an edge through pixel centres covers half of each pixel it
// crosses.
#include <cstdlib>

#include "screen_support.h"

#if defined(PLT_WITH_PNG) && !defined(_WIN32)

namespace {

constexpr unsigned long White = 0xFFFFFF, Black = 0x000000, Blue = 0x1E8CFF;

class SmoothWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KESTREL_SMOOTH", "1", 1);
    open_test_window();
    unsetenv("KESTREL_SMOOTH");
    ASSERT_TRUE(PL_XWINL.lwinopen);
    settle();
  }
  void TearDown() override { GW_CLOSE(); }

  static void use_colour(int rgb) {
    int handle = -1;
    GWXALLOCRGBCOLOR(screen_window(), (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, handle);
    ASSERT_GT(handle, 0);
    GWXSETCOLOR(screen_window(), handle);
  }
  static int count(const std::vector<unsigned long>& pixels, unsigned long value) {
    int n = 0;
    for (unsigned long v : pixels) n += v == value;
    return n;
  }
};

// A 4 x 4 tiling of squares of 13 pixels from (20, 20), each drawn as two
// triangles split along its diagonal.  The diagonals run through pixel
// centres and so split every pixel on them in halves between two
// triangles: drawn one after the other over white, each half would leave
// a quarter of the white showing.  Inside the tiling's outer edge, whose
// pixels are half covered, every pixel is the fill colour exactly.
TEST_F(SmoothWindow, TilingHasNoSeams) {
  use_colour(static_cast<int>(Blue));
  constexpr int X0 = 20, Side = 13;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const int x0 = X0 + Side * i, y0 = X0 + Side * j, x1 = x0 + Side, y1 = y0 + Side;
      const int ax[] = {x0, x1, x1}, ay[] = {y0, y0, y1};
      const int bx[] = {x0, x1, x0}, by[] = {y0, y1, y1};
      GWXPOLY(screen_window(), ax, ay, 3);
      GWXPOLY(screen_window(), bx, by, 3);
    }
  const int inner = 4 * Side - 1;  // columns 21 to 71
  const auto inside = gwxReadPixels(screen_window(), false, X0 + 1, X0 + 1, inner, inner);
  EXPECT_EQ(count(inside, Blue), inner * inner);
  // The outer edge runs through the centres of column 20: half blue on white.
  const auto edge = gwxReadPixels(screen_window(), false, X0, X0 + 20, 1, 1);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_NE(edge[0], Blue);
  EXPECT_NE(edge[0], White);
}

// A line along a row stays one pixel of black; a slanted one is
// antialiased: pixels beside its path are grey, between black and white.
TEST_F(SmoothWindow, LinesAreAntialiased) {
  GWXLINE(screen_window(), 10, 50, 200, 50);
  const auto row = gwxReadPixels(screen_window(), false, 11, 49, 189, 3);
  EXPECT_EQ(count(row, White), 189 * 2);
  EXPECT_EQ(count(row, Black), 189);
  GWXLINE(screen_window(), 10, 100, 200, 140);
  const auto band = gwxReadPixels(screen_window(), false, 20, 95, 170, 50);
  const int grey = static_cast<int>(band.size()) - count(band, White) - count(band, Black);
  EXPECT_GT(grey, 170) << "a slanted line has grey pixels along both its sides";
}

// The erase and the flush work on the smooth drawing as on the exact one:
// what is flushed is in the window, and an erase leaves only background.
TEST_F(SmoothWindow, FlushShowsAndEraseClears) {
  const int xs[] = {30, 90, 60}, ys[] = {30, 40, 100};
  GWXPOLY(screen_window(), xs, ys, 3);
  GWXLINE(screen_window(), 10, 120, 150, 160);
  GWXFLUSH(screen_window());
  settle();
  const auto surface = gwxReadPixels(screen_window(), false, 0, 0, 160, 170);
  EXPECT_GT(count(surface, Black), 1000);
  EXPECT_EQ(gwxReadPixels(screen_window(), true, 0, 0, 160, 170), surface);
  GWXCLEAR(screen_window());
  EXPECT_EQ(count(gwxReadPixels(screen_window(), false, 0, 0, 160, 170), White), 160 * 170);
}

// A repaint shows what was drawn though not flushed, as the exact
// window's does: the server is told (from the user's connection) that the
// window needs painting, and the window thread puts the image in.
TEST_F(SmoothWindow, RepaintShowsWhatWasNotFlushed) {
  const int xs[] = {30, 130, 80}, ys[] = {30, 30, 120};
  GWXPOLY(screen_window(), xs, ys, 3);
  Display* d = user_display();
  XClearArea(d, gwxWindowId(screen_window()), 0, 0, 0, 0, True);
  XSync(d, False);
  settle();
  // The triangle's middle, well inside it.
  EXPECT_EQ(gwxReadPixels(screen_window(), true, 80, 60, 1, 1), std::vector<unsigned long>{Black});
}

// A new window in reverse video draws white on black from its first line,
// before any pen or colour is set.
TEST(SmoothWindowReverse, NewWindowDrawsWhiteOnBlack) {
  screen_take_turn();
  setenv("KESTREL_SMOOTH", "1", 1);
  fresh_screen_state(true);
  set_color_table({0xFFFFFF, 0x000000});
  GW_SETUP(0.7f);
  GW_INIT();
  unsetenv("KESTREL_SMOOTH");
  ASSERT_TRUE(PL_XWINL.lwinopen);
  GWXLINE(screen_window(), 10, 50, 200, 50);
  const auto row = gwxReadPixels(screen_window(), false, 11, 49, 189, 3);
  int white = 0, black = 0;
  for (unsigned long v : row) {
    white += v == White;
    black += v == Black;
  }
  EXPECT_EQ(white, 189);
  EXPECT_EQ(black, 189 * 2);
  GW_CLOSE();
}

}  // namespace

#endif
