// The public clip and zoom calls: what they store, what they record, and
// what a clipped road sends on.  Plots are opened with device code 0, so
// nothing is drawn and the primitive store shows every recorded call.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "plt_records.h"
#include "test_support.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

std::vector<Prim> recorded() { return recorded_primitives(); }

std::string run_capturing(void (*call)()) {
  testing::internal::CaptureStdout();
  call();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

class ClipCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("clip_calls");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // landscape page 11 x 8.5, no device
  }
  void TearDown() override { PLCLOSE(); }
};

void expect_clip(float xmin, float xmax, float ymin, float ymax) {
  float a, b, c, d;
  GETCLIPABS(a, b, c, d);
  EXPECT_EQ(a, xmin);
  EXPECT_EQ(b, xmax);
  EXPECT_EQ(c, ymin);
  EXPECT_EQ(d, ymax);
}

TEST_F(ClipCallsTest, WholePageAfterOpen) { expect_clip(0.0f, 11.0f, 0.0f, 8.5f); }

TEST_F(ClipCallsTest, NewClipAbsStoresAndRecords) {
  NEWCLIPABS(1.0f, 5.0f, 1.0f, 4.0f);
  expect_clip(1.0f, 5.0f, 1.0f, 4.0f);
  EXPECT_EQ(recorded(), (std::vector<Prim>{{9, 0, 1.0f, 1.0f}, {10, 0, 5.0f, 4.0f}}));
}

// The window is held inside the page, the corners are recorded as given.
TEST_F(ClipCallsTest, NewClipAbsBeyondThePage) {
  NEWCLIPABS(-2.0f, 20.0f, -1.0f, 20.0f);
  expect_clip(0.0f, 11.0f, 0.0f, 8.5f);
  EXPECT_EQ(recorded(), (std::vector<Prim>{{9, 0, -2.0f, -1.0f}, {10, 0, 20.0f, 20.0f}}));
}

// Factors 2 and origin (1, 1): user x 0..2 is absolute 1..5, user y 1..3 is 3..7.
TEST_F(ClipCallsTest, NewClipConvertsUserCoordinates) {
  NEWUSERTRANS(1.0f, 1.0f, 2.0f, 2.0f);
  NEWCLIP(0.0f, 2.0f, 1.0f, 3.0f);
  expect_clip(1.0f, 5.0f, 3.0f, 7.0f);
  float a, b, c, d;
  GETCLIP(a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, 3.0f);
  EXPECT_EQ(recorded(), (std::vector<Prim>{{9, 0, 1.0f, 3.0f}, {10, 0, 5.0f, 7.0f}}));
}

TEST_F(ClipCallsTest, ClrClipRestoresThePage) {
  NEWCLIPABS(1.0f, 5.0f, 1.0f, 4.0f);
  CLRCLIP();
  expect_clip(0.0f, 11.0f, 0.0f, 8.5f);
  const std::vector<Prim> p = recorded();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[2], (Prim{9, 0, 0.0f, 0.0f}));
  EXPECT_EQ(p[3], (Prim{10, 0, 11.0f, 8.5f}));
}

TEST_F(ClipCallsTest, NaNCornerIsRefused) {
  NEWCLIPABS(1.0f, 5.0f, 1.0f, 4.0f);
  const std::string out = run_capturing([] { NEWCLIPABS(NaN, 5.0f, 2.0f, 3.0f); });
  EXPECT_NE(out.find("NEWCLIPABS: clip window not a number, not changed:"), std::string::npos) << out;
  const std::string out2 = run_capturing([] { NEWCLIP(2.0f, 5.0f, NaN, 3.0f); });
  EXPECT_NE(out2.find("NEWCLIP: clip window not a number, not changed:"), std::string::npos) << out2;
  expect_clip(1.0f, 5.0f, 1.0f, 4.0f);
  EXPECT_EQ(recorded().size(), 2u);
}

// ---- Zoom -----------------------------------------------------------------------------------

TEST_F(ClipCallsTest, ZoomTransform) {
  NEWZOOMABS(0.0f, 0.0f, 2.0f, 2.0f);
  EXPECT_EQ(X_ABS2ZM(1.5f), 3.0f);
  EXPECT_EQ(X_ZM2ABS(3.0f), 1.5f);
  // offsets -1 and factors 5, 7.5: the blow-up of corners (1, 1) and (3, 2)
  // on a 10 x 7.5 window
  NEWZOOMABS(-1.0f, -1.0f, 5.0f, 7.5f);
  EXPECT_EQ(X_ABS2ZM(3.0f), 10.0f);
  EXPECT_EQ(Y_ABS2ZM(2.0f), 7.5f);
  EXPECT_EQ(X_ZM2ABS(0.0f), 1.0f);
  EXPECT_EQ(Y_ZM2ABS(7.5f), 2.0f);
  float a, b, c, d;
  GETZOOMABS(a, b, c, d);
  EXPECT_EQ(a, -1.0f);
  EXPECT_EQ(b, -1.0f);
  EXPECT_EQ(c, 5.0f);
  EXPECT_EQ(d, 7.5f);
  EXPECT_TRUE(recorded().empty());  // the zoom is never recorded
  CLRZOOM();
  GETZOOMABS(a, b, c, d);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 0.0f);
  EXPECT_EQ(c, 1.0f);
  EXPECT_EQ(d, 1.0f);
}

TEST_F(ClipCallsTest, InvalidZoomIsRefused) {
  NEWZOOMABS(1.0f, 2.0f, 3.0f, 4.0f);
  const struct {
    float xoff, yoff, xfac, yfac;
  } bad[] = {{0, 0, 0, 1}, {0, 0, 1, 0}, {NaN, 0, 1, 1}, {0, 0, 1, NaN},
             {0, 0, std::numeric_limits<float>::infinity(), 1}};
  for (const auto& z : bad) {
    testing::internal::CaptureStdout();
    NEWZOOMABS(z.xoff, z.yoff, z.xfac, z.yfac);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("NEWZOOMABS: invalid zoom, not changed:"), std::string::npos) << out;
  }
  float a, b, c, d;
  GETZOOMABS(a, b, c, d);
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(d, 4.0f);
}

// ---- The road through the clipper, seen in the PostScript records ------------------------

class ClipRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir("clip_road");
    PLINITIALIZE();
  }
};

// The segment records of a PostScript file, those ending in " L".
std::vector<std::string> line_records(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& l : read_lines(path))
    if (l.size() >= 2 && l.compare(l.size() - 2, 2, " L") == 0) out.push_back(l);
  return out;
}

// With zoom factor 2 only the lower-left quarter of the page shows: a line
// from (1, 1) to (10, 1) reaches the device from zoom (2, 2) to (11, 2), in
// points (72 per inch plus 10) 154 to 802 at height 154, in tenths 1540 and
// 8020, written I5, blank, I5, " M ", I5, blank, I5, " L".
TEST_F(ClipRoadTest, ZoomedLineIsCutAtThePageEdge) {
  PLOPEN(0.0f, 0, 2);
  NEWZOOMABS(0.0f, 0.0f, 2.0f, 2.0f);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(10.0f, 1.0f, 2);
  PLOTABS(6.0f, 5.0f, 2);  // zoom (12, 10): wholly outside, nothing sent
  PLCLOSE();
  const std::vector<std::string> recs = line_records("plot.ps");
  ASSERT_EQ(recs.size(), 1u) << read_file("plot.ps");
  EXPECT_EQ(recs[0], " 1540  1540 M  8020  1540 L");
}

}  // namespace
