// PostScript device, drawing records: segments and long connected paths,
// polylines and polygons, pens, dash patterns, grey levels and RGB colours.
// Each test draws on a portrait page of "plot.ps" and compares the page
// body: the records between the prolog and "stroke showpage grestore".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "plt_internal.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

class PsDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    enter_scratch_dir(std::string("ps_draw_") + info->name());
    PL_PLOTI.landscape = 0;
    PL_PLOTR.xpage = 8.5f;
    PL_PLOTR.ypage = 11.0f;
    PL_PSI.ipsunit = -1;
    PL_PSI.ipsfile = 0;
    PL_PSL.lpsdev = true;
    PL_PSL.lpscolor = false;
    PS_SETUP(0);
    ::testing::internal::CaptureStdout();
    PS_INIT();
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
  }

  // Ends the page and closes the file; returns the page body.
  Lines body() {
    PS_ENDPAGE();
    PS_CLOSE();
    const Lines lines = read_lines("plot.ps");
    auto first = std::find(lines.begin(), lines.end(), " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG");
    auto last = std::find(lines.begin(), lines.end(), "stroke showpage grestore");
    if (first == lines.end() || last == lines.end() || last < first) return {"<no page in plot.ps>"};
    return {first + 1, last};
  }

  // Draws straight in points: scale 1 and no offsets, so a value is its own position.
  void draw_in_points() {
    PL_PSR.psscale = 1.0f;
    PL_PSR.psxoff = 0.0f;
    PL_PSR.psyoff = 0.0f;
  }
};

// The default colour table (10 entries) followed by a spectrum of n colours
// of even greys, as the colour module would hold them.
void colour_table_with_spectrum(int n) {
  const int defaults[10] = {0x000000, 0xFFFFFF, 0xFF0000, 0xFFA500, 0xDCDC00,
                            0x00E100, 0x00D2D2, 0x1E8CFF, 0xCD37FF, 0xFF00FF};
  PL_COLORI.ncolors = 10 + n;
  PL_COLORI.nspec = n;
  PL_COLORI.ispec = n > 0 ? 11 : 0;
  for (int i = 1; i <= 10; ++i) PL_COLORI.irgb[i] = defaults[i - 1];
  for (int i = 1; i <= n; ++i) PL_COLORI.irgb[10 + i] = 0x010101 * (i * 20);
  for (int i = 1; i <= 10 + n; ++i) std::memset(PL_COLORC.colname[i], ' ', ColorNameLength);
}

// The current colour as the plot core holds it: an internal index.
void current_colour(int internal) {
  PL_PLOTI.icol = internal;
  PL_PLOTI.icolset = internal;
}

}  // namespace

// BITPAT run lengths, from the pattern's low 16 bits, bit 0 first.
TEST(PsBitpat, Table) {
  struct Case {
    int ipat;
    std::vector<int> runs;
  } cases[] = {
      {0x00FF, {8, 8}},
      {0x0F0F, {4, 4, 4, 4}},
      {0x00F0, {4, 12}},  // 4 zeros below join the 8 at the top
      {0x3333, {2, 2, 2, 2, 2, 2, 2, 2}},
      {0x5555, std::vector<int>(16, 1)},
      {0x8001, {1, 14, 1}},
      {0xFFFF, {16}},
      {0x1C7F, {7, 3, 3, 3}},
      {0x00F8, {5, 11}},   // ones at bits 3-7; zeros 8-15 plus the 3 below
      {0x7FFE, {14, 2}},   // ones at bits 1-14; zero at 15 plus the zero at bit 0
      {0x8000, {1, 15}},   // one at bit 15; the 15 zeros below form the gap
      {0x0001, {1, 15}},
      {0, {}},
      {65536, {}},         // no 1 in the low 16 bits
      {-1, {16}},
      // 5678 hex sets bits 3-6, 9, 10, 12, 14: ones 4, zeros 2 (7-8), ones 2,
      // zero 1 (11), one 1 (12), zero 1 (13), one 1 (14), zero 15 plus the 3 below.
      {0x12345678, {4, 2, 2, 1, 1, 1, 1, 4}},
  };
  for (const Case& c : cases) {
    int nruns = -7;
    int iruns[16] = {};
    BITPAT(c.ipat, nruns, iruns);
    EXPECT_EQ(std::vector<int>(iruns, iruns + nruns), c.runs) << std::hex << c.ipat;
    int sum = 0;
    for (int i = 0; i < nruns; ++i) sum += iruns[i];
    EXPECT_EQ(sum, nruns == 0 ? 0 : 16) << std::hex << c.ipat;
  }
}

