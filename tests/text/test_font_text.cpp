// Text, marker symbols and numbers as pen strokes: observed through the
// primitive store (every stroke is a PLOTABS primitive), the pen position,
// the line pattern and the PostScript records the strokes become.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

std::vector<Prim> prims_since(int from) { return recorded_primitives(from); }

// Only the pen steps (code 2).
std::vector<Prim> steps_since(int from) {
  std::vector<Prim> out;
  for (const Prim& p : prims_since(from))
    if (p.code == 2) out.push_back(p);
  return out;
}

int draws(const std::vector<Prim>& steps) {
  int n = 0;
  for (const Prim& p : steps) n += (p.operand == 2);
  return n;
}

class FontText : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("font_text_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // no device: the store still records every stroke
    mark = PL_PRIMI.nprim;
  }
  void TearDown() override { PLCLOSE(); }
  int mark = 0;
};

// At size 64 a grid unit is exactly one absolute unit, so the pen steps
// are the glyph's own coordinates.
TEST_F(FontText, ExampleGlyphsDecodeToTheirStrokes) {
  struct Case {
    const char* text;
    std::vector<Prim> steps;  // without the final move to the next cell
  };
  const Case cases[] = {
      {"A", {{2, 3, 0, 0}, {2, 2, 0, 56}, {2, 2, 5, 67}, {2, 2, 12, 72}, {2, 2, 28, 72}, {2, 2, 35, 67},
             {2, 2, 40, 56}, {2, 2, 40, 0}, {2, 3, 0, 34}, {2, 2, 40, 34}}},
      {"H", {{2, 3, 0, 0}, {2, 2, 0, 72}, {2, 3, 40, 0}, {2, 2, 40, 72}, {2, 3, 0, 40}, {2, 2, 40, 40}}},
      {"1", {{2, 3, 10, 62}, {2, 2, 20, 72}, {2, 2, 20, 0}, {2, 3, 10, 0}, {2, 2, 30, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int from = PL_PRIMI.nprim;
    PLCHARABS(0.0f, 0.0f, 64.0f, c.text, 0.0f, 1);
    std::vector<Prim> expected = c.steps;
    expected.push_back({2, 3, 64, 0});
    EXPECT_EQ(steps_since(from), expected);
  }
}

TEST_F(FontText, TextEdgeCasesThroughThePen) {
  struct Case {
    const char* name;
    float x, y, size;
    std::string text;
    float angle;
    int nchar;
    float pen_x, pen_y;  // pen before the call
    int ndraws;          // -1: not checked
    float first_x, first_y;  // first pen step (a move)
    float end_x, end_y;      // pen after the call, reached by a move
  };
  const Case cases[] = {
      // A's strokes lie in x 0..0.625; B begins at x = 1 (first word M(0,0)).
      // A has 8 draws, B 14.
      {"AB", 0, 0, 1, "AB", 0, 2, 0, 0, 22, 0, 0, 2, 0},
      // Up the y axis: the cells follow each other upward.
      {"AB at 90", 0, 0, 1, "AB", 90, 2, 0, 0, 22, 0, 0, 0, 2},
      // nchar -1: the declared length, the trailing blank included.
      {"declared length", 1, 1, 0.5f, "Kestrel ", 0, -1, 0, 0, -1, 1, 1, 5, 1},
      // x from the pen (3, 4), y as given; H starts at its origin.
      {"x sentinel", 999, 5, 1, "H", 0, 1, 3, 4, 3, 3, 5, 4, 5},
      {"y sentinel", 2, 999, 1, "H", 0, 1, 3, 4, 3, 2, 4, 3, 4},
      // Blanks and characters outside the set draw nothing but advance.
      {"blanks", 0, 0, 1, "   ", 0, 3, 0, 0, 0, 3, 0, 3, 0},
      {"outside the set", 0, 0, 2, std::string("\x01\x7f\xe9", 3), 0, 3, 0, 0, 0, 6, 0, 6, 0},
      // More characters asked for than the text holds: the text's own length.
      {"nchar too large", 0, 0, 1, "AB", 0, 5, 0, 0, 22, 0, 0, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLOTABS(c.pen_x, c.pen_y, 3);
    const int from = PL_PRIMI.nprim;
    PLCHARABS(c.x, c.y, c.size, c.text, c.angle, c.nchar);
    const std::vector<Prim> steps = steps_since(from);
    ASSERT_FALSE(steps.empty());
    if (c.ndraws >= 0) { EXPECT_EQ(draws(steps), c.ndraws); }
    EXPECT_EQ(steps.front().operand, 3);
    EXPECT_NEAR(steps.front().x, c.first_x, 1e-6f);
    EXPECT_NEAR(steps.front().y, c.first_y, 1e-6f);
    EXPECT_EQ(steps.back().operand, 3);
    float px, py;
    GETLASTXYABS(px, py);
    EXPECT_NEAR(px, c.end_x, 1e-6f);
    EXPECT_NEAR(py, c.end_y, 1e-6f);
  }
}

TEST_F(FontText, FirstCellHoldsAAndSecondStartsOneSizeOn) {
  PLCHARABS(0.0f, 0.0f, 1.0f, "AB", 0.0f, 2);
  const std::vector<Prim> steps = steps_since(mark);
  // A: 10 steps, then B's first move at its origin (1, 0).
  for (int i = 0; i < 10; ++i) {
    EXPECT_GE(steps[i].x, 0.0f);
    EXPECT_LE(steps[i].x, 0.625f);
  }
  EXPECT_EQ(steps[10], (Prim{2, 3, 1.0f, 0.0f}));
}

TEST_F(FontText, AngleRotatesEveryPointAboutTheStart) {
  PLCHARABS(1.0f, 1.0f, 1.0f, "H", 90.0f, 1);
  const std::vector<Prim> steps = steps_since(mark);
  ASSERT_EQ(steps.size(), 7u);
  // H's draw to (0,72) goes left by 1.125 at 90 degrees; (40,0) goes up by 0.625.
  EXPECT_NEAR(steps[1].x, 1.0f - 1.125f, 1e-6f);
  EXPECT_NEAR(steps[1].y, 1.0f, 1e-6f);
  EXPECT_NEAR(steps[2].x, 1.0f, 1e-6f);
  EXPECT_NEAR(steps[2].y, 1.625f, 1e-6f);
}

TEST_F(FontText, PatternIsSolidForTheStrokesAndRestoredAfter) {
  struct Case {
    const char* name;
    int pattern, nchar;
  };
  const Case cases[] = {{"dashed", 0x00FF, 1}, {"dashed, nchar 0", 0x00FF, 0}, {"solid", -1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NEWPAT(c.pattern);
    const int from = PL_PRIMI.nprim;
    PLCHARABS(0.0f, 0.0f, 1.0f, "H", 0.0f, c.nchar);
    std::vector<Prim> prims = prims_since(from);
    int ipat;
    GETPAT(ipat);
    EXPECT_EQ(ipat, c.pattern);
    if (c.pattern == -1) {
      for (const Prim& p : prims) EXPECT_NE(p.code, 5) << "no pattern change for solid";
      continue;
    }
    ASSERT_GE(prims.size(), 2u);
    EXPECT_EQ(prims.front(), (Prim{5, -1, 0, 0}));
    EXPECT_EQ(prims.back(), (Prim{5, c.pattern, 0, 0}));
    EXPECT_EQ(prims.size(), c.nchar == 0 ? 2u : 9u);  // H: 6 steps and the final move
  }
}

TEST_F(FontText, SymbolConnectingLineKeepsTheCallersPattern) {
  PLOTABS(0.0f, 0.0f, 3);
  NEWPAT(0xF0F0);
  const int from = PL_PRIMI.nprim;
  PLSYMBABS(2.0f, 2.0f, 1.0f, 3, 0.0f, 1);
  const std::vector<Prim> p = prims_since(from);
  // Connect (dashed), switch to solid, the plus, back to the centre, restore.
  const float r = 37.0f / 64.0f;
  const std::vector<Prim> expected = {
      {2, 2, 2, 2}, {5, -1, 0, 0}, {2, 3, 2, 2 + r}, {2, 2, 2, 2 - r}, {2, 3, 2 - r, 2},
      {2, 2, 2 + r, 2}, {2, 3, 2, 2}, {5, 0xF0F0, 0, 0}};
  EXPECT_EQ(p, expected);
}

TEST_F(FontText, SymbolNumbersRepeatEveryFourteenAndNegativesMostlyDrawNothing) {
  auto symbol_steps = [](int isym) {
    PLOTABS(5.0f, 5.0f, 3);
    const int from = PL_PRIMI.nprim;
    PLSYMBABS(1.0f, 1.0f, 0.5f, isym, 0.0f, 0);
    return steps_since(from);
  };
  struct Case {
    int isym, same_as;  // same_as -1: draws nothing
  };
  const Case cases[] = {{27, 13}, {14, 0}, {15, 1}, {-14, 0}, {-28, 0}, {-1, -1}, {-15, -1}, {-13, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.isym);
    const std::vector<Prim> got = symbol_steps(c.isym);
    if (c.same_as < 0) {
      // Only the move back to the centre.
      EXPECT_EQ(got, (std::vector<Prim>{{2, 3, 1, 1}}));
    } else {
      EXPECT_EQ(got, symbol_steps(c.same_as));
      EXPECT_GT(got.size(), 1u);
    }
    float px, py;
    GETLASTXYABS(px, py);
    EXPECT_EQ(px, 1.0f);
    EXPECT_EQ(py, 1.0f);
  }
}

TEST_F(FontText, SymbolAtTheSentinelIsCentredOnThePen) {
  PLOTABS(3.0f, 4.0f, 3);
  const int from = PL_PRIMI.nprim;
  PLSYMBABS(999.0f, 999.0f, 1.0f, 4, 0.0f, 0);
  const std::vector<Prim> steps = steps_since(from);
  ASSERT_EQ(steps.size(), 5u);
  const float d = 27.0f / 64.0f;
  EXPECT_EQ(steps[0], (Prim{2, 3, 3 - d, 4 + d}));
  EXPECT_EQ(steps[4], (Prim{2, 3, 3, 4}));
}

// Each case drawn by PLNUMBABS must give the same strokes as its expected
// characters drawn one by one, each continuing at 999.0.
TEST_F(FontText, NumbersFollowTheDigitRules) {
  struct Case {
    float value;
    int ndig;
    const char* shown;
  };
  const Case cases[] = {
      {0.25f, 2, "0.25"},      {123.456f, 2, "123.46"}, {9.996f, 2, "10.00"},  {0.004f, 2, "0.00"},
      {2.5f, 0, "3."},         {0.0f, 0, "0."},         {2.5f, -1, "3"},       {99.5f, -1, "100"},
      {12345.0f, -3, "123"},   {151.0f, -3, "1"},       {-0.001f, 2, "-0.00"}, {-3.0f, -1, "-3"},
      {7.0f, 3, "7.000"},      {0.0f, -1, "0"},
      // ndig -2: rounded to an integer, the last digit cut off.
      {12345.0f, -2, "1234"},
      {0.5f, -1, "1"},
      // Negative zero is not below zero: no sign.
      {-0.0f, 2, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const int from = PL_PRIMI.nprim;
    PLNUMBABS(1.0f, 2.0f, 0.5f, c.value, 0.0f, c.ndig);
    const std::vector<Prim> got = prims_since(from);
    float ex, ey;
    GETLASTXYABS(ex, ey);
    const int from_ref = PL_PRIMI.nprim;
    const std::string shown = c.shown;
    for (size_t i = 0; i < shown.size(); ++i) {
      const float x = i == 0 ? 1.0f : 999.0f, y = i == 0 ? 2.0f : 999.0f;
      PLCHARABS(x, y, 0.5f, shown.substr(i, 1), 0.0f, 1);
    }
    EXPECT_EQ(got, prims_since(from_ref));
    // One cell per character shown.
    EXPECT_FLOAT_EQ(ex, 1.0f + 0.5f * static_cast<float>(shown.size()));
    EXPECT_FLOAT_EQ(ey, 2.0f);
  }
}

TEST_F(FontText, NumberThatIsNotFiniteDrawsNothingAndSaysSo) {
  for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    const int from = PL_PRIMI.nprim;
    testing::internal::CaptureStdout();
    PLNUMBABS(1.0f, 1.0f, 0.5f, v, 0.0f, 2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(PL_PRIMI.nprim, from);
    EXPECT_EQ(out, " PLNUMBABS: value is not a finite number, nothing drawn\n");
  }
}

TEST_F(FontText, ExtremeDigitCountsStayDefined) {
  // ndig far below -1: every digit is cut off, 0 remains.
  const int from = PL_PRIMI.nprim;
  PLNUMBABS(0.0f, 0.0f, 1.0f, 12345.0f, 0.0f, std::numeric_limits<int>::min());
  const std::vector<Prim> got = prims_since(from);
  const int from_ref = PL_PRIMI.nprim;
  PLCHARABS(0.0f, 0.0f, 1.0f, "0", 0.0f, 1);
  EXPECT_EQ(got, prims_since(from_ref));
  // The largest float prints all its 39 integer digits.
  PLNUMBABS(0.0f, 0.0f, 1.0f, std::numeric_limits<float>::max(), 0.0f, -1);
  float px, py;
  GETLASTXYABS(px, py);
  EXPECT_FLOAT_EQ(px, 39.0f);
}

TEST_F(FontText, UserFormsConvertPositionAndScaleSizeByTheXFactor) {
  NEWORIGIN(1.0f, 0.5f);
  NEWFACTORS(2.0f, 3.0f);
  struct Case {
    const char* name;
    void (*user)();
    void (*abs)();
  };
  // User (1, 1) is absolute (2*1 + 1, 3*1 + 0.5) = (3, 3.5); size 0.25 becomes 0.5.
  const Case cases[] = {
      {"PLCHAR", [] { PLCHAR(1.0f, 1.0f, 0.25f, "Hk", 0.0f, 2); },
       [] { PLCHARABS(3.0f, 3.5f, 0.5f, "Hk", 0.0f, 2); }},
      {"PLSLAN", [] { PLSLAN(1.0f, 1.0f, 0.25f, "Hk", 30.0f, 2); },
       [] { PLSLANABS(3.0f, 3.5f, 0.5f, "Hk", 30.0f, 2); }},
      {"PLMATH", [] { PLMATH(1.0f, 1.0f, 0.25f, "Hk", 0.0f, 2); },
       [] { PLMATHABS(3.0f, 3.5f, 0.5f, "Hk", 0.0f, 2); }},
      {"PLSYMB", [] { PLSYMB(1.0f, 1.0f, 0.25f, 13, 0.0f, 1); },
       [] { PLSYMBABS(3.0f, 3.5f, 0.5f, 13, 0.0f, 1); }},
      {"PLNUMB", [] { PLNUMB(1.0f, 1.0f, 0.25f, -12.5f, 0.0f, 1); },
       [] { PLNUMBABS(3.0f, 3.5f, 0.5f, -12.5f, 0.0f, 1); }},
      // The sentinel passes through unconverted: x stays at the pen.
      {"PLCHAR sentinel", [] { PLCHAR(999.0f, 1.0f, 0.25f, "H", 0.0f, 1); },
       [] { PLCHARABS(999.0f, 3.5f, 0.5f, "H", 0.0f, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PLOTABS(0.25f, 0.75f, 3);
    const int from = PL_PRIMI.nprim;
    c.user();
    const std::vector<Prim> user = prims_since(from);
    PLOTABS(0.25f, 0.75f, 3);
    const int from_abs = PL_PRIMI.nprim;
    c.abs();
    EXPECT_EQ(user, prims_since(from_abs));
    EXPECT_GT(user.size(), 3u);
  }
}

// ---- Through the PostScript device ---------------------------------------------------

// Drawing records of the first page: what follows the page set-up up to its end.
std::vector<std::string> first_page_body(const std::string& path) {
  std::vector<std::string> body;
  bool in_body = false;
  for (const std::string& line : read_lines(path)) {
    if (line == " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG") {
      in_body = true;
    } else if (line == "stroke showpage grestore") {
      break;
    } else if (in_body && line != "% Rotate and translate for Landscape format" &&
               line.rfind(" 612    0 translate", 0) != 0) {
      body.push_back(line);
    }
  }
  return body;
}

class FontPostScript : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("font_ps_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

// A point (x, y) in inches is written as 10*(72*x + 10) tenths of a point.
// Glyph units at size 1 are multiples of 1/64, so every value below is exact.
TEST_F(FontPostScript, StrokesBecomeMoveAndLineRecords) {
  struct Case {
    const char* name;
    void (*draw)();
    std::vector<std::string> records;
  };
  const Case cases[] = {
      // H at (1,1): x 1 and 1.625 -> 820, 1270; y 1, 2.125, 1.625 -> 820, 1630, 1270.
      {"H", [] { PLCHARABS(1.0f, 1.0f, 1.0f, "H", 0.0f, 1); },
       {"  820   820 M   820  1630 L", " 1270   820 M  1270  1630 L", "  820  1270 M  1270  1270 L"}},
      // Plus at (2,2): arms of 37/64 = 0.578125 in: 2 +- r -> 195.625, 112.375 pt.
      {"plus", [] { PLSYMBABS(2.0f, 2.0f, 1.0f, 3, 0.0f, 0); },
       {" 1540  1956 M  1540  1123 L", " 1123  1540 M  1956  1540 L"}},
      // 7 at (1,1): M(0,72) D(40,72) D(12,0); 1 + 12/64 = 1.1875 -> 95.5 pt.
      // The second draw continues the path.
      {"number 7", [] { PLNUMBABS(1.0f, 1.0f, 1.0f, 7.0f, 0.0f, -1); },
       {"  820  1630 M  1270  1630 L", "  955   820 L"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    enter_scratch_dir(std::string("font_ps_records_") + c.name);
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    c.draw();
    PLCLOSE();
    std::vector<std::string> body = first_page_body("plot.ps");
    ASSERT_GE(body.size(), 2u);
    // PLOPEN's own pen and pattern records come first.
    EXPECT_EQ(body[0], "  0.25 SL");
    EXPECT_EQ(body[1], " [ ] 0 setdash");
    body.erase(body.begin(), body.begin() + 2);
    EXPECT_EQ(body, c.records);
  }
}

TEST_F(FontPostScript, TextInADashedPlotSendsNoDashRecords) {
  // The strokes are solid, as was already sent; the restored dash goes out
  // only with the next ordinary line.
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  NEWPAT(0x00FF);
  PLCHARABS(1.0f, 1.0f, 1.0f, "-", 0.0f, 1);  // minus: M(0,36) D(40,36), y 1.5625 -> 122.5 pt
  PLOTABS(1.0f, 3.0f, 3);
  PLOTABS(2.0f, 3.0f, 2);
  PLCLOSE();
  std::vector<std::string> body = first_page_body("plot.ps");
  ASSERT_GE(body.size(), 5u);
  EXPECT_EQ(body[2], "  820  1225 M  1270  1225 L");
  EXPECT_EQ(body.back(), "  820  2260 M  1540  2260 L");
  int dashes = 0;
  for (size_t i = 2; i + 1 < body.size(); ++i) dashes += body[i].find("setdash") != std::string::npos;
  EXPECT_EQ(dashes, 1) << "one dash record, for the line after the text";
}

}  // namespace

// A decimal count past what a float can carry draws what 149 decimals
// draw, instead of running on for a billion digits.
TEST(FontNumbers, HugeDecimalCountsStopAtTheLastDecimalAFloatCarries) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLNUMBABS(1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 149);
  const int at_149 = PL_PRIMI.nprim;
  PLOPEN(0.0f, 0, 0);
  PLNUMBABS(1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 1000000000);
  EXPECT_EQ(PL_PRIMI.nprim, at_149);
}
