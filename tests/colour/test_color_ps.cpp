// Colours on paper: RGB records in colour PostScript, grey fill levels in
// grey PostScript, drawn end to end through PLOPEN and the drawing road.
//
// Coordinates: X = 72 * x + 10 points, written in tenths, so absolute 1, 1.5
// and 2 become 820, 1180 and 1540.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

using Records = std::vector<std::string>;

// Drawing records of the first page: what follows the page set-up and the
// landscape rotation, up to the end of the page.
Records first_page(const std::string& path) {
  Records body;
  bool in_body = false, seen = false;
  for (const std::string& line : read_lines(path)) {
    if (!seen && line == " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG") {
      in_body = seen = true;
    } else if (line == "stroke showpage grestore") {
      in_body = false;
    } else if (in_body && line != "% Rotate and translate for Landscape format" &&
               line.rfind(" 612    0 translate", 0) != 0) {
      body.push_back(line);
    }
  }
  return body;
}

// The triangle of (1, 1), (2, 1), (1.5, 2), closed, as a filled polygon.
void triangle() {
  const float x[4] = {1.0f, 2.0f, 1.5f, 1.0f}, y[4] = {1.0f, 1.0f, 2.0f, 1.0f};
  POLYLINEABS(x, y, 4, 1);
}
const Records triangle_path = {"  820   820 M  1540   820 L", " 1180  1540 L", "  820   820 L"};

Records operator+(Records a, const Records& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ColorPs : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("color_ps_") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PL_COLORI = {};  // no spectrum left over from an earlier case
  }
  // Plot on device idev after `prepare` set the colour table up.
  Records plot(int idev, const std::function<void()>& prepare, const std::function<void()>& draw) {
    PLINITIALIZE();
    prepare();
    PLOPEN(0.0f, 0, idev);
    draw();
    PLCLOSE();
    return first_page("plot.ps");
  }
};

}  // namespace

TEST_F(ColorPs, ColourPostScriptSetsEachColourAsRgb) {
  Records body = plot(
      4, [] { COLORSPECTRUMHUES(10, "MBCGYR"); },
      [] {
        NEWCOLOR(3);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(2.0f, 1.0f, 2);
        PLOTABS(2.0f, 2.0f, 2);  // same colour: the path goes on
        NEWCOLORRGB(1, 2, 3);    // a new entry, 21
        PLOTABS(1.0f, 2.0f, 2);
        NEWCOLOR(-2);  // spectrum colour 2 fills the triangle
        triangle();
        NEWCOLORNAME("Blue");
        PLOTABS(2.0f, 2.0f, 2);  // from the triangle's last point (1, 1)
      });
  // Colour 1 comes from PLOPEN; a colour change strokes the pending path.
  const Records expected = Records{"  0.25 SL", " [ ] 0 setdash", "     0    0    0 CO",
                                   "   255    0    0 CO", "  820   820 M  1540   820 L", " 1540  1540 L",
                                   " CPSM", "     1    2    3 CO", " 1540  1540 M   820  1540 L",
                                   " CPSM", "   159   12  246 CO"} +
                           triangle_path + Records{" CFS", "    30  140  255 CO", "  820   820 M  1540  1540 L"};
  EXPECT_EQ(body, expected);
}

TEST_F(ColorPs, GreyPostScriptDrawsLinesBlackAndFillsInGrey) {
  Records body = plot(
      2, [] { COLORSPECTRUMHUES(10, "MBCGYR"); },
      [] {
        NEWCOLOR(3);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(2.0f, 1.0f, 2);
        for (int c : {-1, -4, -10, 2, 3, 0}) {
          NEWCOLOR(c);
          triangle();
        }
      });
  // Spectrum colour -k of n: (k - 1) / (n - 1) * 0.85 + 0.1, so -1 gives
  // 0.10, -4 gives 3/9 * 0.85 + 0.1 = 0.383 and -10 gives 0.95.  Colour 2
  // fills white; 3 and 0 (entry 10, just before the spectrum) black, with no
  // return to black after them.
  const Records expected = Records{"  0.25 SL", " [ ] 0 setdash", "  820   820 M  1540   820 L", " CPSM"} +
                           triangle_path + Records{"  0.10 SG", " CFS", "  0.00 SG"} + triangle_path +
                           Records{"  0.38 SG", " CFS", "  0.00 SG"} + triangle_path +
                           Records{"  0.95 SG", " CFS", "  0.00 SG"} + triangle_path +
                           Records{"  1.00 SG", " CFS", "  0.00 SG"} + triangle_path +
                           Records{"  0.00 SG", " CFS"} + triangle_path + Records{"  0.00 SG", " CFS"};
  EXPECT_EQ(body, expected);
}

TEST_F(ColorPs, ASpectrumOfOneColourFillsAtTheFirstLevel) {
  // (k - 1) / (nspec - 1) would be 0 / 0: the only colour is the first one.
  Records body = plot(
      2,
      [] {
        const int rgb[3] = {10, 20, 30};
        COLORSPECTRUMRGB(1, rgb);
      },
      [] {
        NEWCOLOR(-1);
        triangle();
      });
  const Records expected =
      Records{"  0.25 SL", " [ ] 0 setdash"} + triangle_path + Records{"  0.10 SG", " CFS", "  0.00 SG"};
  EXPECT_EQ(body, expected);
}

TEST_F(ColorPs, AnIndexThatNamesNoEntryIsReportedAndWrittenAsMinusOne) {
  // Without a spectrum, user index 0 is internal index -1: GETCOLORRGB
  // reads it as spectrum colour 1 of none.
  std::string console;
  Records body = plot(
      4, [] {},
      [&] {
        NEWCOLOR(0);
        PLOTABS(1.0f, 1.0f, 3);
        ::testing::internal::CaptureStdout();
        PLOTABS(2.0f, 1.0f, 2);
        console = ::testing::internal::GetCapturedStdout();
      });
  EXPECT_EQ(console, " GETCOLORRGB: spectrum index out of bounds:            1           0\n");
  EXPECT_EQ(body, (Records{"  0.25 SL", " [ ] 0 setdash", "     0    0    0 CO", "    -1   -1   -1 CO",
                           "  820   820 M  1540   820 L"}));
}
