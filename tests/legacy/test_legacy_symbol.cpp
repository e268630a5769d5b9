// Legacy SYMBOL, SYMBL, NUMBER and SOFFSET, observed through the pen-motion
// primitives they record (absolute coordinates; factor 1, origin 0, so
// user and absolute coincide).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

struct Pen {
  int ifunc;
  float x, y;
};

class LegacySymbol : public ::testing::Test {
 protected:
  void SetUp() override {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // no device: the store still records
    mark();
  }
  void mark() { from_ = PL_PRIMI.nprim; }
  // Primitives recorded since the last mark, as (code, operand).
  std::vector<std::pair<int, int>> codes() const {
    std::vector<std::pair<int, int>> out;
    for (int i = from_; i < PL_PRIMI.nprim; ++i)
      out.emplace_back(PL_PRIMI.primcode[i], PL_PRIMI.primval[i]);
    return out;
  }
  // Pen motions recorded since the last mark.
  std::vector<Pen> pens() const {
    std::vector<Pen> out;
    for (int i = from_; i < PL_PRIMI.nprim; ++i)
      if (PL_PRIMI.primcode[i] == 2)
        out.push_back({PL_PRIMI.primval[i], PL_PRIMR.primx[i], PL_PRIMR.primy[i]});
    return out;
  }
  std::vector<Pen> take() {
    auto p = pens();
    mark();
    return p;
  }
  int from_ = 0;
};

void expect_same(const std::vector<Pen>& a, const std::vector<Pen>& b, float tol = 0.0f) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].ifunc, b[i].ifunc);
    if (tol == 0.0f) {
      EXPECT_EQ(a[i].x, b[i].x);
      EXPECT_EQ(a[i].y, b[i].y);
    } else {
      EXPECT_NEAR(a[i].x, b[i].x, tol);
      EXPECT_NEAR(a[i].y, b[i].y, tol);
    }
  }
}

constexpr float Tol = 1e-5f;

TEST_F(LegacySymbol, TwoCharactersAndContinuation) {
  // Height 0.7: unit 0.1.  A's (2,2) on (1,1); its top (Y 9) at 1.7.
  SYMBOL(1.0f, 1.0f, 0.7f, "AB", 0.0f, 2);
  auto p = take();
  ASSERT_EQ(p.size(), 9u + 12u);  // A: 9 points, B: 12 points
  EXPECT_EQ(p[0].ifunc, 3);
  EXPECT_NEAR(p[0].x, 1.0f, Tol);
  EXPECT_NEAR(p[0].y, 1.0f, Tol);
  EXPECT_NEAR(p[6].y, 1.7f, Tol);  // (5,9), the top of the A
  // B starts one height (0.7) further right, with its own (2,2).
  EXPECT_EQ(p[9].ifunc, 3);
  EXPECT_NEAR(p[9].x, 1.7f, Tol);
  EXPECT_NEAR(p[9].y, 1.0f, Tol);
  // 999 continues after B: the next reference point is 1.4 right of the first.
  SYMBOL(999.0f, 999.0f, 0.7f, "T", 0.0f, 1);
  p = take();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0].x, 2.4f, Tol);  // T's (2,9)
  EXPECT_NEAR(p[0].y, 1.7f, Tol);
}

TEST_F(LegacySymbol, ContinuationPerCoordinate) {
  SYMBOL(1.0f, 1.0f, 0.7f, "A", 0.0f, 1);
  mark();
  SYMBOL(999.0f, 3.0f, 0.7f, "T", 0.0f, 1);  // x runs on, y is new
  auto p = take();
  EXPECT_NEAR(p[0].x, 1.7f, Tol);
  EXPECT_NEAR(p[0].y, 3.7f, Tol);
}

