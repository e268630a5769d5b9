// Colour spectra: the three builders, their limits and their stops.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

std::string console_of(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  action();
  return ::testing::internal::GetCapturedStdout();
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

std::vector<Rgb> spectrum() {
  std::vector<Rgb> colours;
  for (int k = PL_COLORI.ispec; k < PL_COLORI.ispec + PL_COLORI.nspec; ++k) {
    int v = PL_COLORI.irgb[k];
    colours.push_back({v / 65536, (v / 256) % 256, v % 256});
  }
  return colours;
}

class Spectrum : public ::testing::Test {
 protected:
  void SetUp() override { fresh_default_colors(); }
};

// Stops end the program: their text goes to the console, which the death
// test reads from the error stream.
void with_console_on_stderr(const std::function<void()>& action) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  action();
}

}  // namespace

// Colour j of n lies at x = (j - 1) * X / (n - 1) on the axis of band
// centres, X the last centre.  Between the centres c1 and c2 around it,
// t = (x - c1) / (c2 - c1), the weight is f = t w2 / (w1 + (w2 - w1) t)
// with the two bands' widths, and each part (b - a) f + a + 0.5 truncated.
TEST_F(Spectrum, HueSpectraComeOutToTheUnit) {
  struct Case {
    int ncols;
    const char* hues;
    std::vector<Rgb> colours;
  };
  const Case cases[] = {
      // Widths 1.5, 1, 1, 1, 1, 1.5: centres 0, 1.25, 2.25, 3.25, 4.25, 5.5.
      // Colour 2 at x = 5.5 / 9 = 0.6111 between magenta and blue: t =
      // 0.4889, f = 0.4889 / (1.5 - 0.5 * 0.4889) = 0.3894; red -208 f +
      // 240.5 = 159.5, green 32 f + 0.5 = 12.96, blue 15 f + 240.5 = 246.3.
      {10, "MBCGYR", {{240, 0, 240}, {159, 12, 246}, {39, 31, 255}, {13, 153, 246}, {6, 243, 200},
                      {26, 252, 72}, {119, 249, 19}, {240, 233, 1}, {249, 113, 20}, {255, 32, 32}}},
      // Band centres 0, 1.25, 2.25, 3.25, 4.25, 5.25, 6.5.  Colour 4 at x =
      // 3.25 is green itself; colour 2 at x = 1.0833: t = 0.8667, f = 0.8667
      // / 1.0667 = 0.8125; red -208 f + 240.5 = 71.5, green 26.5, blue 252.7.
      {7, "MBCGYOR", {{240, 0, 240}, {71, 26, 252}, {3, 223, 241}, {32, 255, 32}, {241, 233, 0},
                      {255, 136, 6}, {255, 32, 32}}},
      // Widths 1 and 1.5: centres 0 and 1.25, t = (j - 1) / 4, f = 1.5 t /
      // (1 + 0.5 t).  Colour 2: f = 0.375 / 1.125 = 1/3; red 223 f + 32.5 =
      // 106.8, blue -223 f + 255.5 = 181.2.
      {5, "BR", {{32, 32, 255}, {106, 32, 181}, {166, 32, 121}, {214, 32, 73}, {255, 32, 32}}},
      // Two colours: exactly the two ends.
      {2, "MBCGYR", {{240, 0, 240}, {255, 32, 32}}},
      // Letters in either case, other characters skipped: magenta, blue, cyan
      // at centres 0, 1.25, 2.25.  Colour 2 at x = 1.125: t = 0.9, weight
      // 0.9 * 1 / (1.5 - 0.5 * 0.9) = 0.857143; red (32 - 240) * f + 240.5
      // = 62.2, green 32 * f + 0.5 = 27.9, blue 15 * f + 240.5 = 253.4.
      {3, "m b,c", {{240, 0, 240}, {62, 27, 253}, {0, 240, 240}}},
  };
  for (const Case& c : cases) {
    COLORSPECTRUMHUES(c.ncols, c.hues);
    EXPECT_EQ(spectrum(), c.colours) << c.hues << " " << c.ncols;
    EXPECT_EQ(PL_COLORI.ispec, 11);
    EXPECT_EQ(PL_COLORI.nspec, c.ncols);
    EXPECT_EQ(PL_COLORI.ncolors, 10 + c.ncols);
  }
}

TEST_F(Spectrum, WiderBandKeepsItsColourLonger) {
  // Widths 1.5 and 1.0 put the centres at 0 and 1.25; colour 2 of 3 lies at
  // t = 0.5, where the weight is 0.5 * 1.0 / (1.5 - 0.5 * 0.5) = 0.4, not 0.5.
  const int base[6] = {0, 0, 0, 250, 100, 50};
  const float width[2] = {1.5f, 1.0f};
  COLORSPECTRUMTRP(3, 2, base, width);
  // 250 * 0.4 + 0.5 = 100.5, 100 * 0.4 + 0.5 = 40.5, 50 * 0.4 + 0.5 = 20.5.
  EXPECT_EQ(spectrum(), (std::vector<Rgb>{{0, 0, 0}, {100, 40, 20}, {250, 100, 50}}));
}

