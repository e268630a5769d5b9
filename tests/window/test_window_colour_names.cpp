// Colour names the table does not hold are looked up in the colour-name
// database, which answers only while the plot window is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "plt_internal.h"
#include "screen_turn.h"

namespace {

std::string table_name(int k) { return std::string(PL_COLORC.colname[k], ColorNameLength); }

int entry_rgb(int r, int g, int b) { return (r * 256 + g) * 256 + b; }

class ColorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    screen_take_turn();
    PLINITIALIZE();
    PLOPEN(0.3f, 0, 1);
    ASSERT_TRUE(PL_XWINL.lwinopen);
  }
  void TearDown() override {
    if (PL_XWINL.lwinopen) PLCLOSE();
  }
};

}  // namespace

TEST_F(ColorWindow, ADatabaseNameAddsOneEntryInCapitals) {
  NEWCOLORNAME("sky blue");
  ASSERT_EQ(PL_COLORI.ncolors, 11);
  EXPECT_EQ(PL_PLOTI.icol, 11);
  EXPECT_EQ(PL_COLORI.irgb[11], entry_rgb(135, 206, 235));
  EXPECT_EQ(table_name(11), "SKY BLUE" + std::string(14, ' '));
  EXPECT_EQ(PL_XWINI.icolpix[11], -1);
  NEWCOLOR(1);
  NEWCOLORNAME("Sky Blue");
  EXPECT_EQ(PL_COLORI.ncolors, 11);
  EXPECT_EQ(PL_PLOTI.icol, 11);
}

TEST_F(ColorWindow, TheDatabaseSeesTheWholeNameTheTableItsFirst22Characters) {
  // 25 characters: the database strips the leading blanks and finds the
  // colour; the table keeps "   LIGHT GOLDENROD YEL".
  const std::string name = "   light goldenrod yellow";
  NEWCOLORNAME(name);
  ASSERT_EQ(PL_COLORI.ncolors, 11);
  EXPECT_EQ(PL_COLORI.irgb[11], entry_rgb(250, 250, 210));
  EXPECT_EQ(table_name(11), "   LIGHT GOLDENROD YEL");
  NEWCOLOR(1);
  NEWCOLORNAME(name);
  EXPECT_EQ(PL_COLORI.ncolors, 11);
  EXPECT_EQ(PL_PLOTI.icol, 11);
}

TEST_F(ColorWindow, UnknownNamesAndAFullTableAreRefused) {
  ::testing::internal::CaptureStdout();
  NEWCOLORNAME("no such colour");
  std::string out = ::testing::internal::GetCapturedStdout();
  // The window layer reports the miss first, in its own words.
  EXPECT_NE(out.find(" NEWCOLORNAME: Color not found no such colour\n"), std::string::npos) << out;
  EXPECT_EQ(PL_COLORI.ncolors, 10);

  for (int i = 11; i <= 256; ++i) NEWCOLORRGB(2, 2, i);
  ASSERT_EQ(PL_COLORI.ncolors, 256);
  ::testing::internal::CaptureStdout();
  NEWCOLORNAME("navy");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " NEWCOLORNAME: Colortable overflow. New color ignored.\n");
  EXPECT_EQ(PL_COLORI.ncolors, 256);
  EXPECT_EQ(PL_PLOTI.icol, 256);
}

TEST_F(ColorWindow, DefaultsReleaseTheScreenColoursOfALargerTable) {
  // Draw in an added colour so that the screen allocates a handle for it.
  NEWCOLORRGB(1, 2, 3);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 2.0f, 2);
  ASSERT_GT(PL_XWINI.icolpix[11], 0);
  COLORMAPDEFAULT();
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(PL_XWINI.icolpix[k], -1) << k;
  // Drawing on in a default colour allocates it again.
  NEWCOLOR(3);
  PLOTABS(3.0f, 3.0f, 2);
  EXPECT_GT(PL_XWINI.icolpix[3], 0);
}
