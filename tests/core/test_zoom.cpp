// The blow-up dialogue at the console, and the zoom transform it sets.
#include <gtest/gtest.h>

#include <string>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// A 10 x 7.5 inch window (1000 x 750 pixels at 100 per inch) with no
// window open, so the corner marks go nowhere.
void open_plot_with_window_size() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PL_XWINI.nxwin = 1000;
  PL_XWINI.nywin = 750;
  PL_XWINR.pixscale = 100.0f;
}

struct Zoom {
  float xoff, yoff, xfac, yfac;
};

Zoom run_dialogue(const std::string& answers, bool laspect, std::string* console = nullptr) {
  feed_stdin(answers);
  ::testing::internal::CaptureStdout();
  USETZOOM(laspect, false);
  std::string out = ::testing::internal::GetCapturedStdout();
  if (console) *console = out;
  Zoom z;
  GETZOOMABS(z.xoff, z.yoff, z.xfac, z.yfac);
  return z;
}

}  // namespace

// Corners (1, 1) and (3, 2) on the 10 x 7.5 inch window: dx = 2, dy = 1,
// offsets -min = -1, factors 10 / 2 = 5 and 7.5 / 1 = 7.5.  Keeping the
// aspect takes f = min(5, 7.5) = 5 and centres the height: yoff = -1 +
// 0.5 * (7.5 / 5 - 1) = -0.75, xoff = -1 + 0.5 * (10 / 5 - 2) = -1.
TEST(Zoom, TypedCornersSetTheZoom) {
  struct Case {
    const char* answers;
    bool laspect;
    Zoom expected;
  };
  const Case cases[] = {
      {"1 1\n3 2\n", false, {-1.0f, -1.0f, 5.0f, 7.5f}},
      {"1 1\n3 2\n", true, {-1.0f, -0.75f, 5.0f, 5.0f}},
      // Equal x: dx becomes w * 0.0001, so xfac = 10 / 0.001 = 10000.
      {"1 1\n1 2\n", false, {-1.0f, -1.0f, 10000.0f, 7.5f}},
      {"abs 1 1\nABS 3,2\n", false, {-1.0f, -1.0f, 5.0f, 7.5f}},
      // "Abs" is neither form of the absolute prefix: the line is unreadable and asked again.
      {"Abs 2 3\n1,1\n3 2\n", false, {-1.0f, -1.0f, 5.0f, 7.5f}},
  };
  for (const Case& c : cases) {
    open_plot_with_window_size();
    CLRZOOM();
    Zoom z = run_dialogue(c.answers, c.laspect);
    EXPECT_FLOAT_EQ(z.xoff, c.expected.xoff) << c.answers;
    EXPECT_FLOAT_EQ(z.yoff, c.expected.yoff) << c.answers;
    EXPECT_FLOAT_EQ(z.xfac, c.expected.xfac) << c.answers;
    EXPECT_FLOAT_EQ(z.yfac, c.expected.yfac) << c.answers;
  }
}

TEST(Zoom, UserCoordinatesAreConvertedToAbsolute) {
  open_plot_with_window_size();
  NEWUSERTRANS(1.0f, 1.0f, 2.0f, 2.0f);  // user (0,0) -> abs (1,1); (1, 0.5) -> (3, 2)
  Zoom z = run_dialogue("0 0\n1 0.5\n", false);
  EXPECT_FLOAT_EQ(z.xoff, -1.0f);
  EXPECT_FLOAT_EQ(z.xfac, 5.0f);
  EXPECT_FLOAT_EQ(z.yfac, 7.5f);
}

TEST(Zoom, CancelledOrEndedDialogueLeavesTheZoom) {
  for (const char* answers : {"\n\n", "2 2\n2 2\n", "", "1 1\n", "x y\n"}) {
    open_plot_with_window_size();
    NEWZOOMABS(0.5f, 0.25f, 2.0f, 3.0f);
    Zoom z = run_dialogue(answers, false);
    EXPECT_FLOAT_EQ(z.xoff, 0.5f) << answers;
    EXPECT_FLOAT_EQ(z.yoff, 0.25f) << answers;
    EXPECT_FLOAT_EQ(z.xfac, 2.0f) << answers;
    EXPECT_FLOAT_EQ(z.yfac, 3.0f) << answers;
  }
}

TEST(Zoom, KeyboardDialogueTexts) {
  open_plot_with_window_size();
  std::string out;
  run_dialogue("\n\n", false, &out);
  EXPECT_EQ(out,
            "\n"
            " Enter x,y  coordinates of blowup area corners\n"
            " (2 identical points default to current area)\n"
            " (default is     user coords, use input \"x y\")\n"
            " (to specify absolute coords, use input \"abs x y\")\n"
            " point 1:  point 2: ");
}

TEST(Zoom, TransformRoundTrip) {
  open_plot_with_window_size();
  NEWZOOMABS(0.0f, 0.0f, 2.0f, 2.0f);
  EXPECT_FLOAT_EQ(X_ABS2ZM(1.5f), 3.0f);
  EXPECT_FLOAT_EQ(X_ZM2ABS(3.0f), 1.5f);
  CLRZOOM();
  EXPECT_FLOAT_EQ(X_ABS2ZM(1.5f), 1.5f);
}