// The dash records of PS_LINEPATTERN: at most 8 runs, each in I3.
TEST_F(PsDraw, LinePatternRecords) {
  struct Case {
    int ipat;
    Lines records;
  } cases[] = {
      {-1, {" [ ] 0 setdash"}},
      {0, {" [ ] 0 setdash"}},
      {0x00FF, {" [  8  8", " ] 0 setdash"}},
      {0x0F0F, {" [  4  4  4  4", " ] 0 setdash"}},
      {0x00F0, {" [  4 12", " ] 0 setdash"}},
      {0x3333, {" [  2  2  2  2  2  2  2  2", " ] 0 setdash"}},
      {0x5555, {" [  1  1  1  1  1  1  1  1", " ] 0 setdash"}},
      {0x8001, {" [  1 14  1", " ] 0 setdash"}},
      {0xFFFF, {" [ 16", " ] 0 setdash"}},
      {0x1C7F, {" [  7  3  3  3", " ] 0 setdash"}},
      {65536, {" [", " ] 0 setdash"}},
  };
  Lines expected;
  for (const Case& c : cases) {
    PS_LINEPATTERN(c.ipat);
    expected.insert(expected.end(), c.records.begin(), c.records.end());
  }
  EXPECT_EQ(body(), expected);
}

// Pen widths: ipen * 0.25 points in F5.2, no range check.
TEST_F(PsDraw, PenRecords) {
  for (int pen : {1, 4, 0, 5, 40}) PS_PEN(pen);
  EXPECT_EQ(body(), (Lines{"  0.25 SL", "  1.00 SL", "  0.00 SL", "  1.25 SL", " 10.00 SL"}));
}

// Segments that join end to start continue the path; others move, both in
// the same path.  (1,1)=(82,82) pt, (2,1)=(154,82), (1.5,2)=(118,154).
TEST_F(PsDraw, ConnectedAndDisjointSegments) {
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  PS_LINE(2.0f, 1.0f, 1.5f, 2.0f);
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  EXPECT_EQ(PL_PSI.npsseg, 3);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " 1180  1540 L", "  820   820 M  1540   820 L"}));
}

// After 500 connected segments the path is stroked and the 501st segment
// starts a new one with an M record.
TEST_F(PsDraw, PathStrokedAfter500Segments) {
  draw_in_points();
  for (int i = 0; i < 501; ++i) PS_LINE(float(i), 0.0f, float(i + 1), 0.0f);
  const Lines lines = body();
  ASSERT_EQ(lines.size(), 502u);
  EXPECT_EQ(lines[0], "    0     0 M    10     0 L");
  EXPECT_EQ(lines[1], "   20     0 L");
  EXPECT_EQ(lines[499], " 5000     0 L");
  EXPECT_EQ(lines[500], " CPSM");
  EXPECT_EQ(lines[501], " 5000     0 M  5010     0 L");
}

// An attribute change in the middle of a connected line strokes the path
// first; the next segment then starts with an M record.
TEST_F(PsDraw, AttributeChangeStrokesPath) {
  PL_PSL.lpscolor = true;
  colour_table_with_spectrum(0);
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  PS_PEN(4);
  PS_LINE(2.0f, 1.0f, 1.5f, 2.0f);
  PS_LINEPATTERN(0x00FF);
  PS_LINE(1.5f, 2.0f, 1.0f, 1.0f);
  PS_COLOR(3);
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  PS_PEN(1);  // nothing pending after the change: no second stroke
  PS_PEN(1);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " CPSM", "  1.00 SL",
                           " 1540   820 M  1180  1540 L", " CPSM", " [  8  8", " ] 0 setdash",
                           " 1180  1540 M   820   820 L", " CPSM", "   255    0    0 CO",
                           "  820   820 M  1540   820 L", " CPSM", "  0.25 SL", "  0.25 SL"}));
}