TEST_F(LegacySymbol, ShiftsRaiseAndLowerAndTakeNoRoom) {
  // X n Z o Y at height 0.7 from (1,1): grid origin (0.8, 0.8).  After X the
  // origin is at x 1.5; n raises it by 4 units (0.4) and the unit becomes
  // 0.07; Z's first point (2,9) is at (1.5 + 0.14, 1.2 + 0.63).  Z advances
  // 7 * 0.07 = 0.49; o brings the unit back to 0.1 and lowers by 4 units:
  // Y's first point (2,9) is at (1.99 + 0.2, 0.8 + 0.9).
  SYMBOL(1.0f, 1.0f, 0.7f, "XnZoY", 0.0f, 5);
  auto p = take();
  ASSERT_EQ(p.size(), 4u + 4u + 5u);  // X, Z, Y; n and o draw nothing
  EXPECT_NEAR(p[4].x, 1.64f, Tol);
  EXPECT_NEAR(p[4].y, 1.83f, Tol);
  EXPECT_NEAR(p[5].x, 1.5f + 0.42f, Tol);  // Z's (6,9): 0.28 wider, not 0.4
  EXPECT_NEAR(p[8].x, 2.19f, Tol);
  EXPECT_NEAR(p[8].y, 1.7f, Tol);
}

TEST_F(LegacySymbol, ShiftUpThenDownReturnsToBaselineAndSize) {
  SYMBOL(1.0f, 1.0f, 0.7f, "AA", 0.0f, 2);
  auto plain = take();
  SYMBOL(1.0f, 1.0f, 0.7f, "AnoA", 0.0f, 4);
  auto shifted = take();
  expect_same(shifted, plain, Tol);
  // Subscript first: o then n returns as well.
  SYMBOL(1.0f, 1.0f, 0.7f, "AonA", 0.0f, 4);
  expect_same(take(), plain, Tol);
  // A second shift in the same direction does nothing.
  SYMBOL(1.0f, 1.0f, 0.7f, "AnnA", 0.0f, 4);
  auto twice = take();
  SYMBOL(1.0f, 1.0f, 0.7f, "AnA", 0.0f, 3);
  expect_same(twice, take(), Tol);
}

TEST_F(LegacySymbol, NewLineAndBackspace) {
  const std::string nl = std::string("AB") + static_cast<char>(21) + "C";
  SYMBOL(1.0f, 1.0f, 0.7f, nl, 0.0f, 4);
  auto p = take();
  // New line: 12 units (1.2) below the line start's origin (0.8, 0.8); C's
  // first point (6,8) is then at (0.8 + 0.6, -0.4 + 0.8).
  ASSERT_EQ(p.size(), 9u + 12u + 8u);
  EXPECT_NEAR(p[21].x, 1.4f, Tol);
  EXPECT_NEAR(p[21].y, 0.4f, Tol);
  // Backspace: B lands on the A's cell.
  const std::string bs = std::string("A") + static_cast<char>(17) + "B";
  SYMBOL(1.0f, 1.0f, 0.7f, bs, 0.0f, 3);
  p = take();
  ASSERT_EQ(p.size(), 9u + 12u);
  EXPECT_NEAR(p[9].x, 1.0f, Tol);
  EXPECT_NEAR(p[9].y, 1.0f, Tol);
}

TEST_F(LegacySymbol, CentredSquareAndConnectingLine) {
  // Height 0.2 for a centred symbol: unit 0.05, square 0.2 wide on (3,3).
  const char sq = 0;
  SYMBOL(3.0f, 3.0f, 0.2f, std::string_view(&sq, 1), 0.0f, -1);
  auto p = take();
  const Pen want[] = {{3, 3.0f, 3.0f}, {2, 3.0f, 3.1f}, {2, 2.9f, 3.1f}, {2, 2.9f, 2.9f},
                      {2, 3.1f, 2.9f}, {2, 3.1f, 3.1f}, {2, 3.0f, 3.1f}, {2, 3.0f, 3.0f}};
  expect_same(p, std::vector<Pen>(std::begin(want), std::end(want)), Tol);
  // nchar -2: first a line from the pen to the centre.
  PLOT(0.5f, 0.5f, 3);
  mark();
  SYMBOL(3.0f, 3.0f, 0.2f, std::string_view(&sq, 1), 0.0f, -2);
  p = take();
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p[0].ifunc, 2);
  EXPECT_EQ(p[0].x, 3.0f);
  EXPECT_EQ(p[0].y, 3.0f);
  EXPECT_EQ(p.back().ifunc, 2);  // the pen ends on the centre
  EXPECT_NEAR(p.back().x, 3.0f, Tol);
  EXPECT_NEAR(p.back().y, 3.0f, Tol);
}

