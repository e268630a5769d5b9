// Legacy SCALE, AXIS and AXIS2.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

TEST(LegacyScale, ChoosesFirstValueAndStep) {
  struct Case {
    std::vector<float> data;
    float axlen;
    int inc;
    float first, step;
  };
  std::vector<float> voltage_ramp, time_ramp;
  for (int i = 0; i < 24; ++i) {
    time_ramp.push_back(125000.0f * static_cast<float>(i) / 23.0f);
    voltage_ramp.push_back(-0.016f + 0.025f * static_cast<float>(i) / 23.0f);
  }
  const Case cases[] = {
      // d = 14/5 = 2.8 -> multiplier 4; 0 + 4 * 5.01 covers 17.
      {{3.0f, 17.0f}, 5.0f, 1, 0.0f, 4.0f},
      // Descending: the start moves up by trunc(5.5) = 5 steps.
      {{3.0f, 17.0f}, 5.0f, -1, 20.0f, -4.0f},
      // d = 0.65 -> p = 0.1, multiplier 8; start 0 reaches only 0.808,
      // the start aligned to 0.1 (0.3) reaches 1.108.
      {{0.3f, 0.95f}, 1.0f, 1, 0.3f, 0.8f},
      // All equal: d = |2*5/4| + 1 = 3.5 -> 4; first 4 is centred down to 0.
      {{5.0f, 5.0f}, 4.0f, 1, 0.0f, 4.0f},
      // d = 17857 -> p = 10^4, multiplier 2.
      {time_ramp, 7.0f, 1, 0.0f, 20000.0f},
      // d = 0.00357 -> p = 0.001, multiplier 4, bias -0.99 for negative data.
      {voltage_ramp, 7.0f, 1, -0.016f, 0.004f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.data.front() << ".." << c.data.back() << " inc " << c.inc);
    std::vector<float> a = c.data;
    const int npts = static_cast<int>(a.size());
    const int m = std::abs(c.inc);
    std::vector<float> spread(npts * m + 2 * m, -777.0f);
    for (int i = 0; i < npts; ++i) spread[i * m] = a[i];
    SCALE(spread.data(), c.axlen, npts, c.inc);
    EXPECT_FLOAT_EQ(spread[npts * m], c.first);
    EXPECT_FLOAT_EQ(spread[npts * m + m], c.step);
  }
}

TEST(LegacyScale, StrideReadsEveryIncthValueAndStoresBehindTheData) {
  // Values at 0, 2, 4; the ones between would widen the range if read.
  float a[3 * 2 + 2 * 2] = {3.0f, 1000.0f, 10.0f, -1000.0f, 17.0f, 1000.0f, -7, -7, -7, -7};
  SCALE(a, 5.0f, 3, 2);
  EXPECT_EQ(a[6], 0.0f);  // element npts*inc + 1
  EXPECT_EQ(a[8], 4.0f);  // element npts*inc + inc + 1
  EXPECT_EQ(a[7], -7.0f);
  EXPECT_EQ(a[9], -7.0f);
}

TEST(LegacyScale, NoDataStillStoresBehindTheFirstElement) {
  // npts 0: vmin = vmax = array(1) = 3; first and step go to elements 1 and 2.
  float a[3] = {3.0f, -7.0f, -7.0f};
  SCALE(a, 5.0f, 0, 1);
  EXPECT_EQ(a[0], 0.0f);  // d = |6/5| + 1 = 2.2 -> step 4 -> start 0
  EXPECT_EQ(a[1], 4.0f);
  float b[3] = {3.0f, -7.0f, -7.0f};
  SCALE(b, 5.0f, -4, 1);
  EXPECT_EQ(b[0], 0.0f);
  EXPECT_EQ(b[1], 4.0f);
}

// Drawing records of a PostScript file, without its comments, for
// comparing two plots drawn the same way.
std::vector<std::string> drawing(void (*draw)()) {
  PLOPEN(0.0f, 0, 2);
  draw();
  PLCLOSE();
  std::vector<std::string> out;
  for (const std::string& line : read_lines("plot.ps"))
    if (line.rfind("%", 0) != 0) out.push_back(line);
  // Removed, so that the next plot begins a file of its own instead of
  // adding its page to this one.
  std::remove("plot.ps");
  return out;
}

