// The colour table: defaults, selection by index, name and RGB value,
// read-back, and the console records of refused requests.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// Console output of one action.
std::string console_of(const std::function<void()>& action) {
  ::testing::internal::CaptureStdout();
  // googletest allows one stdout capture at a time, so an action must not start a capture of its
  // own or call console_of again.
  action();
  return ::testing::internal::GetCapturedStdout();
}

// The names are fixed-width fields, taken here by length and not up to a terminator, so the
// trailing blanks stay and comparisons need padded().
std::string table_name(int k) { return std::string(PL_COLORC.colname[k], ColorNameLength); }

// s must not be longer than n: the difference is unsigned and would wrap to a huge count. "ORANGE"
// with n = 30 gets 24 blanks.
std::string padded(const std::string& s, size_t n = ColorNameLength) { return s + std::string(n - s.size(), ' '); }

// Plain ints, so that the -1 of a refused read-back and an unreduced 256 can be held and compared.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Undoes the packing (r * 256 + g) * 256 + b. For 66051: 66051 / 65536 = 1, 258 % 256 = 2 and
// 66051 % 256 = 3. Red is not reduced, so a red of 256 comes back as 256.
Rgb entry_rgb(int k) {
  int v = PL_COLORI.irgb[k];
  return {v / 65536, (v / 256) % 256, v % 256};
}

// Both helpers need at least one stored primitive; with nprim 0 the index would be -1.
int last_primitive_code() { return PL_PRIMI.primcode[PL_PRIMI.nprim - 1]; }
int last_primitive_value() { return PL_PRIMI.primval[PL_PRIMI.nprim - 1]; }

// A fresh table of the ten normal defaults, colour 1 current, empty store,
// no window.
class ColorTable : public ::testing::Test {
 protected:
  // The tables are globals that every case changes, so each test starts by rebuilding them.
  void SetUp() override { fresh_default_colors(); }
};

}  // namespace

TEST_F(ColorTable, DefaultsInBothSets) {
  struct Row {
    const char* name;
    Rgb normal, revvid;
  };
  const Row rows[10] = {
      {"BLACK", {0, 0, 0}, {0, 0, 0}},           {"WHITE", {255, 255, 255}, {255, 255, 255}},
      {"RED", {255, 0, 0}, {255, 0, 0}},         {"ORANGE", {255, 165, 0}, {255, 165, 0}},
      {"YELLOW", {220, 220, 0}, {255, 255, 0}},  {"GREEN", {0, 225, 0}, {0, 255, 0}},
      {"CYAN", {0, 210, 210}, {0, 255, 255}},    {"BLUE", {30, 140, 255}, {30, 140, 255}},
      {"VIOLET", {205, 55, 255}, {205, 55, 255}}, {"MAGENTA", {255, 0, 255}, {255, 0, 255}},
  };
  for (bool revvid : {false, true}) {
    // A table that already has ten entries is left as it is by COLORMAPDEFAULT, so the count is
    // cleared to make each pass build it again.
    PL_COLORI.ncolors = 0;
    PL_XWINL.lrevvid = revvid;
    for (int k = 1; k <= 10; ++k) PL_XWINI.icolpix[k] = 7;  // handles of an older table
    COLORMAPDEFAULT();
    EXPECT_EQ(PL_COLORI.ncolors, 10);
    for (int k = 1; k <= 10; ++k) {
      const Row& row = rows[k - 1];
      EXPECT_EQ(entry_rgb(k), revvid ? row.revvid : row.normal) << row.name << " revvid " << revvid;
      EXPECT_EQ(table_name(k), padded(row.name));
      // The planted 7 must give way to -1, or the rebuilt entry would go on using the handle of an
      // older colour.
      EXPECT_EQ(PL_XWINI.icolpix[k], -1) << k;
    }
  }
}