TEST_F(LegacySymbol, CodeBelow14IsTextWhenNcharIsPositive) {
  // With nchar 1 the square is an ordinary character: unit height/7 and
  // (2,2) on the reference point.
  const char sq = 0;
  SYMBOL(3.0f, 3.0f, 0.7f, std::string_view(&sq, 1), 0.0f, 1);
  auto p = take();
  ASSERT_EQ(p.size(), 8u);
  EXPECT_NEAR(p[2].x, 2.8f, Tol);  // (0,4)
  EXPECT_NEAR(p[2].y, 3.2f, Tol);
}

TEST_F(LegacySymbol, RightAnglesAreExactWhateverTheTurns) {
  SYMBOL(2.0f, 2.0f, 0.7f, "T", 90.0f, 1);
  auto at90 = take();
  for (float angle : {-270.0f, 450.0f}) {
    SCOPED_TRACE(angle);
    SYMBOL(2.0f, 2.0f, 0.7f, "T", angle, 1);
    expect_same(take(), at90);
  }
  // At 90 degrees T's (2,9) lies 0.7 to the left of the reference point.
  EXPECT_NEAR(at90[0].x, 1.3f, Tol);
  EXPECT_EQ(at90[0].y, 2.0f);
  // -90: cosine 0, sine -1: 0.7 to the right.
  SYMBOL(2.0f, 2.0f, 0.7f, "T", -90.0f, 1);
  auto p = take();
  EXPECT_NEAR(p[0].x, 2.7f, Tol);
  EXPECT_EQ(p[0].y, 2.0f);
}

TEST_F(LegacySymbol, HeightZeroKeepsUnitAndAngle) {
  SYMBOL(2.0f, 2.0f, 0.7f, "A", 90.0f, 1);
  mark();
  SYMBOL(999.0f, 999.0f, 0.0f, "T", 0.0f, 1);  // angle ignored
  auto p = take();
  // Continuing up the page: T's (2,9) 0.7 left of the next reference point.
  EXPECT_NEAR(p[0].x, 1.3f, Tol);
  EXPECT_NEAR(p[0].y, 2.7f, Tol);
}

TEST_F(LegacySymbol, NcharZeroDrawsOneCharacter) {
  SYMBOL(1.0f, 1.0f, 0.7f, "AB", 0.0f, 0);
  EXPECT_EQ(take().size(), 9u);
  SYMBOL(1.0f, 1.0f, 0.7f, "AB", 0.0f, -1);
  EXPECT_EQ(take().size(), 9u);
  // More characters than the text holds: only the text is read.
  SYMBOL(1.0f, 1.0f, 0.7f, "AB", 0.0f, 40);
  EXPECT_EQ(take().size(), 21u);
}

TEST_F(LegacySymbol, TopBitIsDropped) {
  SYMBOL(1.0f, 1.0f, 0.7f, "A", 0.0f, 1);
  auto plain = take();
  const char high = static_cast<char>('A' | 0x80);
  SYMBOL(1.0f, 1.0f, 0.7f, std::string_view(&high, 1), 0.0f, 1);
  expect_same(take(), plain);
}

