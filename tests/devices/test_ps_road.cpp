// PostScript output through the public calls: PLOPEN, PLOTABS, POLYLINEABS,
// NEWPEN, NEWPAT, NEWCOLOR, PLEND and PLCLOSE on device codes 2 and 4.
#include <gtest/gtest.h>

#include <filesystem>

#include "plt_internal.h"
#include "test_support.h"

namespace {

std::vector<std::string> golden(const std::string& name) {
  return read_lines(source_path("tests/devices/golden/" + name));
}

void expect_lines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

std::string title_line(const std::string& name) {
  std::string t = name;
  t.resize(80, ' ');
  return "%%Title: " + t;
}

class PsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    enter_scratch_dir(std::string("ps_road_") + info->name());
    PLINITIALIZE();
  }
};

}  // namespace

// A landscape plot on the default file holding one line from (1, 1) to
// (2, 1), through the public road: the 35-line file of ps_complete.ps,
// whose body is pen 1 and the solid pattern (sent by PLOPEN) and the line
// "  820   820 M  1540   820 L" (tenths of 72 x + 10 points).
TEST_F(PsRoad, CompleteFileThroughPlopen) {
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLCLOSE();
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
}

// Two plots on one selector: the second is a second page of the same file.
TEST_F(PsRoad, SecondPlotIsSecondPage) {
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.5f, 2.0f, 3);
  PLOTABS(1.0f, 1.0f, 2);
  PLCLOSE();
  expect_lines(read_lines("plot.ps"), golden("ps_two_pages.ps"));
}

// A negative selector gives one numbered file per plot.
TEST_F(PsRoad, NumberedFilePerPlot) {
  for (int i = 0; i < 3; ++i) {
    PLOPEN(0.0f, -1, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
  }
  PLCLOSE();
  std::vector<std::string> expected = golden("ps_complete.ps");
  for (const char* name : {"plot000.ps", "plot001.ps", "plot002.ps"}) {
    expected[1] = title_line(name);
    expect_lines(read_lines(name), expected);
  }
}

// A portrait plot into a unit the program opened; the unit stays open.
TEST_F(PsRoad, PortraitIntoExternalUnit) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(21, "mine.ps"));
  PLOPEN(-0.5f, 21, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLCLOSE();
  EXPECT_TRUE(UNIT_IS_OPEN(21));
  UNIT_CLOSE(21, true);
  expect_lines(read_lines("mine.ps"), golden("ps_portrait_unit.ps"));
}

// PLOPEN after PLCLOSE with the same selector adds the new plot's page to
// the file the first one finished: the file of two pages a plot each.
TEST_F(PsRoad, PlopenAfterPlcloseSameSelector) {
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLCLOSE();
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.5f, 2.0f, 3);
  PLOTABS(1.0f, 1.0f, 2);
  PLCLOSE();
  expect_lines(read_lines("plot.ps"), golden("ps_two_pages.ps"));
}

// Colour PostScript: PLOPEN sends colour 1 as an RGB record; a red line and
// a pen and pattern change follow in the order the core sends them
// (pen, pattern, colour), each stroking nothing because no path is pending.
TEST_F(PsRoad, ColourPostScriptRecords) {
  PLOPEN(0.0f, 0, 4);
  NEWPEN(2);
  NEWPAT(0x00FF);
  NEWCOLOR(3);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLCLOSE();
  const auto lines = read_lines("plot.ps");
  ASSERT_EQ(lines.size(), 40u);
  const std::vector<std::string> body(lines.begin() + 27, lines.begin() + 36);
  EXPECT_EQ(body, (std::vector<std::string>{"  0.25 SL", " [ ] 0 setdash", "     0    0    0 CO",
                                            "  0.50 SL", " [  8  8", " ] 0 setdash",
                                            "   255    0    0 CO", "  820   820 M  1540   820 L",
                                            "stroke showpage grestore"}));
}

// A filled polygon in the first spectrum colour on grey PostScript.
TEST_F(PsRoad, GreyFilledPolygon) {
  COLORSPECTRUMHUES(10, "RYGCBM");
  PLOPEN(0.0f, 0, 2);
  NEWCOLOR(-1);
  const float x[] = {1.0f, 2.0f, 1.5f, 1.0f};
  const float y[] = {1.0f, 1.0f, 2.0f, 1.0f};
  POLYLINEABS(x, y, 4, 1);
  PLCLOSE();
  const auto lines = read_lines("plot.ps");
  ASSERT_EQ(lines.size(), 40u);
  const std::vector<std::string> body(lines.begin() + 29, lines.begin() + 35);
  EXPECT_EQ(body, (std::vector<std::string>{"  820   820 M  1540   820 L", " 1180  1540 L", "  820   820 L",
                                            "  0.10 SG", " CFS", "  0.00 SG"}));
}