void expect_same_drawing(void (*draw)(), void (*reference)()) {
  PLINITIALIZE();
  const auto got = drawing(draw);
  const auto want = drawing(reference);
  ASSERT_GT(want.size(), 40u);
  EXPECT_EQ(got, want);
}

TEST(LegacyAxis, TimeAxisLabelsBelowWithExponent3) {
  enter_scratch_dir("legacy_axis_time");
  expect_same_drawing(
      [] { AXIS(1.0f, 1.0f, "NANOSECONDS", -11, 7.0f, 0.0f, 0.0f, 20000.0f); },
      [] {
        // 20000 -> 2000 -> 200 -> 20: exponent 3, labels 0, 20, ... 140.
        // Labels at (k - 0.1, -0.2) from (1, 1); the title at
        // (3.5 - 0.07 * (11 + 6), -0.4); the exponent at the title plus
        // 0.14 * (11 + 5, 0.8), 0.07 high.
        const char* labels[] = {"0.00",  "20.00",  "40.00",  "60.00",
                                "80.00", "100.00", "120.00", "140.00"};
        for (int k = 0; k < 8; ++k) {
          SYMBOL(0.9f + static_cast<float>(k), 0.8f, 0.105f, labels[k], 0.0f,
                 static_cast<int>(std::string(labels[k]).size()));
        }
        SYMBOL(1.0f + 2.31f, 0.6f, 0.14f, "NANOSECONDS", 0.0f, 11);
        SYMBOL(999.0f, 999.0f, 0.14f, "  *10", 0.0f, 5);
        SYMBOL(1.0f + 2.31f + 2.24f, 0.6f + 0.112f, 0.07f, "3", 0.0f, 1);
        PLOT(1.0f, 1.0f, 3);
        for (int k = 0; k < 8; ++k) {
          const float x = 1.0f + static_cast<float>(k);
          PLOT(x, 1.0f, 2);
          PLOT(x, 0.93f, 2);
          PLOT(x, 1.0f, 3);
        }
      });
}

TEST(LegacyAxis, VoltageAxisUpTheLeftWithExponentMinus1) {
  enter_scratch_dir("legacy_axis_voltage");
  expect_same_drawing(
      [] { AXIS(1.0f, 1.0f, "MILLIVOLTS", 10, 7.0f, 90.0f, -0.016f, 0.004f); },
      [] {
        // 0.004 -> 0.04: exponent -1, labels -0.16 in steps of 0.04.  At 90
        // degrees (a, b) from (1, 1) is (1 - b, 1 + a): labels at
        // (0.9, 0.9 + k), the title at (0.75, 1 + 3.5 - 0.07 * 16), the
        // exponent at the title plus 0.14 * (10 + 5, 0.8) turned.
        const char* labels[] = {"-0.16", "-0.12", "-0.08", "-0.04",
                                "0.00",  "0.04",  "0.08",  "0.12"};
        for (int k = 0; k < 8; ++k) {
          SYMBOL(0.9f, 0.9f + static_cast<float>(k), 0.105f, labels[k], 90.0f,
                 static_cast<int>(std::string(labels[k]).size()));
        }
        SYMBOL(0.75f, 1.0f + 2.38f, 0.14f, "MILLIVOLTS", 90.0f, 10);
        SYMBOL(999.0f, 999.0f, 0.14f, "  *10", 90.0f, 5);
        SYMBOL(0.75f - 0.112f, 1.0f + 2.38f + 2.1f, 0.07f, "-1", 90.0f, 2);
        PLOT(1.0f, 1.0f, 3);
        for (int k = 0; k < 8; ++k) {
          const float y = 1.0f + static_cast<float>(k);
          PLOT(1.0f, y, 2);
          PLOT(0.93f, y, 2);
          PLOT(1.0f, y, 3);
        }
      });
}

