// Grids and the queries of the plot state.  Plots are opened with device
// code 0: nothing is drawn and the primitive store shows every pen step a
// grid makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plt_internal.h"
#include "plt_records.h"
#include "test_support.h"

namespace {

std::vector<Prim> recorded() { return recorded_primitives(); }

// A line as a grid records it: a move to its first end, a draw to its second.
void line(std::vector<Prim>& v, float x0, float y0, float x1, float y1) {
  v.push_back({2, 3, x0, y0});
  v.push_back({2, 2, x1, y1});
}

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("grid");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
  }
  void TearDown() override { PLCLOSE(); }
};

const float d1[] = {1.0f};
const float e05[] = {0.5f};

// Three intervals of 1.0 across, two of 0.5 up: horizontal lines at y = 0,
// 0.5, 1.0 from x = 0 to 3, then vertical lines at x = 0, 1, 2, 3 from
// y = 0 to 1: 14 pen steps.
TEST_F(GridTest, UniformGrid) {
  PLGRIDABS(0.0f, 0.0f, 3, d1, 2, e05, -1);
  std::vector<Prim> want;
  for (float y : {0.0f, 0.5f, 1.0f}) line(want, 0, y, 3, y);
  for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) line(want, x, 0, x, 1);
  EXPECT_EQ(recorded(), want);
}

// Grid counts: a negative count hides that family of lines but keeps the
// grid's extent; 1000 + n takes n spacings from the array.
TEST_F(GridTest, GridCounts) {
  const float xd[] = {1.0f, 2.0f, 0.5f};
  struct Case {
    const char* what;
    int nx, ny;
    std::vector<float> xs;  // vertical lines
    std::vector<float> ys;  // horizontal lines
    float xend, ytop;
  } cases[] = {
      {"vertical lines hidden", -3, 2, {}, {0.0f, 0.5f, 1.0f}, 3.0f, 1.0f},
      {"horizontal lines hidden", 3, -2, {0, 1, 2, 3}, {}, 3.0f, 1.0f},
      {"spacing array", 1003, 2, {0, 1, 3, 3.5f}, {0.0f, 0.5f, 1.0f}, 3.5f, 1.0f},
      {"spacing array, hidden", -1003, 2, {}, {0.0f, 0.5f, 1.0f}, 3.5f, 1.0f},
      // counts of 2000 and more read the array like 1000
      {"count 2003", 2003, 2, {0, 1, 3, 3.5f}, {0.0f, 0.5f, 1.0f}, 3.5f, 1.0f},
      {"no intervals", 0, 0, {}, {}, 0.0f, 0.0f},
      {"one line each way", 1000, 1000, {0}, {0}, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PLOPEN(0.0f, 0, 0);
    const float e[] = {0.5f, 0.5f};
    PLGRIDABS(0.0f, 0.0f, c.nx, xd, c.ny, e, -1);
    std::vector<Prim> want;
    for (float y : c.ys) line(want, 0, y, c.xend, y);
    for (float x : c.xs) line(want, x, 0, x, c.ytop);
    EXPECT_EQ(recorded(), want);
  }
}

// A grid with its own line pattern records the change and then the restore,
// and leaves the requested pattern as it was.
TEST_F(GridTest, PatternIsRestored) {
  PLGRIDABS(0.0f, 0.0f, 1, d1, 1, d1, 0x5555);
  std::vector<Prim> want{{5, 0x5555, 0, 0}};
  for (float y : {0.0f, 1.0f}) line(want, 0, y, 1, y);
  for (float x : {0.0f, 1.0f}) line(want, x, 0, x, 1);
  want.push_back({5, -1, 0, 0});
  EXPECT_EQ(recorded(), want);
  int pat = 0;
  GETPAT(pat);
  EXPECT_EQ(pat, -1);
}

// Factors 2 and origin (1, 1): the corner goes to (1, 1), the spacings double.
TEST_F(GridTest, UserGrid) {
  NEWUSERTRANS(1.0f, 1.0f, 2.0f, 2.0f);
  PLGRID(0.0f, 0.0f, 2, d1, 1, e05, -1);
  std::vector<Prim> want;
  for (float y : {1.0f, 2.0f}) line(want, 1, y, 5, y);
  for (float x : {1.0f, 3.0f, 5.0f}) line(want, x, 1, x, 2);
  EXPECT_EQ(recorded(), want);

  // with a spacing array every value is scaled: 1 and 0.5 become 2 and 1
  PLOPEN(0.0f, 0, 0);
  NEWUSERTRANS(1.0f, 1.0f, 2.0f, 2.0f);
  const float xd[] = {1.0f, 0.5f};
  PLGRID(0.0f, 0.0f, 1002, xd, -1, e05, -1);
  want.clear();
  for (float x : {1.0f, 3.0f, 4.0f}) line(want, x, 1, x, 2);
  EXPECT_EQ(recorded(), want);
}

// The user's spacing arrays are read, never written.
TEST_F(GridTest, SpacingArraysUntouched) {
  NEWUSERTRANS(0.0f, 0.0f, 2.0f, 3.0f);
  const std::vector<float> xd{1.0f, 2.0f}, yd{0.5f};
  std::vector<float> xc = xd, yc = yd;
  PLGRID(0.0f, 0.0f, 1002, xc.data(), 1, yc.data(), -1);
  EXPECT_EQ(xc, xd);
  EXPECT_EQ(yc, yd);
}

// ---- Queries --------------------------------------------------------------------------------

TEST_F(GridTest, LastPositionInUserAndAbsoluteCoordinates) {
  NEWFACTOR(2.0f);
  NEWORIGIN(1.0f, 1.0f);
  PLOT(2.0f, 3.0f, 3);
  float x = 0, y = 0;
  GETLASTXY(x, y);
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(y, 3.0f);
  GETLASTXYABS(x, y);
  EXPECT_EQ(x, 5.0f);
  EXPECT_EQ(y, 7.0f);
}

// The queries give what was requested, before anything reaches a device.
TEST_F(GridTest, QueriesReturnRequestedValues) {
  NEWPEN(4);
  NEWPAT(0x00ff);
  int pen = 0, pat = 0;
  GETPEN(pen);
  GETPAT(pat);
  EXPECT_EQ(pen, 4);
  EXPECT_EQ(pat, 0x00ff);
  EXPECT_EQ(PL_PLOTI.ipenset, 1);  // not yet sent

  NEWUSERTRANS(1.5f, -2.0f, 3.0f, 0.25f);
  float a = 0, b = 0, c = 0, d = 0;
  GETUSERTRANS(a, b, c, d);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, -2.0f);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(d, 0.25f);
  GETORIGIN(a, b);
  EXPECT_EQ(a, 1.5f);
  EXPECT_EQ(b, -2.0f);
  GETFACTORS(a, b);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(b, 0.25f);
  GETPAGESIZE(a, b);
  EXPECT_EQ(a, 11.0f);
  EXPECT_EQ(b, 8.5f);
}

