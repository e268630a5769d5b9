// demo_squares and demo_colormap run as programs (demo_runner.h): answers
// written to their standard input as the dialogue goes, clicks sent to
// their plot window (XTest), their console records, and what their window
// shows.  A window picture is kept in the scratch directory of each case
// (PPM).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo_runner.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits, a bounded time, until the window shows what `ready` looks for:
// the demo's last requests may reach the server a moment after its prompt.
WindowPicture picture_when(const PlotWindow& pw, const std::function<bool(const WindowPicture&)>& ready) {
  WindowPicture p = picture_of(pw);
  for (auto end = Clock::now() + std::chrono::seconds(3); !ready(p) && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p = picture_of(pw);
  }
  return p;
}

// Window pixel of an absolute page point: trunc(scale * x), rows downward
// from nywin - 1 (the screen driver's transform, no zoom).
struct Pixel {
  int x, y;
};
Pixel pixel_of(const PlotWindow& pw, float xabs, float yabs) {
  return {static_cast<int>(static_cast<double>(pw.pixscale) * xabs),
          pw.h - static_cast<int>(static_cast<double>(pw.pixscale) * yabs) - 1};
}

// A whole run with all answers given at once, on a white background.
DemoResult run_with_answers(const std::string& program, const std::string& scratch, const std::string& answers) {
  return run_demo(program, scratch, answers, Background::white);
}

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_screen()) GTEST_SKIP() << "needs an X server";
  }
};

// ---- demo_squares ---------------------------------------------------------------------

const std::vector<std::string> kSquaresDialogue = {
    "  ",
    " SQUARES Plot test",
    "  You may just <cr> for each question to take defaults",
    "  ",
    "  Double buffer? (Y/n)",
    "  Enter # colors (0 or 1 gives no colors)",
};
const std::string kRecycle = " Hit return to end test, R to recycle";

std::vector<std::string> squares_records(int runs, const std::vector<std::string>& between = {}) {
  std::vector<std::string> rec = kSquaresDialogue;
  rec.insert(rec.end(), between.begin(), between.end());
  for (int i = 0; i < runs; ++i) rec.push_back(kRecycle);
  return rec;
}

using SquaresDemo = DemoWindow;

