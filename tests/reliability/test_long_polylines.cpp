// Open polylines longer than MaxPolyline: the first drawing sends them to
// the devices point by point, whatever their length, and every replay
// (REPLOT, PLSAVE in each format) must draw them the same way and let the
// program go on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "render_compare.h"
#include "test_support.h"

#ifdef PLT_WITH_PNG
#include "test_png_support.h"
#endif

namespace fs = std::filesystem;

namespace {

class LongPolylines : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("long_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_PNG_DPI");
    output_of([] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 0);  // the first PLOPEN resets the zoom; the tests' plots are later ones
      PLCLOSE();
    });
  }
};

// A sine wave of n points across the landscape page: 10 inches wide, two
// periods, an amplitude of 2.5 inches about y = 4.25.
void sine_polyline(int n) {
  std::vector<float> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    x[i] = 0.5f + 10.0f * t;
    y[i] = 4.25f + 2.5f * std::sin(4.0f * 3.14159265f * t);
  }
  POLYLINEABS(x.data(), y.data(), n, 0);
}

// The drawing records of page `page` (1 up) of a PostScript file: the lines
// from its %%Page: comment up to the next one or the trailer.
std::vector<std::string> page_of(const std::string& file, int page) {
  std::vector<std::string> lines;
  int at = 0;
  for (const std::string& line : read_lines(file)) {
    if (line.rfind("%%Page:", 0) == 0 || line.rfind("%%Trailer", 0) == 0) ++at;
    else if (at == page) lines.push_back(line);
  }
  return lines;
}

// 600 points, then a save in each format and a replay onto PostScript,
// in a child that ends with a status of its own: none of the replays ends
// it.  The saved PostScript is the direct page (PLSAVE writes colour
// PostScript, and the plot is drawn on device 4), the replay's page in
// plot.ps is the direct page again, and the PDF, SVG and PNG files draw
// what Ghostscript draws from the PostScript.
TEST_F(LongPolylines, SixHundredPointsSavedInEveryFormatAndReplayed) {
  EXPECT_EXIT(
      {
        std::freopen("console.txt", "w", stdout);
        PLOPEN(0.0f, 0, 4);
        NEWPEN(3);
        NEWCOLOR(3);
        sine_polyline(600);
        PLSAVE("long.ps");
        PLSAVE("long.pdf");
        PLSAVE("long.svg");
#ifdef PLT_WITH_PNG
        PLSAVE("long.png");
#endif
        REPLOT(4);
        PLCLOSE();
        std::fflush(stdout);
        std::exit(7);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(read_file("console.txt").find("***"), std::string::npos) << read_file("console.txt");

  const std::vector<std::string> direct = page_of("plot.ps", 1);
  // 600 points make 599 "L" records after the first "M": the whole wave.
  int segments = 0;
  for (const std::string& line : direct)
    if (line.size() > 2 && line.compare(line.size() - 2, 2, " L") == 0) ++segments;
  EXPECT_EQ(segments, 599);
  EXPECT_EQ(page_of("plot.ps", 2), direct) << "the replay's page";
  EXPECT_EQ(page_of("long.ps", 1), direct) << "the saved PostScript";

  if (!missing_readers().empty()) GTEST_SKIP() << "missing: " << missing_readers();
  expect_readers_agree("long", 1);
#ifdef PLT_WITH_PNG
  pngtest::expect_like_ghostscript({"long.png"}, "long.ps");
#endif
}

// A polyline longer than a block of the store, recorded across the log
// file's block boundaries, is replayed whole: the replay's page equals the
// direct one, point for point.
TEST_F(LongPolylines, PolylineAcrossLogFileBlocksReplayedWhole) {
  output_of([] {
    PLOPEN(0.0f, 0, 2);
    for (int k = 0; k < 30000; ++k) PLOTABS(1.0f, 1.0f, 3);  // the polyline starts inside block 1
    sine_polyline(250000);
    REPLOT(2);
    PLCLOSE();
  });
  const std::vector<std::string> direct = page_of("plot.ps", 1);
  ASSERT_GT(direct.size(), 1000u);
  EXPECT_EQ(page_of("plot.ps", 2), direct);
}

// A filled polygon longer than MaxPolyline is refused when first drawn
// and again, with the same message, by each replay; the program goes on
// and the rest of the plot is replayed.
TEST_F(LongPolylines, LongFilledPolygonRefusedAgainByTheReplay) {
  const std::string console = output_of([] {
    PLOPEN(0.0f, 0, 2);
    std::vector<float> x(MaxPolyline + 1, 2.0f), y(MaxPolyline + 1, 2.0f);
    x[1] = 4.0f;
    y[2] = 4.0f;
    POLYLINEABS(x.data(), y.data(), MaxPolyline + 1, 1);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    REPLOT(2);
    PLCLOSE();
  });
  const std::string refused = " polyline_1: array overflow.  Increase MaxPolyline.\n";
  // Once drawn, once replayed.
  const size_t first = console.find(refused);
  ASSERT_NE(first, std::string::npos) << console;
  const size_t second = console.find(refused, first + 1);
  ASSERT_NE(second, std::string::npos) << console;
  EXPECT_EQ(console.find(refused, second + 1), std::string::npos) << console;
  EXPECT_EQ(page_of("plot.ps", 2), page_of("plot.ps", 1));
}

}  // namespace
