// The segment and polygon clippers, called directly with the plot state set
// by hand: an 11 x 8.5 landscape page, the clip window the whole page and
// the identity zoom unless a case says otherwise.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "plt_records.h"

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

void reset_plot_state() {
  PL_PLOTR = PlPlotR{};
  PL_PLOTR.xfac = PL_PLOTR.yfac = 1.0f;
  PL_PLOTR.xpage = PL_PLOTR.xwind = 11.0f;
  PL_PLOTR.ypage = PL_PLOTR.ywind = 8.5f;
  PL_PLOTR.xclipmax = 11.0f;
  PL_PLOTR.yclipmax = 8.5f;
  PL_PLOTR.xzfac = PL_PLOTR.yzfac = 1.0f;
}

class ClipTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_plot_state(); }
};

// ---- Segments ------------------------------------------------------------------------

struct SegmentCase {
  const char* what;
  float clip[4];  // xmin, xmax, ymin, ymax (absolute)
  float zoom[4];  // xoff, yoff, xfac, yfac
  float in[4];    // x0, y0, x1, y1 (absolute)
  bool visible;
  float out[4];   // clipped ends, zoom coordinates
};

// Expected ends worked out with ICLIP_1's rule b = b + d * db / dd on the
// four edges left, bottom, right, top in turn.
const SegmentCase segment_cases[] = {
    {"wholly inside, unchanged", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
    {"on the page bottom edge line", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {1, 0, 5, 0}, false, {}},
    {"on the left edge line", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {0, 1, 0, 5}, false, {}},
    {"on the right edge line", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {11, 1, 11, 5}, false, {}},
    // right cut: d0 = 6, d1 = -4, db = 0: the outside end moves to x = 11
    {"inside to outside right", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {5, 4, 15, 4}, true, {5, 4, 11, 4}},
    // same segment reversed: the outside end is now the first one
    {"outside right to inside", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {15, 4, 5, 4}, true, {11, 4, 5, 4}},
    {"wholly left", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {-3, 1, -1, 5}, false, {}},
    {"wholly above", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {1, 9, 10, 12}, false, {}},
    {"across the whole window", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {-1, 1, 12, 1}, true, {0, 1, 11, 1}},
    // touches the left edge from outside: reduced to that point, still visible
    {"touching from outside", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {-2, 3, 0, 3}, true, {0, 3, 0, 3}},
    // bottom cut: d0 = -1, d1 = 3, db = 2, dd = -4: x0 = 2 + (-1)(2)/(-4) = 2.5
    {"entering from below", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {2, -1, 4, 3}, true, {2.5f, 0, 4, 3}},
    // right cut gives (11, 8.5) since 9 + (-1)(1)/2 = 8.5; the top cut then
    // finds d1 = 0 and keeps it
    {"leaving through the corner", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {10, 8, 12, 9}, true, {10, 8, 11, 8.5f}},
    // zoom 2: the window 0..22 is held to 0..11, so x = 10 (zoom 20) is cut at zoom 11
    {"zoom 2, window held to the page", {0, 11, 0, 8.5f}, {0, 0, 2, 2}, {1, 1, 10, 1}, true, {2, 2, 11, 2}},
    {"zoom 2, upper right quarter hidden", {0, 11, 0, 8.5f}, {0, 0, 2, 2}, {6, 5, 10, 8}, false, {}},
    // offset -1: the window is -1..10 in zoom, raised to 0..10
    {"zoom offset", {0, 11, 0, 8.5f}, {-1, -1, 1, 1}, {0.5f, 2, 12, 2}, true, {0, 1, 10, 1}},
    // line y = 5x/6 through the window 1..5 x 1..4: enters at y = 1 (x = 1.2),
    // leaves at y = 4 (x = 4.8)
    {"small window, diagonal", {1, 5, 1, 4}, {0, 0, 1, 1}, {0, 0, 6, 5}, true, {1.2f, 1, 4.8f, 4}},
    {"window minimum above maximum", {5, 3, 0, 8.5f}, {0, 0, 1, 1}, {0, 1, 10, 1}, false, {}},
    {"NaN end", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {1, 1, NaN, 2}, false, {}},
    {"infinite end", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {1, 1, Inf, 2}, false, {}},
    // zoom of 3e38 overflows to infinity: nothing left to draw
    {"zoom overflows", {0, 11, 0, 8.5f}, {0, 0, 2, 2}, {1, 1, 3e38f, 2}, false, {}},
    {"NaN zoom", {0, 11, 0, 8.5f}, {0, 0, NaN, 1}, {1, 1, 2, 2}, false, {}},
    // the line y = x from (5, 5): leaves the page at its top, (8.5, 8.5),
    // however far away its other end lies
    {"far end 1e15", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {5, 5, 1e15f, 1e15f}, true, {5, 5, 8.5f, 8.5f}},
    {"far end 3e38", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {5, 5, 3e38f, 3e38f}, true, {5, 5, 8.5f, 8.5f}},
    {"far start -1e20", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {-1e20f, -1e20f, 5, 5}, true, {0, 0, 5, 5}},
    // a far horizontal line keeps its height exactly
    {"far horizontal", {0, 11, 0, 8.5f}, {0, 0, 1, 1}, {-3e38f, 4.25f, 3e38f, 4.25f}, true, {0, 4.25f, 11, 4.25f}},
};

TEST_F(ClipTest, SegmentCases) {
  for (const SegmentCase& c : segment_cases) {
    SCOPED_TRACE(c.what);
    PL_PLOTR.xclipmin = c.clip[0];
    PL_PLOTR.xclipmax = c.clip[1];
    PL_PLOTR.yclipmin = c.clip[2];
    PL_PLOTR.yclipmax = c.clip[3];
    PL_PLOTR.xzoff = c.zoom[0];
    PL_PLOTR.yzoff = c.zoom[1];
    PL_PLOTR.xzfac = c.zoom[2];
    PL_PLOTR.yzfac = c.zoom[3];
    float x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    bool visible = !c.visible;
    CLIP_LS(x0, y0, x1, y1, visible);
    ASSERT_EQ(visible, c.visible);
    if (!c.visible) continue;
    EXPECT_NEAR(x0, c.out[0], 1e-5);
    EXPECT_NEAR(y0, c.out[1], 1e-5);
    EXPECT_NEAR(x1, c.out[2], 1e-5);
    EXPECT_NEAR(y1, c.out[3], 1e-5);
  }
}

// Cuts whose operands are exact in binary come out exactly, bit for bit.
TEST_F(ClipTest, ExactCutsAreExact) {
  float x0 = 2, y0 = -1, x1 = 4, y1 = 3;
  bool visible = false;
  CLIP_LS(x0, y0, x1, y1, visible);
  ASSERT_TRUE(visible);
  EXPECT_EQ(x0, 2.5f);
  EXPECT_EQ(y0, 0.0f);
  float a0 = 10, b0 = 8, a1 = 12, b1 = 9;
  EXPECT_EQ(ICLIP_1(a0, b0, a1, b1, 11.0f, -1.0f), 1);
  EXPECT_EQ(a1, 11.0f);
  EXPECT_EQ(b1, 8.5f);
  EXPECT_EQ(a0, 10.0f);  // the inside end stays
  EXPECT_EQ(b0, 8.0f);
}

TEST_F(ClipTest, HalfPlaneCut) {
  struct Case {
    float a0, b0, a1, b1, edge, sign;
    int left;
    float out[4];
  } cases[] = {
      {1, 0, 3, 0, 0, 1, 1, {1, 0, 3, 0}},     // inside
      {-1, 0, -3, 0, 0, 1, 0, {}},             // outside
      {0, 0, 0, 5, 0, 1, 0, {}},               // on the edge line
      {-1, 0, 1, 4, 0, 1, 1, {0, 2, 1, 4}},    // crossing: b0 = 0 + (-1)(4)/(-2)
      {1, 0, -1, 4, 0, 1, 1, {1, 0, 0, 2}},    // crossing the other way
      {-1, 0, 1, 4, 0, -1, 1, {-1, 0, 0, 2}},  // sign -1 keeps a <= 0
      {5, 1, 0, 1, 0, 1, 1, {5, 1, 0, 1}},     // one end on the edge: kept
  };
  for (const Case& c : cases) {
    float a0 = c.a0, b0 = c.b0, a1 = c.a1, b1 = c.b1;
    ASSERT_EQ(ICLIP_1(a0, b0, a1, b1, c.edge, c.sign), c.left);
    if (!c.left) continue;
    EXPECT_FLOAT_EQ(a0, c.out[0]);
    EXPECT_FLOAT_EQ(b0, c.out[1]);
    EXPECT_FLOAT_EQ(a1, c.out[2]);
    EXPECT_FLOAT_EQ(b1, c.out[3]);
  }
}

// ---- The clip window setter -----------------------------------------------------------

TEST_F(ClipTest, SetClipHoldsTheWindowInsideThePage) {
  SET_CLIP(-2.0f, -1.0f, 20.0f, 20.0f);
  EXPECT_EQ(PL_PLOTR.xclipmin, 0.0f);
  EXPECT_EQ(PL_PLOTR.yclipmin, 0.0f);
  EXPECT_EQ(PL_PLOTR.xclipmax, 11.0f);
  EXPECT_EQ(PL_PLOTR.yclipmax, 8.5f);
  // the corners are not sorted
  SET_CLIP(5.0f, 4.0f, 3.0f, 2.0f);
  EXPECT_EQ(PL_PLOTR.xclipmin, 5.0f);
  EXPECT_EQ(PL_PLOTR.yclipmin, 4.0f);
  EXPECT_EQ(PL_PLOTR.xclipmax, 3.0f);
  EXPECT_EQ(PL_PLOTR.yclipmax, 2.0f);
  // a NaN edge falls back to the page edge on its side
  SET_CLIP(NaN, 1.0f, NaN, 2.0f);
  EXPECT_EQ(PL_PLOTR.xclipmin, 0.0f);
  EXPECT_EQ(PL_PLOTR.xclipmax, 11.0f);
}

// ---- Polygons ----------------------------------------------------------------------------

struct Pt {
  float x, y;
};

struct PolygonCase {
  const char* what;
  std::vector<Pt> in;
  std::vector<Pt> out;
};

// The clip polygon of the whole page, edges left, top, right, bottom.
const float page_xc[5] = {0, 0, 11, 11, 0};
const float page_yc[5] = {0, 8.5f, 8.5f, 0, 0};

std::vector<Pt> clip_polygon(const std::vector<Pt>& in, std::string* console = nullptr) {
  std::vector<float> x, y;
  for (const Pt& p : in) {
    x.push_back(p.x);
    y.push_back(p.y);
  }
  // exactly MaxPolyline places, so that a write past them shows under the sanitizer
  std::vector<float> xo(MaxPolyline), yo(MaxPolyline);
  int n = static_cast<int>(in.size()), nout = -1;
  if (console) testing::internal::CaptureStdout();
  CLIP_POLY0(x.data(), y.data(), n, page_xc, page_yc, 5, xo.data(), yo.data(), nout);
  if (console) {
    std::fflush(stdout);
    *console = testing::internal::GetCapturedStdout();
  }
  std::vector<Pt> out;
  for (int i = 0; i < nout; ++i) out.push_back({xo[i], yo[i]});
  return out;
}

// Traced by hand through the four stages (edge values: left 8.5x, top
// 11(8.5 - y), right 8.5(11 - x), bottom 11y; inside when positive).
const PolygonCase polygon_cases[] = {
    {"triangle inside: unchanged, same order", {{1, 1}, {5, 1}, {3, 4}}, {{1, 1}, {5, 1}, {3, 4}}},
    // right stage: A in; B out, cut at t = 17/34; C out; D in, cut first then D
    {"square across the right edge",
     {{9, 2}, {13, 2}, {13, 4}, {9, 4}},
     {{9, 2}, {11, 2}, {11, 4}, {9, 4}}},
    // top stage cuts B-C at (12.5, 8.5) and the closing edge C-A at (10, 8.5);
    // the right stage then cuts A-B at (11, 7) and (12.5, 8.5)-(10, 8.5) at (11, 8.5)
    {"triangle over the top right corner",
     {{10, 7}, {14, 7}, {10, 11}},
     {{10, 7}, {11, 7}, {11, 8.5f}, {10, 8.5f}}},
    // a vertex on the left edge line counts as outside: it comes back as the
    // cut of A-B (t = 0) and of the closing edge C-A (t = 1)
    {"vertex on an edge line",
     {{0, 2}, {4, 2}, {2, 5}},
     {{0, 2}, {4, 2}, {2, 5}, {0, 2}}},
    {"wholly above the window", {{1, 9}, {3, 9}, {2, 10}}, {}},
    // the bottom stage sees (0,-1) out first, so its output starts with the
    // cut of (11,-1)-(11,8.5) and ends with that of the closing edge
    {"enclosing the whole window",
     {{-1, -1}, {12, -1}, {12, 9.5f}, {-1, 9.5f}},
     {{11, 0}, {11, 8.5f}, {0, 8.5f}, {0, 0}}},
    {"far vertices 1e15",
     {{5, 2}, {1e15f, 2}, {1e15f, 4}, {5, 4}},
     {{5, 2}, {11, 2}, {11, 4}, {5, 4}}},
    {"far vertices 3e38, both sides",
     {{-3e38f, 2}, {3e38f, 2}, {3e38f, 4}, {-3e38f, 4}},
     {{0, 2}, {11, 2}, {11, 4}, {0, 4}}},
    {"NaN vertex", {{1, 1}, {5, 1}, {NaN, 4}}, {}},
    {"infinite vertex", {{1, 1}, {Inf, 1}, {3, 4}}, {}},
};

TEST_F(ClipTest, PolygonCases) {
  for (const PolygonCase& c : polygon_cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Pt> out = clip_polygon(c.in);
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].x, c.out[i].x, 1e-5) << "vertex " << i;
      EXPECT_NEAR(out[i].y, c.out[i].y, 1e-5) << "vertex " << i;
    }
  }
}