TEST_F(ColorTable, DefaultsWithTenEntriesChangeNothing) {
  // Both settings would show a rebuild: yellow would turn into (255, 255, 0) and the handle into
  // -1.
  PL_XWINL.lrevvid = true;
  PL_XWINI.icolpix[5] = 3;
  COLORMAPDEFAULT();
  EXPECT_EQ(entry_rgb(5), (Rgb{220, 220, 0}));  // still the normal yellow
  EXPECT_EQ(PL_XWINI.icolpix[5], 3);
}

TEST_F(ColorTable, DefaultsDropLaterEntriesButKeepTheSpectrumCounts) {
  COLORSPECTRUMHUES(10, "MBCGYR");
  NEWCOLORRGB(1, 2, 3);
  // Ten defaults, ten spectrum colours and the one RGB entry.
  ASSERT_EQ(PL_COLORI.ncolors, 21);
  COLORMAPDEFAULT();
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  EXPECT_EQ(PL_COLORI.nspec, 10);
  // The spectrum's start and count outlive its entries 11 to 20, which is what makes the two
  // different answers below possible.
  EXPECT_EQ(PL_COLORI.ispec, 11);
  EXPECT_EQ(entry_rgb(3), (Rgb{255, 0, 0}));
  // A spectrum index still passes NEWCOLOR's test, but resolves to no entry.
  std::string out = console_of([] { NEWCOLOR(-1); });
  EXPECT_EQ(out, "");
  EXPECT_EQ(PL_PLOTI.icol, 11);
  int r, g, b;
  char name[ColorNameLength];
  out = console_of([&] { GETCOLORRGB(-1, r, g, b, name); });
  EXPECT_EQ(out, " GETCOLORRGB: color index out of bounds:           11          10\n");
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{-1, -1, -1}));
}

TEST_F(ColorTable, NewColorRecordsAColourPrimitiveOnlyOnChange) {
  NEWCOLOR(3);
  EXPECT_EQ(PL_PLOTI.icol, 3);
  ASSERT_EQ(PL_PRIMI.nprim, 1);
  EXPECT_EQ(PL_PRIMI.primcode[0], 6);
  EXPECT_EQ(PL_PRIMI.primval[0], 3);
  // A colour record has no position of its own; both coordinates are stored as 0.
  EXPECT_EQ(PL_PRIMR.primx[0], 0.0f);
  EXPECT_EQ(PL_PRIMR.primy[0], 0.0f);
  NEWCOLOR(3);  // already current
  EXPECT_EQ(PL_PRIMI.nprim, 1);
  NEWCOLORRGB(255, 0, 0);  // finds entry 3, already current
  NEWCOLORNAME("red");
  EXPECT_EQ(PL_PRIMI.nprim, 1);
  // Going back to an earlier colour is a change like any other and is recorded again.
  NEWCOLOR(1);
  EXPECT_EQ(PL_PRIMI.nprim, 2);
  EXPECT_EQ(last_primitive_code(), 6);
  EXPECT_EQ(last_primitive_value(), 1);
}

TEST_F(ColorTable, NewColorRefusesIndicesOutsideTheTable) {
  struct Case {
    int icolor;
    const char* message;
  };
  // Without a spectrum nspec is 0, so every negative index is refused;
  // the message shows -icolor, in 32-bit arithmetic for the most negative.
  const Case cases[] = {
      {11, " NEWCOLOR: color index out of bounds:           11          10\n"},
      {257, " NEWCOLOR: color index out of bounds:          257          10\n"},
      {INT_MAX, " NEWCOLOR: color index out of bounds:   2147483647          10\n"},
      {-1, " NEWCOLOR: spectrum index out of bounds:            1           0\n"},
      {INT_MIN, " NEWCOLOR: spectrum index out of bounds:  -2147483648           0\n"},
  };
  // Colour 4 and not the initial 1, so that a refusal which reset the colour would be noticed. The
  // primitive count is taken after this call, since the call itself adds a record.
  NEWCOLOR(4);
  const int before = PL_PRIMI.nprim;
  for (const Case& c : cases) {
    EXPECT_EQ(console_of([&] { NEWCOLOR(c.icolor); }), c.message);
    EXPECT_EQ(PL_PLOTI.icol, 4) << c.icolor;
  }
  EXPECT_EQ(PL_PRIMI.nprim, before);
}

