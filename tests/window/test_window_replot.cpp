// Replay with the plot window: a screen replay leaves the PostScript file
// alone, a hardcopy of a screen plot leaves the window alone, and the
// device code comes back either way.  Needs an X server.
#include "screen_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

class ReplotScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
    screen_take_turn();
    enter_scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fresh_screen_state();
    PLINITIALIZE();
  }
  void TearDown() override {
    if (std::getenv("DISPLAY") != nullptr) PLCLOSE();
  }
};

// Pixels of the off-screen surface that differ from its top-left corner,
// which no test drawing touches.  The device table may hold the last
// segments drawn for thinning: they are handed on first.
int drawn_pixels() {
  devices_settle();
  settle();
  std::vector<unsigned long> p = gwxReadPixels(screen_window(), false, 0, 0, PL_XWINI.nxwin, PL_XWINI.nywin);
  int n = 0;
  for (unsigned long v : p) n += v != p.front();
  return n;
}

void scene() {
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(8.0f, 6.0f, 2);
  NEWPEN(3);
  PLOTABS(1.0f, 6.0f, 2);
  PLEND();
}

TEST_F(ReplotScreen, ScreenReplayOfBothDevicesRedrawsScreenOnly) {
  UNIT_OPEN_TEXT(21, "both.ps");
  PLOPEN(0.5f, 21, 3);
  scene();
  const int first = drawn_pixels();
  ASSERT_GT(first, 0);
  WINERASE();
  EXPECT_EQ(drawn_pixels(), 0);
  ::testing::internal::CaptureStdout();
  REPLOT(1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(drawn_pixels(), first);
  EXPECT_EQ(PL_PLOTI.idev, 3);
  EXPECT_TRUE(PL_XWINL.lscreen);
  EXPECT_TRUE(PL_PSL.lpsdev);
  // Nothing was written to PostScript: no page was begun for the replay.
  EXPECT_EQ(out.find("PostScript"), std::string::npos) << out;
  EXPECT_EQ(PL_PSI.npspage, 1);
}

TEST_F(ReplotScreen, HardcopyOfScreenPlotLeavesWindowAlone) {
  UNIT_OPEN_TEXT(21, "hardcopy.ps");
  PLOPEN(0.5f, 21, 1);
  scene();
  const int first = drawn_pixels();
  ASSERT_GT(first, 0);
  REPLOT(2);
  EXPECT_EQ(drawn_pixels(), first);
  EXPECT_EQ(PL_PLOTI.idev, 1);
  EXPECT_TRUE(PL_XWINL.lscreen);
  EXPECT_FALSE(PL_PSL.lpsdev);
  PLOTABS(2.0f, 2.0f, 2);  // after the hardcopy, the screen alone draws
  EXPECT_GT(drawn_pixels(), first);
  PLCLOSE();
  UNIT_CLOSE(21, true);
  // The hardcopy holds the plot with its page break: the two segments and
  // one page end.  (1,1)-(8,6) and on to (1,6) in tenths of a point:
  // 72 * x + 10 points.
  std::vector<std::string> lines = read_lines("hardcopy.ps");
  int pages = 0;
  bool diagonal = false, top = false;
  for (const std::string& line : lines) {
    pages += line == "stroke showpage grestore";
    diagonal = diagonal || line == "  820   820 M  5860  4420 L";
    top = top || line.find("  820  4420 L") != std::string::npos;
  }
  EXPECT_EQ(pages, 1);
  EXPECT_TRUE(diagonal);
  EXPECT_TRUE(top);
  EXPECT_EQ(lines.back(), "%%Pages:    1");
}

// A damaged store, replayed while the window and its thread are running,
// is reported and the program goes on to return its own status.  The child
// of the death test opens its own window (the test itself has none, so
// forking it is safe).
TEST_F(ReplotScreen, DamagedStoreReportedWithWindowOpen) {
  EXPECT_EXIT(
      {
        std::freopen("console.txt", "w", stdout);
        PLOPEN(0.5f, 0, 1);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(5.0f, 5.0f, 2);
        PUTPRIM(7, 0, 1.0f, 1.0f);
        REPLOT(0);
        PLCLOSE();
        std::fflush(stdout);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_file("console.txt"), " ? REPLOT -- No end to polyline command.\n");
}

}  // namespace
