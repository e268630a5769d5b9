// Legacy LINE and CURVE, observed through the pen-motion primitives they
// record (factor 1, origin 0: user and absolute coincide).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

struct Pen {
  int ifunc;
  float x, y;
};

class LegacyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
  }
  std::vector<Pen> take() {
    std::vector<Pen> out;
    for (int i = from_; i < PL_PRIMI.nprim; ++i)
      if (PL_PRIMI.primcode[i] == 2)
        out.push_back({PL_PRIMI.primval[i], PL_PRIMR.primx[i], PL_PRIMR.primy[i]});
    from_ = PL_PRIMI.nprim;
    return out;
  }
  void pen_at(float x, float y) {
    PLOT(x, y, 3);
    take();
  }
  int from_ = 0;
};

// A scaled data array: values, then firstv and deltav.
std::vector<float> scaled(std::vector<float> v, float firstv, float deltav) {
  v.push_back(firstv);
  v.push_back(deltav);
  return v;
}

// Data points 1..n at (10 + 10 j, 5 + 5 j^2 / 10) with firstv 10 / 5 and
// deltav 10 / 5: plot positions (j, j^2 / 10).
struct Series {
  std::vector<float> x, y;
};
Series series(int n) {
  std::vector<float> x, y;
  for (int j = 1; j <= n; ++j) {
    x.push_back(10.0f + 10.0f * static_cast<float>(j));
    y.push_back(5.0f + 5.0f * static_cast<float>(j * j) / 10.0f);
  }
  return {scaled(x, 10.0f, 10.0f), scaled(y, 5.0f, 5.0f)};
}

// Data points that got a centred square 0.08 high: the square's first
// stroke goes from the centre 0.04 straight up.
std::vector<int> symbol_points(const std::vector<Pen>& p, int npts) {
  std::vector<int> out;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (std::abs(p[i + 1].x - p[i].x) > 1e-5f || std::abs(p[i + 1].y - p[i].y - 0.04f) > 1e-5f)
      continue;
    for (int j = 1; j <= npts; ++j) {
      const float jx = static_cast<float>(j), jy = static_cast<float>(j * j) / 10.0f;
      if (std::abs(p[i].x - jx) < 1e-5f && std::abs(p[i].y - jy) < 1e-5f) out.push_back(j);
    }
  }
  return out;
}

TEST_F(LegacyLine, SymbolsOnTheSamePointsForwardsAndBackwards) {
  struct Case {
    int npts;
    float penx, peny;
    std::vector<int> symbols;
    int first_point;
  };
  const Case cases[] = {
      {10, 0.0f, 0.0f, {1, 4, 7, 10}, 1},
      {10, 20.0f, 20.0f, {10, 7, 4, 1}, 10},
      {11, 0.0f, 0.0f, {1, 4, 7, 10}, 1},
      {11, 20.0f, 20.0f, {10, 7, 4, 1}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.npts << " points, pen " << c.penx);
    Series s = series(c.npts);
    pen_at(c.penx, c.peny);
    LINE(s.x.data(), s.y.data(), c.npts, 1, 3, 0);
    auto p = take();
    EXPECT_EQ(symbol_points(p, c.npts), c.symbols);
    // The first thing drawn is at the first point: a move (a symbol starts
    // with a move to its centre, too).
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].ifunc, 3);
    EXPECT_FLOAT_EQ(p[0].x, static_cast<float>(c.first_point));
    // Lines: every later point is reached by a draw.
    for (int j = 1; j <= c.npts; ++j) {
      if (j == c.first_point) continue;
      bool drawn = false;
      for (const Pen& q : p)
        drawn = drawn || (q.ifunc == 2 && q.x == static_cast<float>(j) &&
                          std::abs(q.y - static_cast<float>(j * j) / 10.0f) < 1e-5f);
      EXPECT_TRUE(drawn) << "point " << j;
    }
  }
}