TEST_F(ColorTable, ZeroBeforeAnySpectrumIsTheIndexBeforeIt) {
  // ispec is 0, so user index 0 names internal index -1.
  NEWCOLOR(0);
  // The internal index is ispec - 1 - icolor, here 0 - 1 - 0 = -1. Index 0 is accepted without a
  // message, unlike -1 in the test above.
  EXPECT_EQ(PL_PLOTI.icol, -1);
  int k;
  GETCOLORINDEX(k);
  EXPECT_EQ(k, -1);
}

// With ispec 11, user index -k is entry 10 + k: -1 is 11 and -20 is 30. GETCOLOR gives the user
// index back, GETCOLORINDEX the internal one.
TEST_F(ColorTable, SpectrumIndicesMapAfterTheDefaults) {
  COLORSPECTRUMHUES(20, "MBCGYR");
  int user, internal;
  NEWCOLOR(-1);
  GETCOLOR(user);
  GETCOLORINDEX(internal);
  EXPECT_EQ(user, -1);
  EXPECT_EQ(internal, 11);
  NEWCOLOR(-20);
  GETCOLOR(user);
  GETCOLORINDEX(internal);
  EXPECT_EQ(user, -20);
  EXPECT_EQ(internal, 30);
  NEWCOLOR(0);
  GETCOLOR(user);
  // Entry 10 lies before the spectrum, so it reads back as plain 10 and not as the 0 that selected
  // it.
  EXPECT_EQ(user, 10);
  EXPECT_EQ(PL_PLOTI.icol, 10);
  EXPECT_EQ(console_of([] { NEWCOLOR(-21); }),
            " NEWCOLOR: spectrum index out of bounds:           21          20\n");
  EXPECT_EQ(PL_PLOTI.icol, 10);
  // Positive indices of spectrum entries are spectrum colours too.
  NEWCOLOR(12);
  GETCOLOR(user);
  // Entry 12 is the second from ispec 11, hence -2.
  EXPECT_EQ(user, -2);
}

TEST_F(ColorTable, NamesMatchWithoutRegardToCase) {
  for (const char* name : {"red", "Red", "RED"}) {
    // Set directly, so that each spelling has to select red anew; otherwise the second and third
    // would pass with colour 3 still current.
    PL_PLOTI.icol = 1;
    EXPECT_EQ(console_of([&] { NEWCOLORNAME(name); }), "");
    EXPECT_EQ(PL_PLOTI.icol, 3) << name;
  }
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  // Entries made from RGB values and spectra are found by their names too.
  NEWCOLORRGB(1, 2, 3);
  NEWCOLOR(1);
  NEWCOLORNAME("rgbColor");
  EXPECT_EQ(PL_PLOTI.icol, 11);
}

TEST_F(ColorTable, OnlyTheFirst22CharactersOfANameCount) {
  // "magenta" and 15 blanks fill the 22 characters; the tail is ignored.
  NEWCOLORNAME("magenta" + std::string(15, ' ') + "xyz");
  EXPECT_EQ(PL_PLOTI.icol, 10);
  EXPECT_EQ(PL_COLORI.ncolors, 10);
}

TEST_F(ColorTable, UnknownNamesAreReportedWhole) {
  // No window is open, so the database answers "not found" for any name.
  const std::string longname = "a colour name of more than 22 characters";
  // The message carries the full text, although only the first 22 characters count in matching;
  // trailing blanks are kept too, as the next check shows.
  EXPECT_EQ(console_of([&] { NEWCOLORNAME(longname); }),
            " NEWCOLORNAME: Color not found " + longname + "\n");
  EXPECT_EQ(console_of([] { NEWCOLORNAME("Sky Blue  "); }), " NEWCOLORNAME: Color not found Sky Blue  \n");
  EXPECT_EQ(PL_COLORI.ncolors, 10);
  EXPECT_EQ(PL_PLOTI.icol, 1);
}

