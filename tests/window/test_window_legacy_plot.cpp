// Legacy plot start, pen queries, colour map and IRAM.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// The parameter is a plain function pointer, so a lambda passed here cannot capture: it has to
// work on constants and globals. Captures do not nest either, so the call must not start one of
// its own.
std::string console_of(void (*call)()) {
  ::testing::internal::CaptureStdout();
  call();
  return ::testing::internal::GetCapturedStdout();
}

TEST(LegacyPlots, DeviceCodeFromPostScriptAndScreenChoices) {
  enter_scratch_dir("legacy_plots_devices");
  struct Case {
    int ips, iscr, idev;
  };
  // The screen cases need an X server; the others run anywhere.
  const bool screen = std::getenv("DISPLAY") != nullptr;
  // The expected device code is a sum: 1 when iscr is nonzero, 2 when ips is 0 or more. So (0, 6)
  // gives 2 + 1 = 3, and (-1, 0) gives 0.
  const Case cases[] = {{-1, 0, 0}, {0, 0, 2}, {5, 0, 2}, {-1, 1, 1}, {0, 1, 3}, {0, 6, 3}};
  for (const Case& c : cases) {
    if (c.iscr != 0 && !screen) continue;
    SCOPED_TRACE(testing::Message() << "PLOTS(0, " << c.ips << ", " << c.iscr << ")");
    PLOTS(0, c.ips, c.iscr);
    EXPECT_EQ(PL_PLOTI.idev, c.idev);
    EXPECT_FLOAT_EQ(PL_XWINR.scrnfrac, 0.6666f);
  }
  PLCLOSE();
}

TEST(LegacyPlots, OnlyTheFirstCallInitialises) {
  enter_scratch_dir("legacy_plots_init");
  PLOTS(0, -1, 0);
  int before;
  // Counted after the first call, so the check holds whether or not an earlier test in the process
  // had already called PLOTS.
  GETNUMCOLOR(before);
  NEWCOLORRGB(1, 2, 3);  // a new table entry, which PLINITIALIZE would drop
  PLOTS(0, -1, 0);
  int after;
  GETNUMCOLOR(after);
  EXPECT_EQ(after, before + 1);
}

TEST(LegacyPlots, FactorAndWhere) {
  PLOTS(0, -1, 0);
  FACTOR(0.9f);
  PLOT(2.0f, 3.0f, 3);
  float x, y, f;
  WHERE(x, y, f);
  EXPECT_FLOAT_EQ(f, 0.9f);
  EXPECT_FLOAT_EQ(x, 2.0f);
  EXPECT_FLOAT_EQ(y, 3.0f);
  // WHERE gives the position in the caller's units, while xpen holds it scaled: 2.0 * 0.9 = 1.8.
  EXPECT_FLOAT_EQ(PL_PLOTR.xpen, 1.8f);
  // FACTOR is recorded as a scale primitive.
  bool found = false;
  for (int i = 0; i < PL_PRIMI.nprim; ++i)
    found = found || (PL_PRIMI.primcode[i] == 4 && PL_PRIMR.primx[i] == 0.9f);
  EXPECT_TRUE(found);
}

TEST(LegacyPlots, WinpixReadsTheScreenDriversSize) {
  PLOTS(0, -1, 0);
  // No screen is open here, so the values are planted by hand, and the calls below can only have
  // read them from these fields.
  PL_XWINI.nxwin = 640;
  PL_XWINI.nywin = 480;
  PL_XWINR.pixscale = 72.5f;
  int nx, ny;
  float scale;
  WINPIX(nx, ny, scale);
  EXPECT_EQ(nx, 640);
  EXPECT_EQ(ny, 480);
  EXPECT_EQ(scale, 72.5f);
  GETWINPIX(nx, ny, scale);
  EXPECT_EQ(nx, 640);
}

TEST(LegacyPlots, GridPassesItsArgumentsOn) {
  PLOTS(0, -1, 0);
  const int from = PL_PRIMI.nprim;
  const float xd[] = {1.0f}, yd[] = {0.5f};
  GRID(0.0f, 0.0f, 3, xd, 2, yd, -1);
  // Three horizontal and four vertical lines, a move and a draw each.
  int pens = 0;
  // Counting starts at the primitives GRID added: (3 + 4) lines * 2 pen moves = 14.
  for (int i = from; i < PL_PRIMI.nprim; ++i) pens += PL_PRIMI.primcode[i] == 2;
  EXPECT_EQ(pens, 14);
}

class LegacyColour : public ::testing::Test {
 protected:
  // The tests below count definitions from zero, so they rely on PLOTS leaving nsetcol at 0.
  void SetUp() override { PLOTS(0, -1, 0); }
  static void rgb_of_current(int& r, int& g, int& b) {
    int icol;
    GETCOLOR(icol);
    char name[ColorNameLength];
    GETCOLORRGB(icol, r, g, b, name);
  }
};