TEST_F(LegacyLine, SymbolsOnlyAndLinesOnly) {
  Series s = series(10);
  pen_at(0.0f, 0.0f);
  LINE(s.x.data(), s.y.data(), 10, 1, -2, 0);
  auto p = take();
  EXPECT_EQ(symbol_points(p, 10), (std::vector<int>{1, 3, 5, 7, 9}));
  EXPECT_EQ(p.size(), 5u * 8u);  // five squares, nothing else
  for (size_t i = 0; i < p.size(); i += 8) EXPECT_EQ(p[i].ifunc, 3);

  pen_at(0.0f, 0.0f);
  LINE(s.x.data(), s.y.data(), 10, 1, 0, 0);
  p = take();
  ASSERT_EQ(p.size(), 10u);
  EXPECT_EQ(p[0].ifunc, 3);
  for (int j = 1; j <= 10; ++j) {
    EXPECT_FLOAT_EQ(p[j - 1].x, static_cast<float>(j));
    if (j > 1) { EXPECT_EQ(p[j - 1].ifunc, 2); }
  }
}

// A symbol interval beyond the count, up to the most negative code, marks
// point 1 and no other, whichever end the line starts from.
TEST_F(LegacyLine, HugeSymbolIntervalMarksPointOneOnly) {
  struct Case {
    int lintyp;
    float penx;   // 0: forwards from point 1; 20: backwards from point 10
    size_t pens;  // a square is 8 pen moves, 9 more with a line to it
  } const cases[] = {
      {INT_MAX, 0.0f, 8u + 9u},            // square at 1, lines to 2..10
      {INT_MIN, 0.0f, 8u},                 // the square alone
      {INT_MIN + 1, 0.0f, 8u},
      {INT_MIN, 20.0f, 8u},
      {INT_MAX, 20.0f, 1u + 8u + 1u + 8u},  // move to 10, lines to 9..2, line and square at 1
  };
  Series s = series(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lintyp);
    pen_at(c.penx, 0.0f);
    LINE(s.x.data(), s.y.data(), 10, 1, c.lintyp, 0);
    auto p = take();
    EXPECT_EQ(symbol_points(p, 10), std::vector<int>{1});
    EXPECT_EQ(p.size(), c.pens);
  }
}

TEST_F(LegacyLine, StartsAtTheEndNearerThePenByTheLargerDistance) {
  // P1 = (3, 3) is 3 away in each direction, P2 = (0, 4) 4 in y: forwards,
  // although P2 is the nearer by straight-line distance.
  std::vector<float> x = scaled({3.0f, 0.0f}, 0.0f, 1.0f), y = scaled({3.0f, 4.0f}, 0.0f, 1.0f);
  pen_at(0.0f, 0.0f);
  LINE(x.data(), y.data(), 2, 1, 0, 0);
  auto p = take();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].x, 3.0f);
  // From (0, 8): P2 is 4 away, P1 5: backwards.
  pen_at(0.0f, 8.0f);
  LINE(x.data(), y.data(), 2, 1, 0, 0);
  p = take();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].x, 0.0f);
  EXPECT_EQ(p[0].y, 4.0f);
}

TEST_F(LegacyLine, StrideSkipsValuesAndFindsFirstValueAndIncrementBehindThem) {
  // inc 2: values at 0, 2, 4; firstv at element 3*2+1, deltav at 3*2+2+1.
  float x[] = {1.0f, 99.0f, 2.0f, 99.0f, 3.0f, 99.0f, 0.0f, 99.0f, 0.5f};
  float y[] = {1.0f, 99.0f, 1.0f, 99.0f, 1.0f, 99.0f, 0.0f, 99.0f, 1.0f};
  pen_at(0.0f, 0.0f);
  LINE(x, y, 3, 2, 0, 0);
  auto p = take();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].x, 2.0f);
  EXPECT_EQ(p[1].x, 4.0f);
  EXPECT_EQ(p[2].x, 6.0f);
}

TEST_F(LegacyLine, StrideBelowOneIsRefused) {
  float x[] = {1.0f, 2.0f, 0.0f, 1.0f}, y[] = {1.0f, 2.0f, 0.0f, 1.0f};
  pen_at(0.0f, 0.0f);
  ::testing::internal::CaptureStdout();
  LINE(x, y, 2, 0, 1, 0);
  LINE(x, y, 2, -1, 1, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " LINE: array increment out of range:            0\n"
            " LINE: array increment out of range:           -1\n");
  EXPECT_TRUE(take().empty());
}

