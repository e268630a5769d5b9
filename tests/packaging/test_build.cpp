// A program that includes only the public header builds, links and runs:
// the calls compile as a calling program writes them (literals for the
// values passed in, a plain char array for a text handed back) and reach
// the plot core, the PostScript device, the colour table, the stroke fonts,
// the legacy calls and the file units.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libPlt.h"
#include "test_support.h"

namespace {

bool holds_run(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

TEST(Build, PublicCallsAsWrittenBuildAndRun) {
  enter_scratch_dir("build_public_calls");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLCHAR(999.0f, 999.0f, 0.04f, "Kestrel ", 0.0f, -1);
  char name[22];
  int r = -9, g = -9, b = -9;
  GETCOLORRGB(3, r, g, b, name);
  const float x[5] = {3.0f, 4.0f, 4.0f, 3.0f, 3.0f}, y[5] = {3.0f, 3.0f, 4.0f, 4.0f, 3.0f};
  POLYLINE(x, y, 5, 1);
  PLCLOSE();

  // Default colour 3 is red, 255, 0, 0, named "RED" blank-padded to the
  // array's 22 characters.
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(std::string(name, sizeof name), "RED" + std::string(19, ' '));

  // Device code 2 writes grey PostScript to "plot.ps", 72 points per inch
  // plus 10, in tenths of a point: the line (1, 1)-(2, 1) is 820 to 1540;
  // the square (3, 3)-(4, 4) is 2260 to 2980, filled in colour 1, black,
  // with no return to black after it.
  const std::vector<std::string> lines = read_lines("plot.ps");
  EXPECT_TRUE(holds_run(lines, {"  820   820 M  1540   820 L"}));
  EXPECT_TRUE(holds_run(lines, {" 2260  2260 M  2980  2260 L", " 2980  2980 L", " 2260  2980 L", " 2260  2260 L",
                                "  0.00 SG", " CFS", "stroke showpage grestore"}));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "%%Pages:    1");
  EXPECT_FALSE(UNIT_IS_OPEN(80));  // PLCLOSE closed the default unit

  // The legacy bit rotation: 0x1234 turned 8 bits toward the high end,
  // masked with 255, is its high byte.
  EXPECT_EQ(IRAM(0x1234, -8, 255), 0x12);
}

}  // namespace