// A comb of 2m vertices, alternately below (y = 8) and above (y = 9) the
// top edge.  Every edge crosses it, the closing one too, so the top stage
// passes the m lower vertices and 2m cuts: 3m vertices in all.
std::vector<Pt> comb(int m) {
  std::vector<Pt> p;
  for (int i = 0; i < 2 * m; ++i) p.push_back({0.5f + 10.0f * i / (2 * m), i % 2 == 0 ? 8.0f : 9.0f});
  return p;
}

TEST_F(ClipTest, PolygonFillsTheBuffersExactly) {
  std::string console;
  const std::vector<Pt> out = clip_polygon(comb(167), &console);
  EXPECT_EQ(out.size(), 501u);
  EXPECT_EQ(console, "");
  EXPECT_EQ(out[0].y, 8.0f);
  EXPECT_NEAR(out[1].y, 8.5f, 1e-5);  // the cut on the way up
  EXPECT_NEAR(out[500].y, 8.5f, 1e-5);  // the cut of the closing edge
}

TEST_F(ClipTest, PolygonBeyondTheBuffersIsRefusedWhole) {
  std::string console;
  const std::vector<Pt> out = clip_polygon(comb(168), &console);  // 504 vertices
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(console, " clip_poly0: array overflow.  Increase MaxPolyline.\n");
}

}  // namespace

TEST_F(ClipTest, PolygonWithANonFiniteVertexIsDropped) {
  // The other vertices lie well inside the window, so only the NaN or the
  // infinity could let the box test accept the polygon whole.
  for (float bad : {std::nanf(""), INFINITY}) {
    const float x[4] = {1, 2, bad, 1}, y[4] = {1, 1, 2, 2};
    float xout[MaxPolyline], yout[MaxPolyline];
    int nout = -1;
    clip_polygon(x, y, 4, xout, yout, nout);
    EXPECT_EQ(nout, 0) << bad;
  }
}