TEST_F(ColorTable, RgbValuesFindOrAddOneEntry) {
  NEWCOLORRGB(0, 0, 0);
  EXPECT_EQ(PL_PLOTI.icol, 1);
  NEWCOLORRGB(255, 0, 0);
  EXPECT_EQ(PL_PLOTI.icol, 3);
  PL_XWINI.icolpix[11] = 9;  // left over from an older entry 11
  NEWCOLORRGB(1, 2, 3);
  // Another colour in between, so that the second request must find entry 11 again; a count of 12
  // would mean that it had added a duplicate.
  NEWCOLOR(1);
  NEWCOLORRGB(1, 2, 3);
  EXPECT_EQ(PL_COLORI.ncolors, 11);
  EXPECT_EQ(PL_PLOTI.icol, 11);
  EXPECT_EQ(PL_COLORI.irgb[11], 66051);  // (1 * 256 + 2) * 256 + 3
  EXPECT_EQ(table_name(11), padded("RGBCOLOR"));
  EXPECT_EQ(PL_XWINI.icolpix[11], -1);
}

TEST_F(ColorTable, RgbComponentsAreNotRangeTested) {
  // (0, 256, 0) packs to 65536, the value of (1, 0, 0).
  NEWCOLORRGB(1, 0, 0);
  NEWCOLOR(1);
  NEWCOLORRGB(0, 256, 0);
  EXPECT_EQ(PL_PLOTI.icol, 11);
  EXPECT_EQ(PL_COLORI.ncolors, 11);
  // This packs to 256 * 65536 = 16777216, a value not yet in the table, so it becomes entry 12.
  NEWCOLORRGB(256, 0, 0);
  int r, g, b;
  char name[ColorNameLength];
  GETCOLORRGB(12, r, g, b, name);
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{256, 0, 0}));
  // Far out of range the packing wraps in 32 bits, without a fault.
  NEWCOLORRGB(INT_MAX, INT_MAX, INT_MAX);
  // The sum wraps to 2147417855, which matches no entry, so a thirteenth is added.
  EXPECT_EQ(PL_COLORI.ncolors, 13);
}

TEST_F(ColorTable, RgbValueOfASpectrumSelectsTheSpectrumEntry) {
  COLORSPECTRUMHUES(10, "MBCGYR");
  NEWCOLORRGB(159, 12, 246);  // spectrum colour 2
  // The search covers the spectrum's entries too: colour 2 is entry 11 + 1, and no entry 21 is
  // added.
  EXPECT_EQ(PL_PLOTI.icol, 12);
  EXPECT_EQ(PL_COLORI.ncolors, 20);
}

TEST_F(ColorTable, TheTableHoldsAt256Entries) {
  // Each pass adds one entry, so colour (1, 1, i) sits at index i. The last one packs to 66048,
  // one more than (1, 1, 255), and is still a new value.
  for (int i = 11; i <= 256; ++i) NEWCOLORRGB(1, 1, i);
  EXPECT_EQ(PL_COLORI.ncolors, 256);
  EXPECT_EQ(PL_PLOTI.icol, 256);
  // Only a colour that needs a new entry is refused; the count and the current colour stay as they
  // were.
  EXPECT_EQ(console_of([] { NEWCOLORRGB(2, 2, 2); }), " NEWCOLORRGB: Colortable overflow. New color ignored.\n");
  EXPECT_EQ(PL_COLORI.ncolors, 256);
  EXPECT_EQ(PL_PLOTI.icol, 256);
  // Existing colours are still found in a full table.
  NEWCOLORRGB(1, 1, 20);
  EXPECT_EQ(PL_PLOTI.icol, 20);
  NEWCOLORNAME("white");
  EXPECT_EQ(PL_PLOTI.icol, 2);
}