// Every ending of the dialogue: the program ends in order (status 0, in
// bounded time) with the records written so far.
TEST_F(SquaresDemo, DialogueAndItsEndings) {
  struct Case {
    const char* name;
    std::string answers;
    std::vector<std::string> records;
  };
  const std::vector<std::string> first_question(kSquaresDialogue.begin(), kSquaresDialogue.end() - 1);
  const Case cases[] = {
      {"end_at_double_buffer", "", first_question},
      {"end_at_colours", "\n", kSquaresDialogue},
      {"letter_for_colours", "\nx\n", kSquaresDialogue},
      {"two_blank_then_end", "\n\n", squares_records(1)},
      {"blank_at_recycle", "N\n0\n\n", squares_records(1)},
      {"rr_ends", "no\n0\nrr\n", squares_records(1)},
      {"r_and_R_recycle", "\n2\nr\nR\n\n", squares_records(3)},
      // 12345 is read as 1234: more than the table can hold, so no spectrum
      // is built and the run draws the caption alone.
      {"too_many_colours", "\n12345\n\n", squares_records(1, {" COLORSPECTRUMTRP: Too many colors specified."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DemoResult r = run_with_answers("demo_squares", std::string("squares_") + c.name, c.answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.records, c.records);
  }
}

// The frame the demo shows while it waits at the recycle prompt.
struct SquaresPicture {
  PlotWindow window;
  WindowPicture picture;
  std::vector<std::string> records;
  int status;
};

// Runs demo_squares with the given answers to the two questions, takes
// the window's picture at the recycle prompt once the caption's red
// "Fill" shows, then ends the program with an empty reply.
SquaresPicture squares_picture(const std::string& scratch, const std::string& answers) {
  SquaresPicture s;
  DemoRun demo = start_demo("demo_squares", scratch, Background::white);
  demo.send(answers);
  EXPECT_TRUE(demo.wait_for(kRecycle));
  s.window = find_plot_window();
  EXPECT_NE(s.window.id, 0u);
  if (s.window.id) {
    s.picture = picture_when(s.window, [](const WindowPicture& p) {
      for (unsigned long v : p.px)
        if (v == 0xFF0000ul) return true;
      return false;
    });
    save_picture(s.picture, demo.dir + "/window.ppm");
  }
  demo.send("\n");
  s.status = demo.finish();
  s.records = demo.records();
  return s;
}

// The caption "Test of Color Fill" at absolute (0.5, 0.5), 0.2 inch high:
// green, then blue (0, 0, 255), yellow and red pieces from left to right.
void expect_caption(const SquaresPicture& s) {
  const Pixel base = pixel_of(s.window, 0.5f, 0.5f);
  const int top = pixel_of(s.window, 0.5f, 0.75f).y;
  // On a white background the table's own GREEN is (0, 225, 0) and its
  // YELLOW (220, 220, 0); RED is (255, 0, 0).
  const unsigned long order[4] = {0x00E100ul, 0x0000FFul, 0xDCDC00ul, 0xFF0000ul};
  int first_column[4] = {-1, -1, -1, -1};
  for (int x = 0; x < s.picture.w; ++x)
    for (int y = top; y <= base.y + 1; ++y)
      for (int k = 0; k < 4; ++k)
        if (first_column[k] < 0 && s.picture.at(x, y) == order[k]) first_column[k] = x;
  for (int k = 0; k < 4; ++k) EXPECT_GE(first_column[k], base.x) << "caption piece " << k;
  EXPECT_LT(first_column[0], first_column[1]);
  EXPECT_LT(first_column[1], first_column[2]);
  EXPECT_LT(first_column[2], first_column[3]);
}

// Centre pixel of rectangle j of n: the outline (0..0.5, 0..0.3) moved by
// (9t, 4 + 3 sin(6.2832 t)), t = j / (n - 1), under the origin (0.5, 0.5).
Pixel rectangle_centre(const PlotWindow& pw, int j, int n) {
  const float t = static_cast<float>(j) / static_cast<float>(n - 1);
  const float x = 0.5f + 9.0f * t + 0.25f;
  const float y = 0.5f + 4.0f + 3.0f * std::sin(6.2832f * t) + 0.15f;
  return pixel_of(pw, x, y);
}

TEST_F(SquaresDemo, DefaultRunShowsSixtyFourRectanglesAlongTheSineWave) {
  const SquaresPicture s = squares_picture("squares_default", "\n\n");
  EXPECT_EQ(s.status, 0);
  EXPECT_EQ(s.records, squares_records(1));
  ASSERT_GT(s.picture.w, 0);
  // The last of the 129 frames is k = 129: square j has spectrum colour
  // ((128 + j) mod 64) + 1 = j + 1, as in the first frame.  Colour 1 is the
  // first band's magenta (240, 0, 240), colour 64 the last band's red
  // (255, 32, 32).
  for (int j = 0; j < 64; ++j) {
    const Pixel p = rectangle_centre(s.window, j, 64);
    EXPECT_NE(s.picture.at(p.x, p.y), 0xFFFFFFul) << "square " << j;
  }
  const Pixel first = rectangle_centre(s.window, 0, 64), last = rectangle_centre(s.window, 63, 64);
  EXPECT_EQ(s.picture.at(first.x, first.y), 0xF000F0ul);
  EXPECT_EQ(s.picture.at(last.x, last.y), 0xFF2020ul);
  // Off the wave: above the crest and below the trough at a quarter and
  // three quarters of the row, and the middle of the page's top.
  for (const Pixel p : {pixel_of(s.window, 0.5f + 2.5f, 0.5f + 4.0f + 3.0f + 1.0f),
                        pixel_of(s.window, 0.5f + 6.75f, 0.5f + 4.0f - 3.0f - 1.0f),
                        pixel_of(s.window, 5.5f, 8.3f)})
    EXPECT_EQ(s.picture.at(p.x, p.y), 0xFFFFFFul) << p.x << "," << p.y;
  expect_caption(s);
}

TEST_F(SquaresDemo, TwoColoursGiveTwoRectanglesAtTheEnds) {
  const SquaresPicture s = squares_picture("squares_two", "\n2\n");
  EXPECT_EQ(s.status, 0);
  ASSERT_GT(s.picture.w, 0);
  // Frame 5: square 0 has colour ((4 + 0) mod 2) + 1 = 1, square 1 colour 2.
  // Both stand at about y = 4: 3 sin(6.2832) is -0.0000005.
  const Pixel a = rectangle_centre(s.window, 0, 2), b = rectangle_centre(s.window, 1, 2);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(s.picture.at(a.x, a.y), 0xF000F0ul);
  EXPECT_EQ(s.picture.at(b.x, b.y), 0xFF2020ul);
  // Nothing between them.
  for (float x = 1.5f; x < 9.5f; x += 0.5f) {
    const Pixel p = pixel_of(s.window, x, 4.65f);
    EXPECT_EQ(s.picture.at(p.x, p.y), 0xFFFFFFul) << x;
  }
  expect_caption(s);
}

TEST_F(SquaresDemo, NoColoursGiveTheCaptionAlone) {
  const SquaresPicture s = squares_picture("squares_none", "N\n1\n");
  EXPECT_EQ(s.status, 0);
  ASSERT_GT(s.picture.w, 0);
  // Everything above the caption is background.
  const int caption_top = pixel_of(s.window, 0.5f, 0.8f).y;
  int drawn = 0;
  for (int y = 0; y < caption_top; ++y)
    for (int x = 0; x < s.picture.w; ++x) drawn += s.picture.at(x, y) != 0xFFFFFFul;
  EXPECT_EQ(drawn, 0);
  expect_caption(s);
}

// ---- demo_colormap --------------------------------------------------------------------

const std::string kSaturationPrompt = " Enter % saturation (0..300) : ";
const std::string kClick = " Click on colors...";

using ColormapDemo = DemoWindow;

// Answers that end the program before any triangle: 0, the end of input,
// and a reply that is not an integer (a message, then the end).
TEST_F(ColormapDemo, EndingsAtTheSaturationPrompt) {
  const std::string not_a_number = kSaturationPrompt + " demo_colormap: the saturation must be a whole number; ending";
  struct Case {
    const char* name;
    std::string answers;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"zero", "0\n", {"", kSaturationPrompt}},
      {"end_of_input", "", {"", kSaturationPrompt}},
      {"letter", "x\n", {"", not_a_number}},
      {"fraction", "12.5\n", {"", not_a_number}},
      {"blank", "\n", {"", not_a_number}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DemoResult r = run_with_answers("demo_colormap", std::string("colormap_") + c.name, c.answers);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.records, c.records);
  }
}

// One pass of demo_colormap with the window showing the triangle.
struct ColormapPass {
  PlotWindow window;
  WindowPicture picture;
};

// Sends a saturation and waits for the n-th "Click on colors..."; takes
// the picture once the window shows something other than black.
ColormapPass start_pass(DemoRun& demo, const std::string& saturation, int pass, const std::string& name) {
  ColormapPass p;
  demo.send(saturation + "\n");
  EXPECT_TRUE(demo.wait_for(kClick, pass));
  p.window = find_plot_window();
  EXPECT_NE(p.window.id, 0u);
  if (!p.window.id) return p;
  p.picture = picture_when(p.window, [](const WindowPicture& pic) {
    for (unsigned long v : pic.px)
      if (v != 0) return true;
    return false;
  });
  save_picture(p.picture, demo.dir + "/" + name + ".ppm");
  return p;
}

// Clicks at a window pixel until the demo has answered with one more
// "R G B" record: a click before the demo waits is discarded by it.
std::string click_for_record(DemoRun& demo, int x, int y) {
  EXPECT_TRUE(click_until(demo, x, y, " R G B  = ")) << "no record after clicks at " << x << "," << y;
  const std::vector<std::string> rec = demo.records();
  for (auto it = rec.rbegin(); it != rec.rend(); ++it)
    if (it->rfind(" R G B  = ", 0) == 0) return *it;
  return "";
}

// User point that a click at window pixel (x, y) reads back as: pixels
// divided by the scale, rows counted up from h, then the demo's user
// transform (origin (5.5, 4.25), factor 3).
void read_back(const PlotWindow& pw, int x, int y, double& ux, double& uy) {
  ux = (x / static_cast<double>(pw.pixscale) - 5.5) / 3.0;
  uy = ((pw.h - y) / static_cast<double>(pw.pixscale) - 4.25) / 3.0;
}

// The click nearest the triangle's centre.  The three barycentric
// coordinates change across the plane along (-1/2, -1/(2 sqrt 3)),
// (0, 1/sqrt 3) and (1/2, -1/(2 sqrt 3)) per user unit (over S); the pixel
// around the centre whose read-back point has the largest smallest change
// lies nearest the centre of the triangle of points where all three parts
// keep their centre values (inradius about half a pixel at 100 %).
Pixel centre_click(const PlotWindow& pw) {
  const int x0 = static_cast<int>(std::lround(5.5 * pw.pixscale));
  const int y0 = pw.h - static_cast<int>(std::lround(4.25 * pw.pixscale));
  const double k = 0.5 / std::sqrt(3.0);
  Pixel best{x0, y0};
  double best_low = -1.0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      double ux, uy;
      read_back(pw, x0 + dx, y0 + dy, ux, uy);
      const double low = std::min({-0.5 * ux - k * uy, 2.0 * k * uy, 0.5 * ux - k * uy});
      if (low > best_low) {
        best_low = low;
        best = {x0 + dx, y0 + dy};
      }
    }
  return best;
}

// Pixel of the centroid of small triangle (row r, position i, upward or
// downward) of a triangle of half-side s in nrow rows.
Pixel centroid_pixel(const PlotWindow& pw, float s, int nrow, int r, int i, bool upward) {
  const float r3 = std::sqrt(3.0f);
  const float dx = 2.0f * s / static_cast<float>(nrow), dy = s * r3 / static_cast<float>(nrow);
  const float x = -s + (static_cast<float>(i) + static_cast<float>(r) / 2.0f) * dx;
  const float y = -s / r3 + static_cast<float>(r) * dy;
  const float cx = upward ? x + dx / 2.0f : x + dx, cy = upward ? y + dy / 3.0f : y + 2.0f * dy / 3.0f;
  return pixel_of(pw, 5.5f + 3.0f * cx, 4.25f + 3.0f * cy);
}

bool valid_rgb_record(const std::string& rec, int& r, int& g, int& b) {
  return std::sscanf(rec.c_str(), " R G B  = %4d,%4d,%4d", &r, &g, &b) == 3 && rec.size() == 24;
}

// At 100 % on the 794 x 614 window (72.117645 pixels per inch) no pixel
// reads back as the triangle's centre exactly; on a window resized to
// 793 x 613 the scale is max(792 / 11, 612 / 8.5) = 72, and pixel
// (396, 613 - 306) reads back as absolute (5.5, 4.25), user (0, 0).
TEST_F(ColormapDemo, HundredPercentTriangleAndClicks) {
  DemoRun demo = start_demo("demo_colormap", "colormap_100", Background::reverse);
  const ColormapPass pass = start_pass(demo, "100", 1, "pass100");
  ASSERT_GT(pass.picture.w, 0);
  // The corner triangles' centroids lie at barycentric (28/30, 1/30, 1/30)
  // and its turns: parts trunc(256 * 28/30) = 238 and trunc(256/30) = 8.
  // The centre small triangle (row 3, position 3, upward) has its centroid
  // at the big triangle's centre: 85, 85, 85.  Outside: the black background.
  struct Spot {
    Pixel p;
    unsigned long colour;
  };
  const Spot spots[] = {
      {centroid_pixel(pass.window, 1.0f, 10, 0, 0, true), 0xEE0808ul},
      {centroid_pixel(pass.window, 1.0f, 10, 9, 0, true), 0x08EE08ul},
      {centroid_pixel(pass.window, 1.0f, 10, 0, 9, true), 0x0808EEul},
      {centroid_pixel(pass.window, 1.0f, 10, 3, 3, true), 0x555555ul},
      {pixel_of(pass.window, 1.0f, 7.5f), 0},
      {pixel_of(pass.window, 10.0f, 7.5f), 0},
      {pixel_of(pass.window, 5.5f, 1.0f), 0},
  };
  for (const Spot& s : spots) EXPECT_EQ(pass.picture.at(s.p.x, s.p.y), s.colour) << s.p.x << "," << s.p.y;

  // Near the centre: each part within one of 85.
  int r = 0, g = 0, b = 0;
  const Pixel near_centre = centre_click(pass.window);
  const std::string near = click_for_record(demo, near_centre.x, near_centre.y);
  ASSERT_TRUE(valid_rgb_record(near, r, g, b)) << near;
  for (int v : {r, g, b}) EXPECT_NEAR(v, 85, 1) << near;

  // The demo takes the new size at its next PLOPEN, that is at the next pass.
  EXPECT_TRUE(resize_plot_window(pass.window, 793, 613));
  // The window's top-left corner lies far outside: the values are printed
  // and the saturation prompt comes back.
  const std::string outside = click_for_record(demo, 2, 2);
  ASSERT_TRUE(valid_rgb_record(outside, r, g, b)) << outside;
  EXPECT_FALSE(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255) << outside;
  EXPECT_TRUE(demo.wait_for(kSaturationPrompt, 2));

  const ColormapPass second = start_pass(demo, "100", 2, "pass100_resized");
  ASSERT_EQ(second.window.w, 793);
  ASSERT_FLOAT_EQ(second.window.pixscale, 72.0f);
  EXPECT_EQ(click_for_record(demo, 396, 307), " R G B  =   85,  85,  85");
  const std::string outside2 = click_for_record(demo, 2, 2);
  EXPECT_TRUE(demo.wait_for(kSaturationPrompt, 3));
  demo.send("0\n");
  EXPECT_EQ(demo.finish(), 0);
  // The second pass's PLOPEN reports the new size: 792 / 72 = 11 and
  // 612 / 72 = 8.5 inches, in F6.2.
  EXPECT_EQ(demo.records(),
            (std::vector<std::string>{"", kSaturationPrompt + kClick, near, outside, "", kSaturationPrompt, " X-window size changed to  11.00\" x  8.50\"",
                                      kClick, " R G B  =   85,  85,  85", outside2, "", kSaturationPrompt}));
}

// At 200 % (20 rows) only the middle, where every barycentric coordinate
// is below one half, is drawn: the corner triangles stay black.
TEST_F(ColormapDemo, TwoHundredPercentDrawsTheMiddleOnly) {
  DemoRun demo = start_demo("demo_colormap", "colormap_200", Background::reverse);
  const ColormapPass pass = start_pass(demo, "200", 1, "pass200");
  ASSERT_GT(pass.picture.w, 0);
  // The triangle is 12 inches wide, wider than the page; the parts of the
  // corner regions that show stay black: row 0 positions 3 and 16 (red and
  // blue coordinate about 0.82) and row 13 position 3 (green 0.67).
  for (const Pixel p : {centroid_pixel(pass.window, 2.0f, 20, 0, 3, true), centroid_pixel(pass.window, 2.0f, 20, 0, 16, true),
                        centroid_pixel(pass.window, 2.0f, 20, 13, 3, true)}) {
    EXPECT_EQ(pass.picture.at(p.x, p.y), 0ul) << p.x << "," << p.y;
  }
  // The downward triangle after row 0 position 9, on the middle of the
  // bottom edge (coordinates about 0.48, 0.03, 0.48), is drawn.
  const Pixel edge = centroid_pixel(pass.window, 2.0f, 20, 0, 9, false);
  EXPECT_NE(pass.picture.at(edge.x, edge.y), 0ul);
  // The centre triangle of row 6 (the centroid row): drawn, about grey
  // 2 * 85.3 = 170.
  const Pixel mid = pixel_of(pass.window, 5.5f, 4.25f + 0.05f);
  const unsigned long v = pass.picture.at(mid.x, mid.y);
  EXPECT_NE(v, 0ul);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((v >> shift) & 255), 170, 12);
  click_for_record(demo, 2, 2);
  EXPECT_TRUE(demo.wait_for(kSaturationPrompt, 2));
  EXPECT_EQ(demo.finish(), 0);  // end of input at the prompt ends the program
}