TEST_F(LegacyLine, CurveThroughCollinearPointsIsStraightWithEvenSteps) {
  float x[] = {0.0f, 1.0f, 2.0f}, y[] = {0.0f, 0.0f, 0.0f};
  CURVE(x, y, 3, 0.1f);
  auto p = take();
  ASSERT_GT(p.size(), 18u);
  EXPECT_EQ(p[0].ifunc, 3);
  for (size_t i = 1; i < p.size(); ++i) {
    EXPECT_EQ(p[i].ifunc, 2);
    EXPECT_NEAR(p[i].y, 0.0f, 1e-6f);
    EXPECT_GE(p[i].x, p[i - 1].x);
  }
  // Sub-steps 0.1 apart (tangents equal the direction, so the parameter is
  // the arc length), ending exactly on the last point.
  for (size_t i = 1; i + 1 < p.size(); ++i) EXPECT_NEAR(p[i].x, 0.1f * static_cast<float>(i), 1e-4f);
  EXPECT_EQ(p.back().x, 2.0f);
}

TEST_F(LegacyLine, DashedCurveRunsItsPhaseOnAcrossPoints) {
  float x[] = {0.0f, 1.0f, 2.0f, 3.0f}, y[] = {0.0f, 0.0f, 0.0f, 0.0f};
  CURVE(x, y, 4, -0.1f);
  auto p = take();
  ASSERT_GT(p.size(), 28u);
  // Sub-step k (at 0.1 k) alternates draw and move, across x = 1 and 2.
  for (size_t k = 1; k + 1 < p.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(p[k].x, 0.1f * static_cast<float>(k), 1e-4f);
    EXPECT_EQ(p[k].ifunc, k % 2 == 1 ? 2 : 3);
  }
}

TEST_F(LegacyLine, CurveOfTwoPointsIsTheStraightSegment) {
  float x[] = {0.0f, 1.0f}, y[] = {0.0f, 1.0f};
  CURVE(x, y, 2, 0.1f);
  auto p = take();
  ASSERT_GT(p.size(), 10u);
  for (const Pen& q : p) EXPECT_NEAR(q.x, q.y, 1e-5f);
  EXPECT_EQ(p.back().x, 1.0f);
  EXPECT_EQ(p.back().y, 1.0f);
}

TEST_F(LegacyLine, CurveTangentsAtTheEndsAndThroughTheMiddle) {
  // (0,0), (1,1), (2,0).  Start: d1 = (1,1), d2 = (1,-1), L1^2 = L2^2 = 2,
  // L1 L2 = 2: v = (2 + 4) d1 - 2 d2 = (4, 8), so the curve leaves along
  // (1, 2)/sqrt 5.  Middle: v = 2 d1 + 2 d2 = (4, 0), horizontal, the
  // tangent of the circle through the three points.  The end mirrors the
  // start.
  float x[] = {0.0f, 1.0f, 2.0f}, y[] = {0.0f, 1.0f, 0.0f};
  CURVE(x, y, 3, 0.02f);
  auto p = take();
  ASSERT_GT(p.size(), 100u);
  const float dx = p[1].x - p[0].x, dy = p[1].y - p[0].y;
  EXPECT_NEAR(dx / std::hypot(dx, dy), 1.0f / std::sqrt(5.0f), 0.01f);
  EXPECT_NEAR(dy / std::hypot(dx, dy), 2.0f / std::sqrt(5.0f), 0.01f);
  float ytop = 0.0f, xtop = 0.0f;
  for (const Pen& q : p)
    if (q.y > ytop) ytop = q.y, xtop = q.x;
  EXPECT_NEAR(ytop, 1.0f, 1e-3f);
  EXPECT_NEAR(xtop, 1.0f, 0.02f);
  // Mirror image about x = 1, to within one step.
  for (const Pen& q : p) {
    float best = 9.0f;
    for (const Pen& r : p) best = std::min(best, std::hypot(2.0f - r.x - q.x, r.y - q.y));
    EXPECT_LT(best, 0.02f);
  }
  EXPECT_EQ(p.back().x, 2.0f);
  EXPECT_EQ(p.back().y, 0.0f);
}