TEST_F(Spectrum, EntriesAreNamedAndAllocatedAnew) {
  for (int k = 11; k <= 20; ++k) PL_XWINI.icolpix[k] = 4;
  COLORSPECTRUMHUES(10, "MBCGYR");
  for (int k = 11; k <= 20; ++k) {
    EXPECT_EQ(std::string(PL_COLORC.colname[k], ColorNameLength), "SPECTRUM" + std::string(14, ' '));
    EXPECT_EQ(PL_XWINI.icolpix[k], -1) << k;
  }
}

TEST_F(Spectrum, EachCallReplacesTheLastAndDropsLaterColours) {
  COLORSPECTRUMHUES(20, "MBCGYR");
  COLORSPECTRUMHUES(10, "BR");
  EXPECT_EQ(PL_COLORI.ncolors, 20);
  EXPECT_EQ(PL_COLORI.ispec, 11);
  EXPECT_EQ(PL_COLORI.nspec, 10);
  NEWCOLORRGB(1, 2, 3);
  EXPECT_EQ(PL_COLORI.ncolors, 21);
  EXPECT_EQ(PL_PLOTI.icol, 21);
  COLORSPECTRUMHUES(10, "MBCGYR");
  EXPECT_EQ(PL_COLORI.ncolors, 20);
  // The current colour is left alone, even when its entry is gone.
  EXPECT_EQ(PL_PLOTI.icol, 21);
}

TEST_F(Spectrum, FewerThanTwoColoursChangeNothing) {
  COLORSPECTRUMHUES(5, "BR");
  const auto before = spectrum();
  for (int n : {1, 0, -3}) {
    EXPECT_EQ(console_of([&] { COLORSPECTRUMHUES(n, "MBCGYR"); }), "");
    EXPECT_EQ(spectrum(), before) << n;
    EXPECT_EQ(PL_COLORI.ncolors, 15);
  }
}

TEST_F(Spectrum, CountLimitsOfTheInterpolatingAndTheDirectBuilder) {
  // After the ten defaults: 10 + 245 + 1 = 256 is the interpolation's limit.
  EXPECT_EQ(console_of([] { COLORSPECTRUMHUES(246, "MBCGYR"); }),
            " COLORSPECTRUMTRP: Too many colors specified.\n");
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  COLORSPECTRUMHUES(245, "MBCGYR");
  EXPECT_EQ(PL_COLORI.ncolors, 255);
  EXPECT_EQ(spectrum().back(), (Rgb{255, 32, 32}));
  // An older spectrum still counts against the interpolation and stays.
  EXPECT_EQ(console_of([] { COLORSPECTRUMHUES(20, "BR"); }), " COLORSPECTRUMTRP: Too many colors specified.\n");
  EXPECT_EQ(PL_COLORI.nspec, 245);
  // The direct builder takes 246 after the defaults.
  std::vector<int> rgb(3 * 247, 7);
  COLORSPECTRUMRGB(246, rgb.data());
  EXPECT_EQ(PL_COLORI.ncolors, 256);
  EXPECT_EQ(PL_COLORI.nspec, 246);
  // 247 is refused after the table has been reset to the defaults.
  EXPECT_EQ(console_of([&] { COLORSPECTRUMRGB(247, rgb.data()); }),
            " COLORSPECTRUMRGB: Too many colors specified.\n");
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  // Counts beyond 32-bit sums are refused the same way.
  EXPECT_EQ(console_of([] { COLORSPECTRUMHUES(std::numeric_limits<int>::max(), "BR"); }),
            " COLORSPECTRUMTRP: Too many colors specified.\n");
  EXPECT_EQ(console_of([&] { COLORSPECTRUMRGB(std::numeric_limits<int>::max(), rgb.data()); }),
            " COLORSPECTRUMRGB: Too many colors specified.\n");
}

TEST_F(Spectrum, DirectColoursAreInstalledAsGiven) {
  const int rgb[6] = {1, 2, 3, 250, 251, 252};
  COLORSPECTRUMRGB(2, rgb);
  EXPECT_EQ(spectrum(), (std::vector<Rgb>{{1, 2, 3}, {250, 251, 252}}));
  EXPECT_EQ(PL_COLORI.ispec, 11);
  // An empty spectrum: nspec 0, the table back to its named colours.
  COLORSPECTRUMRGB(0, rgb);
  EXPECT_EQ(PL_COLORI.nspec, 0);
  EXPECT_EQ(PL_COLORI.ispec, 11);
  EXPECT_EQ(PL_COLORI.ncolors, 10);
}