// Pen motions recorded by one call, absolute (factor 1, origin 0).
struct Pen {
  int ifunc;
  float x, y;
};
std::vector<Pen> pens_of(void (*draw)()) {
  const int from = PL_PRIMI.nprim;
  draw();
  std::vector<Pen> out;
  for (int i = from; i < PL_PRIMI.nprim; ++i)
    if (PL_PRIMI.primcode[i] == 2)
      out.push_back({PL_PRIMI.primval[i], PL_PRIMR.primx[i], PL_PRIMR.primy[i]});
  return out;
}

class LegacyAxisStore : public ::testing::Test {
 protected:
  void SetUp() override {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
  }
};

TEST_F(LegacyAxisStore, SideChoosesWhereLabelsAndTicksGo) {
  // nc -11 at angle 0: everything but the axis line lies below it.
  auto below = pens_of([] { AXIS(0.0f, 0.0f, "NANOSECONDS", -11, 7.0f, 0.0f, 0.0f, 20000.0f); });
  float ymax_text = -9.0f;
  for (const Pen& p : below) EXPECT_LE(p.y, 0.0f);
  for (size_t i = 0; i + 25 < below.size(); ++i) ymax_text = std::max(ymax_text, below[i].y);
  EXPECT_LT(ymax_text, -0.05f);
  // nc 10 at angle 90: left of the axis.
  auto left = pens_of([] { AXIS(0.0f, 0.0f, "MILLIVOLTS", 10, 7.0f, 90.0f, -0.016f, 0.004f); });
  for (const Pen& p : left) EXPECT_LE(p.x, 1e-6f);
  // The last tick: drawn to 0.07 across the axis, then back onto it.
  const Pen& tick = left[left.size() - 2];
  EXPECT_EQ(tick.ifunc, 2);
  EXPECT_FLOAT_EQ(tick.x, -0.07f);
  EXPECT_FLOAT_EQ(tick.y, 7.0f);
}

TEST_F(LegacyAxisStore, AxisEndsAtTheLastWholeTick) {
  auto p = pens_of([] { AXIS(0.0f, 0.0f, "T", 1, 3.5f, 0.0f, 0.0f, 1.0f); });
  // Four ticks at 0..3: axis move, then (draw, tick, move back) each.
  ASSERT_GE(p.size(), 13u);
  const Pen* last = &p[p.size() - 3];
  EXPECT_EQ(last->ifunc, 2);
  EXPECT_FLOAT_EQ(last->x, 3.0f);
  // A negative length: no ticks or labels, but the title (centred on -0.5;
  // no exponent for an increment of 1) and the move to the start.
  auto none = pens_of([] { AXIS(0.0f, 0.0f, "T", 1, -1.0f, 0.0f, 0.0f, 1.0f); });
  auto title = pens_of([] { SYMBOL(-0.5f - 0.07f, 0.25f, 0.14f, "T", 0.0f, 1); });
  ASSERT_EQ(none.size(), title.size() + 1);  // title, then the bare move
  for (size_t i = 0; i < title.size(); ++i) EXPECT_FLOAT_EQ(none[i].x, title[i].x);
}

TEST_F(LegacyAxisStore, Axis2WithNegativeTickDistanceLeavesOutTheFirstLabel) {
  auto all = pens_of([] { AXIS2(0.0f, 0.0f, "V", 1, 1.0f, 2.0f, 0.5f, 0.0f, 0.0f, 1.0f); });
  auto some = pens_of([] { AXIS2(0.0f, 0.0f, "V", 1, 1.0f, 2.0f, -0.5f, 0.0f, 0.0f, 1.0f); });
  // nh = 0.0525; the first label "0.00" sits at (-(1.5 * 0.84 * nh), 0.9 * nh).
  const float nh = 0.5f * 0.105f;
  auto label0 = pens_of([] {
    const float h = 0.5f * 0.105f;
    NUMBER(-1.5f * 0.84f * h, 1.4f * h - 0.5f * h, h, 0.0f, 0.0f, 2);
  });
  ASSERT_EQ(all.size(), some.size() + label0.size());
  for (size_t i = 0; i < label0.size(); ++i) EXPECT_FLOAT_EQ(all[i].x, label0[i].x);
  // Both still tick the start: move to (0,0), draw to (0, 0.4 nh).
  for (const auto* p : {&all, &some}) {
    bool found = false;
    for (size_t i = 0; i + 1 < p->size(); ++i)
      if ((*p)[i].ifunc == 3 && (*p)[i].x == 0.0f && (*p)[i].y == 0.0f && (*p)[i + 1].ifunc == 2 &&
          (*p)[i + 1].x == 0.0f)
        found = found || std::abs((*p)[i + 1].y - 0.4f * nh) < 1e-6f;
    EXPECT_TRUE(found);
  }
  // The axis line runs the full length.
  EXPECT_FLOAT_EQ(some.back().x, 2.0f);
  EXPECT_EQ(some.back().ifunc, 2);
}