TEST_F(LegacyLine, RepeatedPointMakesACorner) {
  // Without the repeat the curve rounds the corner at (1,0); with it, it
  // keeps to the two legs.
  float x[] = {0.0f, 1.0f, 1.0f, 1.0f}, y[] = {0.0f, 0.0f, 0.0f, 1.0f};
  CURVE(x, y, 4, 0.05f);
  auto p = take();
  ASSERT_GT(p.size(), 30u);
  for (const Pen& q : p) {
    const bool on_leg = std::abs(q.y) < 1e-5f || std::abs(q.x - 1.0f) < 1e-5f;
    EXPECT_TRUE(on_leg) << q.x << "," << q.y;
  }
  float xs[] = {0.0f, 1.0f, 1.0f}, ys[] = {0.0f, 0.0f, 1.0f};
  CURVE(xs, ys, 3, 0.05f);
  int off_legs = 0;
  for (const Pen& q : take()) off_legs += (std::abs(q.y) > 0.01f && std::abs(q.x - 1.0f) > 0.01f);
  EXPECT_GT(off_legs, 3);
}

TEST_F(LegacyLine, CurveOfOnePointOnlyMovesAndZeroCountOrStepDrawsNothing) {
  float x[] = {2.0f, 0.0f, 1.0f}, y[] = {3.0f, 0.0f, 1.0f};
  CURVE(x, y, 1, 0.1f);
  auto p = take();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].ifunc, 3);
  EXPECT_EQ(p[0].x, 2.0f);
  CURVE(x, y, 0, 0.1f);
  CURVE(x, y, 3, 0.0f);
  EXPECT_TRUE(take().empty());
}

TEST_F(LegacyLine, ScaledCurveUsesFirstValueAndIncrement) {
  // n = -2: firstv at element 3, deltav at element 4 of each array.
  float x[] = {10.0f, 20.0f, 10.0f, 10.0f}, y[] = {5.0f, 5.0f, 5.0f, 2.0f};
  CURVE(x, y, -2, 0.25f);
  auto p = take();
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[0].x, 0.0f);
  EXPECT_EQ(p.back().x, 1.0f);
  for (const Pen& q : p) EXPECT_EQ(q.y, 0.0f);
}

// A point 5e18 from the others: 2·e·D² leaves the range of a float (the
// segment's length would be infinite and stepped through without end), so
// the segment is worked in double.  (-5e18, 0), (0, 0), (1, 0) lie on the x
// axis: every tangent is (1, 0) (at the start v = (L2² + 2 L1 L2) d1 - L1² d2
// points along +x, likewise the others), so e = 6, w = 2D, q = 4D and the
// parameter length is D = 5e18, a straight line.  With steps of 1e17 that
// is 50 sub-steps; the last segment, 1 long, is shorter than a step and
// only its end point is drawn.  Before, the step ran on for millions of
// points.
TEST_F(LegacyLine, CurveWithAFarPointIsSteppedAlongItsLength) {
  float x[] = {-5e18f, 0.0f, 1.0f}, y[] = {0.0f, 0.0f, 0.0f};
  const float step = 1e17f;
  CURVE(x, y, 3, step);
  auto p = take();
  ASSERT_GE(p.size(), 50u);
  ASSERT_LE(p.size(), 53u);  // the move, 50 sub-steps (one either way: a float step), the end
  EXPECT_EQ(p.front().ifunc, 3);
  EXPECT_EQ(p.front().x, -5e18f);
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    EXPECT_EQ(p[i].ifunc, 2);
    EXPECT_EQ(p[i].y, 0.0f);
    // The parameter is carried in single precision, as the system works:
    // a few parts in a million of the length.
    EXPECT_NEAR(p[i].x, -5e18f + static_cast<float>(i) * step, 1e13f) << i;
  }
  EXPECT_EQ(p.back().x, 1.0f);
  EXPECT_EQ(p.back().y, 0.0f);
}

