// Replay: a plot drawn again from the store reaches the devices exactly as
// the first drawing did, on the devices chosen, and records nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../bench/page_walk.h"
#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A walk of 250000 steps, kept on the page: more than two log-file blocks.
void scene_walk() { page_walk(250001, [](float x, float y, int f) { PLOTABS(x, y, f); }); }

// Draws the scene into its own file on a unit of the caller, either
// directly on device `idev` or recorded on no device and then replayed on
// `idev`.
std::vector<std::string> draw(int unit, bool replay, int idev, void (*scene)()) {
  const std::string file = std::string(replay ? "replay" : "direct") + std::to_string(unit) + ".ps";
  UNIT_OPEN_TEXT(unit, file);
  PLOPEN(0.0f, unit, replay ? 0 : idev);
  scene();
  if (replay) REPLOT(idev);
  PLCLOSE();
  UNIT_CLOSE(unit, true);
  return body_of(file);
}

class Replot : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // the first PLOPEN resets the zoom; the tests' plots are later ones
  }
};

TEST_F(Replot, ReplayWritesWhatDirectDrawingWrites) {
  struct Case {
    const char* what;
    int idev;
    void (*scene)();
  };
  const Case cases[] = {
      {"grey PostScript", 2, scene_mixed},
      {"colour PostScript", 4, scene_mixed},
      {"through the log file", 2, scene_walk},
  };
  int unit = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> direct = draw(++unit, false, c.idev, c.scene);
    std::vector<std::string> replayed = draw(++unit, true, c.idev, c.scene);
    ASSERT_GT(direct.size(), 40u);
    EXPECT_EQ(replayed.size(), direct.size());
    for (std::size_t i = 0; i < direct.size() && i < replayed.size(); ++i)
      ASSERT_EQ(replayed[i], direct[i]) << "record " << i + 1;
  }
  EXPECT_FALSE(fs::exists("kestrel_logfile"));  // PLCLOSE deleted it
}

// The zoom in force at the replay applies: a plot recorded unzoomed and
// replayed after a zoom equals the plot drawn under that zoom.
TEST_F(Replot, ReplayUsesZoomOfTheMoment) {
  NEWZOOMABS(-2.0f, -1.0f, 2.0f, 2.0f);
  std::vector<std::string> direct = draw(21, false, 2, scene_mixed);
  CLRZOOM();
  UNIT_OPEN_TEXT(22, "replay.ps");
  PLOPEN(0.0f, 22, 0);
  scene_mixed();
  NEWZOOMABS(-2.0f, -1.0f, 2.0f, 2.0f);
  REPLOT(2);
  PLCLOSE();
  UNIT_CLOSE(22, true);
  EXPECT_EQ(body_of("replay.ps"), direct);
}

// Which devices a replay uses, and that the device code comes back.
TEST_F(Replot, DeviceCodeChoosesDevicesForOneReplay) {
  struct Case {
    int plotdev;   // device code of the plot
    int replotdev; // argument of REPLOT
    int pages;     // pages in the file at the end
  };
  const Case cases[] = {
      {0, 2, 1},   // a hardcopy of a plot drawn nowhere
      {0, 4, 1},
      {0, 0, 0},   // 0, negative or above 5: the current devices, here none
      {0, -3, 0},
      {0, 7, 0},
      {2, 0, 2},   // the current devices: PostScript again
      {2, 7, 2},
      {2, 2, 2},
  };
  int unit = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "plot " << c.plotdev << ", REPLOT(" << c.replotdev << ")");
    const std::string file = "dev" + std::to_string(++unit) + ".ps";
    UNIT_OPEN_TEXT(unit, file);
    PLOPEN(0.0f, unit, c.plotdev);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLEND();
    REPLOT(c.replotdev);
    EXPECT_EQ(PL_PLOTI.idev, c.plotdev);
    EXPECT_FALSE(PL_XWINL.lscreen);
    EXPECT_EQ(PL_PSL.lpsdev, c.plotdev >= 2);
    EXPECT_FALSE(PL_PSL.lpscolor);
    PLCLOSE();
    UNIT_CLOSE(unit, true);
    int pages = 0;
    for (const std::string& line : read_lines(file)) pages += line == "stroke showpage grestore";
    EXPECT_EQ(pages, c.pages);
  }
}