TEST_F(LegacySymbol, DrawsSolidAndRestoresThePattern) {
  NEWPAT(0x0F0F);
  PLOT(0.5f, 0.5f, 3);
  mark();
  const char sq = 0;
  SYMBOL(3.0f, 3.0f, 0.2f, std::string_view(&sq, 1), 0.0f, -2);
  auto c = codes();
  // The connecting line first, in the caller's pattern; then solid strokes;
  // then the caller's pattern again.
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], std::make_pair(2, 2));
  EXPECT_EQ(c[1], std::make_pair(5, -1));
  EXPECT_EQ(c.back(), std::make_pair(5, 0x0F0F));
  int pat;
  GETPAT(pat);
  EXPECT_EQ(pat, 0x0F0F);
  // A solid caller records no pattern changes.
  NEWPAT(-1);
  mark();
  SYMBOL(3.0f, 3.0f, 0.2f, "AB", 0.0f, 2);
  for (auto [code, operand] : codes()) EXPECT_EQ(code, 2);
}

TEST_F(LegacySymbol, SymblDrawsTheLowByteOrComplains) {
  const char sq = 5;
  SYMBOL(2.0f, 2.0f, 0.2f, std::string_view(&sq, 1), 0.0f, -1);
  auto direct = take();
  SYMBL(2.0f, 2.0f, 0.2f, 0x305, 0.0f, -1);  // low byte 5: the diamond
  expect_same(take(), direct);

  SYMBL(2.0f, 2.0f, 0.2f, 5, 0.0f, 0);
  EXPECT_TRUE(take().empty());
  ::testing::internal::CaptureStdout();
  SYMBL(2.0f, 2.0f, 0.2f, 5, 0.0f, 3);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " Bad NC argument to SYMBL            3\n");
  EXPECT_TRUE(take().empty());
}

TEST_F(LegacySymbol, NumberDrawsTheCharactersOfTheStrokeFontRules) {
  // The texts PLNUMBABS writes for these numbers: half-up rounding at the
  // last shown place; ndec 0 keeps a point, -1 drops it, below -1 cuts
  // digits.
  struct Case {
    float value;
    int ndec;
    const char* text;
  };
  const Case cases[] = {
      {2.5f, -1, "3"},           {-0.5f, 2, "-0.50"},     {20000.0f, 3, "20000.000"},
      {20000.0f, 0, "20000."},   {20000.0f, -1, "20000"}, {20000.0f, -4, "20"},
      {9.996f, 2, "10.00"},      {123.456f, 2, "123.46"}, {-0.001f, 2, "-0.00"},
      {12345.0f, -3, "123"},     {151.0f, -3, "1"},       {0.0f, 0, "0."},
      {99.5f, -1, "100"},        {-3.0f, -1, "-3"},       {7.0f, 3, "7.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NUMBER(1.0f, 2.0f, 0.1f, c.value, 30.0f, c.ndec);
    auto number = take();
    SYMBOL(1.0f, 2.0f, 0.1f, c.text, 30.0f, static_cast<int>(std::string(c.text).size()));
    expect_same(number, take());
  }
}

TEST(LegacySoffset, BuildsTablesByRepeatedAdditionAndLeavesEntryZero) {
  float xt[14], yt[14];
  xt[0] = 42.0f;
  yt[0] = -42.0f;
  SOFFSET(0.5f, 0.6f, 0.8f, xt, yt);
  EXPECT_EQ(xt[0], 42.0f);
  EXPECT_EQ(yt[0], -42.0f);
  float a = 0.5f * 0.6f, b = 0.5f * 0.8f, sa = 0.0f, sb = 0.0f;
  for (int n = 1; n <= 13; ++n) {
    sa += a;
    sb += b;
    EXPECT_EQ(xt[n], sa);
    EXPECT_EQ(yt[n], sb);
  }
}

}  // namespace

// The same bound for the legacy NUMBER.
TEST(LegacyNumberBounds, HugeDecimalCountsStopAtTheLastDecimalAFloatCarries) {
  PLOTS(0, -1, 0);
  NUMBER(1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 149);
  const int at_149 = PL_PRIMI.nprim;
  PLOTS(0, -1, 0);
  NUMBER(1.0f, 1.0f, 0.1f, 1.0f, 0.0f, 2000000000);
  EXPECT_EQ(PL_PRIMI.nprim, at_149);
}