TEST_F(LegacyColour, SetcolDefinesTruncatedComponentsAndSelectsThem) {
  SETCOL(1, 1.0f, 0.0f, 0.5f);  // 0.5 * 255 = 127.5, truncated
  int r, g, b;
  rgb_of_current(r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 127);
  EXPECT_EQ(PLT10_OLD.nsetcol, 1);
  int icol;
  GETCOLOR(icol);
  // The map holds colour table indices, not components: entry 1 is the index SETCOL has just made
  // current.
  EXPECT_EQ(PLT10_OLD.icolmap[1], icol);

  SETCOL(2, 0.0f, 1.0f, 0.0f);
  COLOR(1);
  rgb_of_current(r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(b, 127);
  // Defining the same number again uses up another definition.
  SETCOL(2, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(PLT10_OLD.nsetcol, 3);
}

TEST_F(LegacyColour, MapHoldsAtMost256Definitions) {
  // Numbers 0 to 7 are reused 32 times each, so the limit is reached by the count of calls, not by
  // distinct numbers.
  for (int i = 0; i < 256; ++i) SETCOL(i % 8, 0.2f, 0.4f, 0.6f);
  EXPECT_EQ(PLT10_OLD.nsetcol, 256);
  const int before = PLT10_OLD.icolmap[3];
  // The 257th definition is refused whole: neither the count nor the existing entry 3 changes.
  EXPECT_EQ(console_of([] { SETCOL(3, 1.0f, 1.0f, 1.0f); }),
            " *** SETCOL no more colors available:          256\n");
  EXPECT_EQ(PLT10_OLD.nsetcol, 256);
  EXPECT_EQ(PLT10_OLD.icolmap[3], before);
}

TEST_F(LegacyColour, ColorComplainsAndStillSelects) {
  EXPECT_EQ(console_of([] { COLOR(1); }),
            " *** COLOR no colormap defined\n *** COLOR out of bounds:            1\n");
  SETCOL(1, 1.0f, 0.0f, 0.0f);
  SETCOL(2, 0.0f, 1.0f, 0.0f);
  PLT10_OLD.icolmap[3] = PLT10_OLD.icolmap[1];  // what an earlier plot could have left
  // Green is selected first, so a red component of 255 further down proves that COLOR(3) changed
  // the selection.
  COLOR(2);
  // The bound is the number of definitions, here 2, not the size of the map, so 3 is reported
  // although its entry is filled.
  EXPECT_EQ(console_of([] { COLOR(3); }), " *** COLOR out of bounds:            3\n");
  int r, g, b;
  rgb_of_current(r, g, b);
  EXPECT_EQ(r, 255);  // icolmap(3) selected after the message
  EXPECT_EQ(console_of([] { COLOR(-1); }), " *** COLOR out of bounds:           -1\n");
  EXPECT_EQ(console_of([] { COLOR(300); }), " *** COLOR out of bounds:          300\n");
}

TEST_F(LegacyColour, SetcolRefusesNumbersOutsideTheMap) {
  EXPECT_EQ(console_of([] { SETCOL(300, 1.0f, 0.0f, 0.0f); }),
            " *** SETCOL out of bounds:          300\n");
  EXPECT_EQ(PLT10_OLD.nsetcol, 0);
}

// A positive n rotates right and a negative one left, before the mask is applied: 0x1234 by -8
// becomes 0x3412, and mask 255 leaves 0x12. A count of 20 acts as 20 - 16 = 4.
TEST(LegacyIram, RotatesTheLow16BitsAndMasks) {
  struct Case {
    int i, n, mask, result;
  };
  const Case cases[] = {
      {0x1234, -8, 255, 0x12},      // high byte
      {0x1234, 0, 255, 0x34},       // low byte
      {0x1234, 8, 0xFFFF, 0x3412},  // toward the low end, wrapping round
      {0x1234, 4, 0xFFFF, 0x4123},
      {0x1234, -4, 0xFFFF, 0x2341},
      {0x8001, 1, 0xFFFF, 0xC000},
      {0x8001, -1, 0xFFFF, 0x0003},
      {0x1234, 16, 0xFFFF, 0x1234},  // a full turn
      {0x1234, -16, 0xFFFF, 0x1234},
      {0x71234, 0, -1, 0x1234},    // only the low 16 bits of i and of mask
      {-1, 3, 0x00F0, 0x00F0},     // never negative
      {0x1234, 20, 0xFFFF, 0x4123},  // beyond 16: the remainder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.i << " " << std::dec << c.n);
    EXPECT_EQ(IRAM(c.i, c.n, c.mask), c.result);
  }
}

}  // namespace