// Two replays in a row draw the same page; an empty store draws a page with
// the default pen and pattern only.
TEST_F(Replot, RepeatedAndEmptyReplays) {
  UNIT_OPEN_TEXT(21, "twice.ps");
  PLOPEN(0.0f, 21, 0);
  scene_mixed();
  REPLOT(2);
  REPLOT(2);
  PLCLOSE();
  UNIT_CLOSE(21, true);
  // Each replay draws the same pages; only the page numbers differ.  The
  // pages of the file, without their "%%Page:" lines, split in two halves.
  std::vector<std::vector<std::string>> pages;
  for (const std::string& line : read_lines("twice.ps")) {
    if (line.rfind("%%Page: ", 0) == 0)
      pages.emplace_back();
    else if (line == "%%Trailer")
      break;
    else if (!pages.empty())
      pages.back().push_back(line);
  }
  ASSERT_GE(pages.size(), 2u);
  ASSERT_EQ(pages.size() % 2, 0u);
  const std::size_t half = pages.size() / 2;
  for (std::size_t i = 0; i < half; ++i) EXPECT_EQ(pages[i + half], pages[i]) << "page " << i + 1;

  // Expected records of an empty replay: the prolog of page 1 (as PS_OPEN
  // writes it), then pen 1 and the solid pattern, then the page end with the
  // box of a page on which nothing was drawn.
  UNIT_OPEN_TEXT(22, "empty.ps");
  PLOPEN(0.0f, 22, 0);
  REPLOT(2);
  PLCLOSE();
  UNIT_CLOSE(22, true);
  std::vector<std::string> empty = read_lines("empty.ps");
  auto it = std::find(empty.begin(), empty.end(), " 612    0 translate   90 rotate");
  ASSERT_NE(it, empty.end());
  const std::vector<std::string> tail = {
      " 612    0 translate   90 rotate",
      "  0.25 SL",
      " [ ] 0 setdash",
      "stroke showpage grestore",
      "%%BoundingBox: 0 0 0 0",
      "",
      "%%Trailer",
      "%%Pages:    1",
  };
  EXPECT_EQ(std::vector<std::string>(it, empty.end()), tail);
}

// What the replay leaves in the plot state: the last recorded pen, pattern,
// colour, factors and clip window; an origin only from a negative code.
TEST_F(Replot, StateAfterReplay) {
  PLOPEN(0.0f, 0, 0);
  NEWPEN(4);
  NEWPAT(0x0F0F);
  NEWCOLOR(5);
  NEWFACTORS(2.0f, 3.0f);
  NEWCLIPABS(1.0f, 5.0f, 2.0f, 6.0f);
  PLOTABS(3.0f, 4.0f, 3);
  PLOTABS(6.0f, 7.0f, 2);
  NEWORIGIN(2.0f, 3.0f);
  REPLOT(0);
  EXPECT_EQ(PL_PLOTI.ipen, 4);
  EXPECT_EQ(PL_PLOTI.ipat, 0x0F0F);
  EXPECT_EQ(PL_PLOTI.icol, 5);
  EXPECT_EQ(PL_PLOTR.xfac, 2.0f);
  EXPECT_EQ(PL_PLOTR.yfac, 3.0f);
  EXPECT_EQ(PL_PLOTR.xorg, 0.0f);  // NEWORIGIN is not recorded
  EXPECT_EQ(PL_PLOTR.yorg, 0.0f);
  EXPECT_EQ(PL_PLOTR.xpen, 6.0f);
  EXPECT_EQ(PL_PLOTR.ypen, 7.0f);
  EXPECT_EQ(PL_PLOTR.xclipmin, 1.0f);
  EXPECT_EQ(PL_PLOTR.xclipmax, 5.0f);
  EXPECT_EQ(PL_PLOTR.yclipmin, 2.0f);
  EXPECT_EQ(PL_PLOTR.yclipmax, 6.0f);
  EXPECT_EQ(PL_PRIMI.nprim, 8);  // the replay added nothing

  PLOTABS(4.0f, 4.5f, -3);
  NEWORIGIN(0.0f, 0.0f);
  REPLOT(0);
  EXPECT_EQ(PL_PLOTR.xorg, 4.0f);
  EXPECT_EQ(PL_PLOTR.yorg, 4.5f);
}