// The same far point with the others off the axis: however the tangents
// turn, a segment's parameter length is at most 4·D (q - w is at most
// 4·D and e at least 6), so the points drawn are bounded by the curve's
// length over the step.
TEST_F(LegacyLine, CurvePointsAreBoundedByTheCurvesLength) {
  float x[] = {-5e18f, 1.0f, 2.0f}, y[] = {0.0f, 1.0f, 1.5f};
  for (float step : {6e14f, 1e17f, 1e18f}) {
    SCOPED_TRACE(step);
    CURVE(x, y, 3, step);
    const auto p = take();
    const double length = 5e18 + 1.2;  // D of the two segments, to within a unit
    EXPECT_LE(static_cast<double>(p.size()), 4.0 * length / step + 3.0);
    EXPECT_EQ(p.back().x, 2.0f);
    EXPECT_EQ(p.back().y, 1.5f);
  }
}

// The arrays hold |n| points, which the most negative count has not: the
// call is refused and nothing drawn.
TEST_F(LegacyLine, CurveOfTheMostNegativeCountIsRefused) {
  float x[] = {0.0f, 1.0f, 2.0f, 0.0f, 1.0f}, y[] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  ::testing::internal::CaptureStdout();
  CURVE(x, y, INT_MIN, 0.1f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " CURVE: number of points out of range:  -2147483648\n");
  EXPECT_TRUE(take().empty());
}

// A step finer than a tenth of a point on the page, the finest any device
// draws, only piles records on one spot: it is raised to that, 1/720 inch
// in user units at the larger scale factor, with one message.  Through 4
// points over 3 inches the curve then takes about 3 * 720 = 2160 steps,
// where a step of 1e-7 would take 3e7.
TEST_F(LegacyLine, StepFinerThanADeviceShowsIsRaised) {
  float x[] = {1.0f, 2.0f, 3.0f, 4.0f}, y[] = {1.0f, 1.5f, 1.0f, 1.5f};
  ::testing::internal::CaptureStdout();
  CURVE(x, y, 4, 1e-7f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " CURVE: step finer than a device can show:  0.1000000E-06\n"
            "   raised to  0.1388889E-02 (a tenth of a point on the page)\n");
  const auto solid = take();
  EXPECT_GT(solid.size(), 2160u);
  EXPECT_LT(solid.size(), 2600u);  // the path is a little longer than 3 inches

  // Dashed, at factor 2: 1/1440 inch a user unit, half the curve's length
  // in user units; the dashes keep their sign.  The minimum is worked in
  // single precision: 1/720 is 0.00138888892 as a float, and half of it
  // 0.000694444461, to seven digits 0.6944445E-03.
  NEWFACTOR(2.0f);
  ::testing::internal::CaptureStdout();
  CURVE(x, y, 4, -1e-45f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " CURVE: step finer than a device can show: -0.1401298E-44\n"
            "   raised to -0.6944445E-03 (a tenth of a point on the page)\n");
  const auto dashed = take();
  EXPECT_GT(dashed.size(), 4320u);
  EXPECT_LT(dashed.size(), 5200u);
  int moves = 0;
  for (const Pen& p : dashed) moves += p.ifunc == 3;
  EXPECT_GT(moves, 2000);  // every second step a gap

  // A step a device shows is kept: 0.01 inch at factor 2 is 0.02 inch.
  ::testing::internal::CaptureStdout();
  CURVE(x, y, 4, 0.01f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// The curve of the report, written to PostScript: a few hundred kilobytes,
// not the hundreds of megabytes of 1e-7-inch steps.
TEST(LegacyCurveFile, FineStepWritesABoundedFile) {
  enter_scratch_dir("legacy_curve_file");
  output_of([] {
    PLINITIALIZE();
    UNIT_OPEN_TEXT(21, "curve.ps");
    PLOPEN(0.0f, 21, 2);
    float x[] = {1.0f, 4.0f, 7.0f, 10.0f}, y[] = {1.0f, 7.0f, 1.0f, 7.0f};
    CURVE(x, y, 4, 1e-7f);
    PLCLOSE();
    UNIT_CLOSE(21, true);
  });
  EXPECT_LT(std::filesystem::file_size("curve.ps"), 10u * 1024u * 1024u);
  EXPECT_GT(std::filesystem::file_size("curve.ps"), 10u * 1024u);
}

}  // namespace