TEST_F(GridTest, PortraitPageSize) {
  PLOPEN(-0.5f, 0, 0);
  float w = 0, h = 0;
  GETPAGESIZE(w, h);
  EXPECT_EQ(w, 8.5f);
  EXPECT_EQ(h, 11.0f);
}

TEST_F(GridTest, ReverseVideoFlag) {
  bool flag = false;
  PL_XWINL.lrevvid = true;
  GETREVVIDEO(flag);
  EXPECT_TRUE(flag);
  PL_XWINL.lrevvid = false;
  GETREVVIDEO(flag);
  EXPECT_FALSE(flag);
}

// Window size: pixels over pixels per inch.  A drawing area of 694 x 537 at
// 63.058823 = 536 / 8.5 pixels per inch is 694 * 8.5 / 536 by 537 * 8.5 / 536.
TEST_F(GridTest, WindowSize) {
  float w = 0, h = 0;
  PL_XWINI.nxwin = 694;
  PL_XWINI.nywin = 537;
  PL_XWINR.pixscale = 63.058823f;
  GETWINSIZE(w, h);
  EXPECT_NEAR(w, 11.005597f, 1e-5);
  EXPECT_NEAR(h, 8.515858f, 1e-5);
  // before any window: one pixel each way
  PL_XWINI.nxwin = PL_XWINI.nywin = 1;
  GETWINSIZE(w, h);
  EXPECT_NEAR(w, 0.015858f, 1e-6);
  EXPECT_NEAR(h, 0.015858f, 1e-6);
}

// With no scale yet there are no pixels to divide: the window's extent is
// the one set up for it, that of the page.
TEST_F(GridTest, WindowSizeWithoutScale) {
  PL_XWINR.pixscale = 0.0f;
  float w = 0, h = 0;
  GETWINSIZE(w, h);
  EXPECT_EQ(w, 11.0f);
  EXPECT_EQ(h, 8.5f);
}

// Without a window the pointer query returns its last position again, at
// first zoom (0, 0) and a zero key, carried back through zoom and user
// transform: zoom offsets (1, 2) and factor 2 put zoom (0, 0) at absolute
// (-1, -2); factors 2 and origin (1, 1) put that at user (-1, -1.5).
TEST_F(GridTest, CursorWithoutWindow) {
  NEWZOOMABS(1.0f, 2.0f, 2.0f, 2.0f);
  float x = 9, y = 9;
  char key = 'x';
  GETCURSORXYABS(x, y, key);
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(y, -2.0f);
  EXPECT_EQ(key, '\0');
  NEWUSERTRANS(1.0f, 1.0f, 2.0f, 2.0f);
  GETCURSORXY(x, y, key);
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(y, -1.5f);
  EXPECT_EQ(key, '\0');
}

}  // namespace