// Positions are truncated toward zero into tenths of a point; values that
// do not fit I5 (or are not numbers) become five asterisks.
TEST_F(PsDraw, CoordinatesTruncatedOrAsterisks) {
  draw_in_points();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float points;
    const char* field;
  } cases[] = {
      {17.29f, "  172"},     // 172.9 tenths, truncated, not rounded
      {-17.29f, " -172"},
      {-0.05f, "    0"},
      {9999.9f, "99999"},    // the largest that fits
      {10000.0f, "*****"},
      {-999.9f, "-9999"},    // the smallest that fits
      {-1000.0f, "*****"},
      {1.0e30f, "*****"},
      {-1.0e30f, "*****"},
      {inf, "*****"},
      {-inf, "*****"},
      {nan, "*****"},
  };
  Lines expected;
  for (const Case& c : cases) {
    PS_LINE(c.points, 1.0f, 2.0f, c.points);  // x1 and y2 carry the value
    expected.push_back(std::string(c.field) + "    10 M    20 " + c.field + " L");
  }
  EXPECT_EQ(body(), expected);
}

// The bounding box ignores a NaN position and reports huge ones as asterisks.
TEST_F(PsDraw, BoundingBoxWithBadPositions) {
  draw_in_points();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PS_LINE(nan, 5.0f, 20.0f, nan);
  PS_ENDPAGE();
  EXPECT_EQ(PL_PSR.psxmin, 20.0f);
  EXPECT_EQ(PL_PSR.psxmax, 20.0f);
  EXPECT_EQ(PL_PSR.psymin, 5.0f);
  EXPECT_EQ(PL_PSR.psymax, 5.0f);
  PS_INIT();
  PS_LINE(1.0e30f, 5.0f, 20.0f, -std::numeric_limits<float>::infinity());
  PS_ENDPAGE();
  PS_CLOSE();
  const Lines lines = read_lines("plot.ps");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 4], "%%BoundingBox:     20.0****************     5.0");
}

// Polylines: one point draws nothing; an open polyline ends its path.
TEST_F(PsDraw, OpenPolylines) {
  const float x[] = {1.0f, 2.0f, 1.5f};
  const float y[] = {1.0f, 1.0f, 2.0f};
  PS_POLYLINE(x, y, 1, 0);
  PS_POLYLINE(x, y, 0, 1);
  PS_POLYLINE(x, y, 2, 0);
  PS_LINE(1.5f, 2.0f, 1.0f, 1.0f);
  PS_POLYLINE(x, y, 3, 0);  // strokes the pending segment first
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " CPSM", " 1180  1540 M   820   820 L",
                           " CPSM", "  820   820 M  1540   820 L", " 1180  1540 L", " CPSM"}));
}

// A triangle (1, 1), (2, 1), (1.5, 2), (1, 1) filled in spectrum colour -1
// of 10 on grey PostScript: in tenths of 72 x + 10 points the corners are
// 820, 1540 and 1180; one M record, then L records continuing the path;
// q = (1 - 1) / 9 = 0, so grey 0.1 ("  0.10 SG"), and after the fill the
// return to black.
TEST_F(PsDraw, GreyTriangleInSpectrumColour) {
  colour_table_with_spectrum(10);
  current_colour(11);
  const float x[] = {1.0f, 2.0f, 1.5f, 1.0f};
  const float y[] = {1.0f, 1.0f, 2.0f, 1.0f};
  PS_POLYLINE(x, y, 4, 1);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " 1180  1540 L", "  820   820 L", "  0.10 SG",
                           " CFS", "  0.00 SG"}));
}