TEST_F(ColorTable, GetColorRgbReturnsPartsAndName) {
  int r, g, b;
  char name[ColorNameLength];
  GETCOLORRGB(3, r, g, b, name);
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 0, 0}));
  EXPECT_EQ(std::string(name, sizeof name), padded("RED"));
  // The name is cut or blank-padded to the caller's length.
  char shortname[2], longname[30];
  GETCOLORRGB(4, r, g, b, shortname);
  EXPECT_EQ(std::string(shortname, 2), "OR");
  GETCOLORRGB(4, r, g, b, longname);
  EXPECT_EQ(std::string(longname, 30), padded("ORANGE", 30));
  COLORSPECTRUMHUES(10, "MBCGYR");
  GETCOLORRGB(-10, r, g, b, name);
  // Spectrum colour 10 of 10 is entry 20, the red end of the hues.
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 32, 32}));
  EXPECT_EQ(std::string(name, sizeof name), padded("SPECTRUM"));
  GETCOLORRGB(0, r, g, b, name);  // the entry just before the spectrum
  EXPECT_EQ((Rgb{r, g, b}), (Rgb{255, 0, 255}));
}

TEST_F(ColorTable, GetColorRgbRefusesWhatNamesNoEntry) {
  struct Case {
    int icolor;
    const char* message;
  };
  // Index 0 without a spectrum is internal index -1.
  const Case cases[] = {
      {0, " GETCOLORRGB: color index out of bounds:           -1          10\n"},
      {11, " GETCOLORRGB: color index out of bounds:           11          10\n"},
      {257, " GETCOLORRGB: color index out of bounds:          257          10\n"},
      {INT_MAX, " GETCOLORRGB: color index out of bounds:   2147483647          10\n"},
      {-1, " GETCOLORRGB: spectrum index out of bounds:            1           0\n"},
      {INT_MIN, " GETCOLORRGB: spectrum index out of bounds:  -2147483648           0\n"},
  };
  for (const Case& c : cases) {
    // The outputs start with values no refusal returns, so the checks prove that a refused call
    // overwrites them with -1 and blanks instead of leaving them alone.
    int r = 5, g = 5, b = 5;
    char name[ColorNameLength];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(console_of([&] { GETCOLORRGB(c.icolor, r, g, b, name); }), c.message);
    EXPECT_EQ((Rgb{r, g, b}), (Rgb{-1, -1, -1})) << c.icolor;
    EXPECT_EQ(std::string(name, sizeof name), std::string(ColorNameLength, ' ')) << c.icolor;
  }
}

TEST_F(ColorTable, CountsReadBack) {
  int n;
  GETNUMCOLOR(n);
  EXPECT_EQ(n, 10);
  GETNUMSPECTRUM(n);
  EXPECT_EQ(n, 0);
  COLORSPECTRUMHUES(7, "MBCGYOR");
  GETNUMCOLOR(n);
  // The colour count includes the spectrum: 10 + 7.
  EXPECT_EQ(n, 17);
  GETNUMSPECTRUM(n);
  EXPECT_EQ(n, 7);
}

TEST(ColorText, CapitalsOnlyForSmallLetters) {
  for (auto convert : {CONVRT2UC, LWR2UPR}) {
    // The characters next to both letter ranges are here: the backquote and { around a to z, @ and
    // [ around A to Z. The byte \xe9 lies outside ASCII and is negative where char is signed; it
    // must pass unchanged.
    char text[] = "aAzZ `{@[09 ~\xe9-mixed Case";
    // The length leaves out the terminating zero, which EXPECT_STREQ needs intact.
    convert({text, sizeof text - 1});
    EXPECT_STREQ(text, "AAZZ `{@[09 ~\xe9-MIXED CASE");
  }
}