// Saturations outside 1..299 are held there: 300 draws what 299 draws and
// -5 what 1 draws, to the pixel.
TEST_F(ColormapDemo, SaturationLimits) {
  struct Case {
    const char* given;
    const char* limit;
  };
  for (const Case c : {Case{"300", "299"}, Case{"-5", "1"}}) {
    SCOPED_TRACE(c.given);
    WindowPicture pictures[2];
    int k = 0;
    for (const char* answer : {c.given, c.limit}) {
      DemoRun demo = start_demo("demo_colormap", std::string("colormap_limit_") + answer, Background::reverse);
      const ColormapPass pass = start_pass(demo, answer, 1, "pass");
      pictures[k++] = pass.picture;
      if (pass.window.id) click_for_record(demo, 2, 2);
      EXPECT_TRUE(demo.wait_for(kSaturationPrompt, 2));
      demo.send("0\n");
      EXPECT_EQ(demo.finish(), 0);
    }
    ASSERT_GT(pictures[0].w, 0);
    EXPECT_TRUE(pictures[0].px == pictures[1].px);
  }
}

// Two passes at 150 %: each adds about 150 colours to the table, more than
// the table holds together; the reset at the start of each pass keeps the
// second from overflowing.
TEST_F(ColormapDemo, ColourTableIsResetEachPass) {
  DemoRun demo = start_demo("demo_colormap", "colormap_reset", Background::reverse);
  for (int pass = 1; pass <= 2; ++pass) {
    const ColormapPass p = start_pass(demo, "150", pass, "pass" + std::to_string(pass));
    ASSERT_GT(p.picture.w, 0);
    // A click near the centre (about 128 in each part) stays in the loop.
    const Pixel centre = centre_click(p.window);
    int r = 0, g = 0, b = 0;
    const std::string inside = click_for_record(demo, centre.x, centre.y);
    ASSERT_TRUE(valid_rgb_record(inside, r, g, b)) << inside;
    for (int v : {r, g, b}) EXPECT_NEAR(v, 128, 1) << inside;
    click_for_record(demo, 2, 2);
    EXPECT_TRUE(demo.wait_for(kSaturationPrompt, pass + 1));
  }
  demo.send("0\n");
  EXPECT_EQ(demo.finish(), 0);
  EXPECT_EQ(demo.output().find("overflow"), std::string::npos) << demo.output();
}

}  // namespace