// An unknown code is reported and skipped; the primitives around it are drawn.
TEST_F(Replot, IllegalCodeIsSkipped) {
  UNIT_OPEN_TEXT(21, "illegal.ps");
  PLOPEN(0.0f, 21, 0);
  PLOTABS(1.0f, 1.0f, 3);
  PUTPRIM(42, 0, 0.0f, 0.0f);
  PUTPRIM(0, 0, 0.0f, 0.0f);
  PLOTABS(2.0f, 1.0f, 2);
  ::testing::internal::CaptureStdout();
  REPLOT(2);
  std::string out = ::testing::internal::GetCapturedStdout();
  PLCLOSE();
  UNIT_CLOSE(21, true);
  // The code as a free-format integer: right-aligned in 12 columns.
  EXPECT_NE(out.find(" ? REPLOT -- Illegal Command:          42\n"
                     " ? REPLOT -- Illegal Command:           0\n"),
            std::string::npos)
      << out;
  std::vector<std::string> lines = read_lines("illegal.ps");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  820   820 M  1540   820 L"), lines.end());
}

// A damaged store is reported, the replay draws what it can and the
// program goes on to end with its own status.
TEST_F(Replot, DamagedStoreReportedAndReplayGoesOn) {
  struct Case {
    const char* message;
    void (*damage)();
  };
  const Case cases[] = {
      {" *** Error - no previous MinClip stored\n", [] { PUTPRIM(10, 0, 5.0f, 5.0f); }},
      {" ? REPLOT -- No end to polyline command.\n",
       [] {
         PUTPRIM(7, 0, 1.0f, 1.0f);
         PUTPRIM(7, 0, 2.0f, 1.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove("console.txt");
    EXPECT_EXIT(
        {
          std::freopen("console.txt", "w", stdout);
          PLOPEN(0.0f, 0, 0);
          PLOTABS(1.0f, 1.0f, 3);
          c.damage();
          REPLOT(0);
          std::printf(" went on\n");
          std::fflush(stdout);
          std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(read_file("console.txt"), std::string(c.message) + " went on\n");
  }
}

// A polyline of exactly 501 points replays; it is the most a polyline may have.
TEST_F(Replot, LongestPolylineReplays) {
  std::vector<float> x(MaxPolyline), y(MaxPolyline);
  for (int i = 0; i < MaxPolyline; ++i) {
    x[i] = 1.0f + 0.01f * static_cast<float>(i);
    y[i] = 1.0f + static_cast<float>(i % 2);
  }
  std::vector<std::string> direct, replayed;
  for (int pass = 0; pass < 2; ++pass) {
    const std::string file = pass == 0 ? "direct.ps" : "replay.ps";
    UNIT_OPEN_TEXT(21 + pass, file);
    PLOPEN(0.0f, 21 + pass, pass == 0 ? 2 : 0);
    POLYLINEABS(x.data(), y.data(), MaxPolyline, 0);
    if (pass == 1) REPLOT(2);
    PLCLOSE();
    UNIT_CLOSE(21 + pass, true);
    (pass == 0 ? direct : replayed) = body_of(file);
  }
  EXPECT_EQ(replayed, direct);
}

// A store frozen because the log file could not be opened may end inside a
// polyline.  That is no damage: the replay draws the 100000 primitives it
// has, the polyline's head among them, and the program goes on.
TEST_F(Replot, FrozenStoreCutInsidePolylineReplays) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows removes no working directory, the way here to a log file that cannot be made";
#endif
  UNIT_OPEN_TEXT(21, "frozen.ps");
  PLOPEN(0.0f, 21, 0);
  // No log file can be made in a working directory that is gone.
  const fs::path home = fs::current_path();
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::current_path());
  ::testing::internal::CaptureStdout();
  PLOTABS(1.0f, 1.0f, 3);
  for (int i = 1; i < MaxPrim - 10; ++i) PLOTABS(1.0f + 0.00001f * static_cast<float>(i), 1.0f, 2);
  std::vector<float> x(20, 3.0f), y(20, 3.0f);
  for (int i = 0; i < 20; ++i) y[i] += 0.1f * static_cast<float>(i);
  POLYLINEABS(x.data(), y.data(), 20, 0);
  REPLOT(2);
  std::string out = ::testing::internal::GetCapturedStdout();
  PLCLOSE();
  UNIT_CLOSE(21, true);
  fs::current_path(home);
  EXPECT_EQ(out.find(" *** Open error on kestrel_logfile, logging disabled\n"), 0u) << out;
  EXPECT_EQ(out.find("REPLOT"), std::string::npos) << out;
  std::vector<std::string> lines = read_lines("frozen.ps");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "%%Pages:    1");
  // The store holds the polyline's first 10 points (primitives 99991 to
  // 100000): its head is drawn, at x = 3 inches (2260 in tenths of a point)
  // from y = 3.0 (2260) up to y = 3.9 (72 * 3.9 + 10 = 290.8 points, 2908),
  // and nothing of its tail, which begins at y = 4.0 (2980).
  std::string body;
  for (const std::string& line : lines) body += line + "\n";
  EXPECT_NE(body.find(" 2260  2260 M"), std::string::npos) << body.substr(body.size() - 400);
  EXPECT_NE(body.find(" 2260  2908 L"), std::string::npos);
  EXPECT_EQ(body.find(" 2260  2980 L"), std::string::npos);
}

// Coordinates no drawing call would make (a damaged log file can hold
// anything) still replay without fault: NaN and huge values on every code
// that carries a point.
TEST_F(Replot, WildCoordinatesReplaySafely) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float wild[] = {nan, inf, -inf, 3.0e38f, -3.0e38f, 1.0e10f};
  UNIT_OPEN_TEXT(21, "wild.ps");
  PLOPEN(0.0f, 21, 0);
  for (float v : wild) {
    PUTPRIM(2, 3, 1.0f, 1.0f);
    PUTPRIM(2, 2, v, 2.0f);
    PUTPRIM(2, 2, 2.0f, v);
    PUTPRIM(4, 0, v, v);
    PUTPRIM(2, 2, 3.0f, 3.0f);
    PUTPRIM(4, 0, 1.0f, 1.0f);
    PUTPRIM(7, 1, 1.0f, 1.0f);
    PUTPRIM(7, 1, v, 5.0f);
    PUTPRIM(8, 1, 5.0f, v);
    PUTPRIM(7, 0, v, v);
    PUTPRIM(8, 0, 1.0f, 1.0f);
    PUTPRIM(9, 0, v, 0.0f);
    PUTPRIM(10, 0, 5.0f, v);
    PUTPRIM(2, 2, 4.0f, 4.0f);
    PUTPRIM(9, 0, 0.0f, 0.0f);
    PUTPRIM(10, 0, 11.0f, 8.5f);
  }
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  REPLOT(2);
  PLCLOSE();
  UNIT_CLOSE(21, true);
  std::vector<std::string> lines = read_lines("wild.ps");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "%%Pages:    1");
  // The last good line still ends the page: it continues the path from the
  // pen's place at (1, 1), so only its end is written.
  auto end = std::find(lines.begin(), lines.end(), "stroke showpage grestore");
  ASSERT_NE(end, lines.begin());
  EXPECT_EQ(*(end - 1), " 1540   820 L");
}

}  // namespace