TEST_F(Spectrum, ANegativeDirectCountIsRefused) {
  COLORSPECTRUMHUES(5, "BR");
  const int rgb[3] = {1, 2, 3};
  EXPECT_EQ(console_of([&] { COLORSPECTRUMRGB(-4, rgb); }),
            " COLORSPECTRUMRGB: Negative number of colors:           -4\n");
  EXPECT_EQ(PL_COLORI.ncolors, 15);
  EXPECT_EQ(PL_COLORI.nspec, 5);
}

TEST_F(Spectrum, FewerThanTwoBaseColoursAreRefused) {
  COLORSPECTRUMHUES(5, "BR");
  const auto before = spectrum();
  struct Case {
    const char* hues;
    const char* message;
  };
  const Case cases[] = {
      {"R", " COLORSPECTRUMTRP: At least 2 base colors needed:            1\n"},
      {"", " COLORSPECTRUMTRP: At least 2 base colors needed:            0\n"},
      {"xz 123!", " COLORSPECTRUMTRP: At least 2 base colors needed:            0\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(console_of([&] { COLORSPECTRUMHUES(10, c.hues); }), c.message);
    EXPECT_EQ(spectrum(), before) << c.hues;
  }
  const int base[3] = {1, 2, 3};
  const float width[1] = {1.0f};
  EXPECT_EQ(console_of([&] { COLORSPECTRUMTRP(10, -2, base, width); }),
            " COLORSPECTRUMTRP: At least 2 base colors needed:           -2\n");
  EXPECT_EQ(spectrum(), before);
}

TEST_F(Spectrum, OnlySevenHueLettersAreUsed) {
  COLORSPECTRUMHUES(7, "MBCGYOR");
  const auto seven = spectrum();
  EXPECT_EQ(console_of([] { COLORSPECTRUMHUES(7, "MBCGYORMB"); }),
            " COLORSPECTRUMHUES: More than 7 hue letters; the rest are ignored.\n");
  EXPECT_EQ(spectrum(), seven);
}

TEST_F(Spectrum, OddBandWidthsStayWithinTheComponentRange) {
  // Centres 0, 0.25, 1.5 increase, but the negative width lets the weight
  // run far outside 0..1 (its denominator crosses 0 inside segment 1).
  const int base[9] = {0, 100, 255, 255, 100, 0, 10, 20, 30};
  const float width[3] = {1.0f, -0.5f, 3.0f};
  COLORSPECTRUMTRP(200, 3, base, width);
  ASSERT_EQ(PL_COLORI.nspec, 200);
  for (const Rgb& c : spectrum()) {
    for (int v : {c.r, c.g, c.b}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 255);
    }
  }
}

TEST_F(Spectrum, SpectrumIndicesReachTheNewEntries) {
  COLORSPECTRUMHUES(10, "MBCGYR");
  int r, g, b;
  char name[ColorNameLength];
  GETCOLORRGB(-2, r, g, b, name);
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{159, 12, 246}));
  NEWCOLOR(-10);
  EXPECT_EQ(PL_PLOTI.icol, 20);
}

TEST(SpectrumDeathTest, TooManyBaseColoursStopTheProgram) {
  std::vector<int> base(3 * 257, 0);
  std::vector<float> width(257, 1.0f);
  EXPECT_EXIT(with_console_on_stderr([&] { COLORSPECTRUMTRP(10, 257, base.data(), width.data()); }),
              ::testing::ExitedWithCode(1), " COLORSPECTRUM: Local IRGBBASE array overflow\\.\n");
}

TEST(SpectrumDeathTest, BandCentresThatDoNotIncreaseStopTheProgram) {
  const int base[9] = {0, 0, 0, 255, 255, 255, 0, 0, 0};
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float w[3];
  };
  // Widths 1 and -1 put two centres at 0; -3 sends one backwards; a NaN or
  // infinite width leaves no usable axis.
  const Case cases[] = {{{1.0f, -1.0f, 1.0f}}, {{1.0f, 1.0f, -3.0f}}, {{1.0f, nan, 1.0f}}, {{1.0f, 1.0f, inf}}};
  for (const Case& c : cases) {
    COLORMAPDEFAULT();
    EXPECT_EXIT(with_console_on_stderr([&] { COLORSPECTRUMTRP(10, 3, base, c.w); }),
                ::testing::ExitedWithCode(1), " COLORSPECTRUM: Non-monotonic color axis\\. Check COLWIDTH\\.\n")
        << c.w[0] << " " << c.w[1] << " " << c.w[2];
  }
}