// A tick step finer than a tenth of a point on the page is raised to
// that, 1/720 inch (factor 1: 1/720 user units), with one message: over
// the 2-unit axis, 2 * 720 + 1 = 1441 ticks instead of the 100000 that
// bound the loop, and labels of a size to match.
TEST_F(LegacyAxisStore, Axis2TickStepFinerThanADeviceShowsIsRaised) {
  ::testing::internal::CaptureStdout();
  auto p = pens_of([] { AXIS2(0.0f, 0.0f, "V", 1, 1.0f, 2.0f, 1e-45f, 0.0f, 0.0f, 1.0f); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " AXIS2: step finer than a device can show:  0.1401298E-44\n"
            "   raised to  0.1388889E-02 (a tenth of a point on the page)\n");
  const float d = 1.0f / 720.0f, tick = 0.4f * d * 0.105f;
  int ticks = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    ticks += p[i].ifunc == 3 && p[i].y == 0.0f && p[i + 1].ifunc == 2 && p[i + 1].x == p[i].x &&
             std::abs(p[i + 1].y - tick) < 1e-9f;
  EXPECT_EQ(ticks, 1441);
}

// AXIS ticks every user unit; under a factor of 1e-4 a unit is 1e-4 inch,
// so the ticks (and labels) go every 1/720 inch: 13.888889 user units,
// 8 ticks over an axis of 100 units (at 0, 13.9, ..., 97.2), each label
// the value there.
TEST_F(LegacyAxisStore, AxisUnitFinerThanADeviceShowsIsRaised) {
  NEWFACTOR(1e-4f);
  ::testing::internal::CaptureStdout();
  auto p = pens_of([] { AXIS(0.0f, 0.0f, "T", 1, 100.0f, 0.0f, 0.0f, 1.0f); });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " AXIS: step finer than a device can show:   1.000000    \n"
            "   raised to   13.88889     (a tenth of a point on the page)\n");
  // The axis: move to the start, then for each tick draw to it, up 0.07, back.
  int ticks = 0;
  float last = -1.0f;
  for (size_t i = 0; i + 2 < p.size(); ++i)
    if (p[i].ifunc == 2 && p[i].y == 0.0f && p[i + 1].ifunc == 2 && p[i + 1].x == p[i].x &&
        std::abs(p[i + 1].y - 0.07f * 1e-4f) < 1e-9f) {
      ++ticks;
      last = p[i].x;
    }
  EXPECT_EQ(ticks, 8);
  EXPECT_NEAR(last, 7.0f * 13.888889f * 1e-4f, 1e-7f);  // absolute: the factor applied
}

}  // namespace

// A stride of 0 names the first value again and again: SCALE reads it once,
// however large the count, and scales as for that one value.
TEST(LegacyScaleStride, ZeroStrideReadsTheFirstValueOnce) {
  float one[3] = {5.0f, 0.0f, 0.0f};
  float many[3] = {5.0f, 0.0f, 0.0f};
  SCALE(one, 4.0f, 1, 0);
  SCALE(many, 4.0f, 2000000000, 0);
  EXPECT_FLOAT_EQ(many[0], one[0]);
}