// Fill greys in grey PostScript by current colour (user index in brackets):
// white for colour 2, 0.1 + 0.85 q along the spectrum, black otherwise.
TEST_F(PsDraw, GreyFillLevels) {
  colour_table_with_spectrum(10);
  struct Case {
    int internal;
    int ifill;
    Lines records;
  } cases[] = {
      {20, 1, {"  0.95 SG", " CFS", "  0.00 SG"}},  // [-10] last of the spectrum
      {15, 1, {"  0.48 SG", " CFS", "  0.00 SG"}},  // [-5] q = 4/9, 0.1 + 0.37777775 = 0.47777775
      {2, 1, {"  1.00 SG", " CFS", "  0.00 SG"}},   // white
      {1, 1, {"  0.00 SG", " CFS"}},                // black, no reset
      {3, -1, {"  0.00 SG", " CFS"}},               // negative ifill fills too
      {10, 7, {"  0.00 SG", " CFS"}},
  };
  const float x[] = {1.0f, 2.0f};
  const float y[] = {1.0f, 1.0f};
  Lines expected;
  for (const Case& c : cases) {
    current_colour(c.internal);
    PS_POLYLINE(x, y, 2, c.ifill);
    expected.push_back("  820   820 M  1540   820 L");
    expected.insert(expected.end(), c.records.begin(), c.records.end());
  }
  EXPECT_EQ(body(), expected);
}

// A one-colour spectrum has no 0/0 grey: its colour fills like the first
// colour of any spectrum (0.10).
TEST_F(PsDraw, GreyOfOneColourSpectrum) {
  colour_table_with_spectrum(1);
  current_colour(11);
  const float x[] = {1.0f, 2.0f};
  const float y[] = {1.0f, 1.0f};
  PS_POLYLINE(x, y, 2, 1);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", "  0.10 SG", " CFS", "  0.00 SG"}));
}

// With an empty colour table a polygon is filled with no grey record.
TEST_F(PsDraw, FillWithEmptyColourTable) {
  PL_COLORI.ncolors = 0;
  const float x[] = {1.0f, 2.0f};
  const float y[] = {1.0f, 1.0f};
  PS_POLYLINE(x, y, 2, 1);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " CFS"}));
}

// Grey PostScript writes no colour records, so nothing is stroked either.
TEST_F(PsDraw, GreyPostScriptIgnoresColour) {
  colour_table_with_spectrum(0);
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  PS_COLOR(3);
  PS_LINE(2.0f, 1.0f, 1.5f, 2.0f);
  EXPECT_EQ(body(), (Lines{"  820   820 M  1540   820 L", " 1180  1540 L"}));
}

// Colour PostScript: each colour as three I5 values then CO; a polygon is
// filled in the current RGB colour with no grey record.
TEST_F(PsDraw, ColourRecords) {
  PL_PSL.lpscolor = true;
  colour_table_with_spectrum(10);
  for (int icolor : {3, 1, 2, 8, 11, 20}) PS_COLOR(icolor);
  current_colour(2);
  const float x[] = {1.0f, 2.0f};
  const float y[] = {1.0f, 1.0f};
  PS_POLYLINE(x, y, 2, 1);
  EXPECT_EQ(body(), (Lines{"   255    0    0 CO", "     0    0    0 CO", "   255  255  255 CO",
                           "    30  140  255 CO", "    20   20   20 CO", "   200  200  200 CO",
                           "  820   820 M  1540   820 L", " CFS"}));
}

// An index the colour table cannot resolve: GETCOLORRGB reports it and
// gives -1s; an empty table falls back to index 1, which it cannot resolve
// either.
TEST_F(PsDraw, ColourOutOfTable) {
  PL_PSL.lpscolor = true;
  colour_table_with_spectrum(0);
  ::testing::internal::CaptureStdout();
  PS_COLOR(11);
  PL_COLORI.ncolors = 0;
  PS_COLOR(3);
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            " GETCOLORRGB: color index out of bounds:           11          10\n"
            " GETCOLORRGB: color index out of bounds:            1           0\n");
  EXPECT_EQ(body(), (Lines{"    -1   -1   -1 CO", "    -1   -1   -1 CO"}));
}

// Nothing is written while the output is not open.
TEST_F(PsDraw, NothingWrittenWhenClosed) {
  PS_ENDPAGE();
  PS_CLOSE();
  const std::string before = read_file("plot.ps");
  PL_PSL.lpscolor = true;
  const float x[] = {1.0f, 2.0f};
  const float y[] = {1.0f, 1.0f};
  PS_LINE(1.0f, 1.0f, 2.0f, 1.0f);
  PS_POLYLINE(x, y, 2, 1);
  PS_PEN(2);
  PS_LINEPATTERN(0x00FF);
  PS_COLOR(3);
  PS_ENDPAGE();
  PS_CLOSE();
  EXPECT_EQ(read_file("plot.ps"), before);
}
