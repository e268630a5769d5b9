// PNG output: each page a raster image on white paper, one file a page,
// drawn as the colour PostScript device draws the page.  Each scene is
// saved both as PNG and as PostScript; the PNG, decoded, must agree with
// Ghostscript's rendering of the PostScript within a small tolerance, and
// a few pixels are checked against the page geometry worked out by hand:
// a point at x inches lies 72 x + 10 points from the page's left edge, and
// at 100 dots per inch a point is 100/72 pixels; rows run down from the
// top of the 8.5-inch (612-point) landscape page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

#ifdef PLT_WITH_PNG
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "test_png_support.h"
#endif

namespace fs = std::filesystem;

namespace {

class Png : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("png_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_PNG_DPI");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // the first PLOPEN resets the zoom; the tests' plots are later ones
    PLCLOSE();
  }
  void TearDown() override {
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_PNG_DPI");
  }
};

#ifdef PLT_WITH_PNG

using pngtest::Image;

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The pixel holding page point (x, y) inches at 100 dots per inch on the
// landscape page: column (72 x + 10) * 100/72, row (612 - (72 y + 10)) * 100/72.
struct Pixel {
  int x, y;
};
Pixel pixel_of(float x, float y) {
  return {static_cast<int>((72.0 * x + 10.0) * 100.0 / 72.0), static_cast<int>((612.0 - (72.0 * y + 10.0)) * 100.0 / 72.0)};
}

using pngtest::expect_like_ghostscript;

void save_both(const std::string& name) {
  output_of([&] {
    PLSAVE(name + ".png");
    PLSAVE(name + ".ps");
  });
}

// ---- Pens, patterns, colours and greys ---------------------------------------------

// Every pen (0 to 5), every kind of dash pattern (even and odd run counts,
// more than eight runs, one run, runs that wrap around bit 15), every
// default colour, a spectrum and RGB greys, as lines and as filled squares.
void scene_pens_patterns_colours() {
  const int patterns[] = {-1, 0x00FF, 0x0F0F, 0x00F0, 0x3333, 0x5555, 0x8001, 0xFFFF, 0x1C7F, 65536};
  for (int pen = 0; pen <= 5; ++pen) {
    NEWPEN(pen);
    for (int k = 0; k < 10; ++k) {
      NEWPAT(patterns[k]);
      NEWCOLOR(k == 1 ? 1 : k + 1);  // white lines would not show
      const float x = 0.4f + 1.75f * static_cast<float>(pen), y = 0.4f + 0.3f * static_cast<float>(k);
      PLOTABS(x, y, 3);
      PLOTABS(x + 1.5f, y + 0.1f, 2);
      PLOTABS(x + 1.5f, y + 0.2f, 2);  // a join
    }
  }
  NEWPAT(-1);
  NEWPEN(1);
  auto square = [](float x, float y, float side) {
    const float px[] = {x, x + side, x + side, x}, py[] = {y, y, y + side, y + side};
    POLYLINEABS(px, py, 4, 1);
  };
  for (int c = 1; c <= 10; ++c) {
    NEWCOLOR(c);
    square(0.4f + 1.0f * static_cast<float>(c - 1), 3.6f, 0.8f);
  }
  const int spectrum[] = {0, 0, 0, 64, 64, 64, 128, 128, 128, 192, 192, 192, 255, 128, 0, 0, 128, 255};
  COLORSPECTRUMRGB(6, spectrum);
  for (int s = 1; s <= 6; ++s) {
    NEWCOLOR(-s);
    square(0.4f + 1.0f * static_cast<float>(s - 1), 4.6f, 0.8f);
  }
  NEWCOLORRGB(100, 100, 100);
  square(6.4f, 4.6f, 0.8f);
  // Parts outside 0 .. 255 are drawn held to the range, as setrgbcolor holds them.
  NEWCOLORRGB(300, 0, 0);
  square(7.4f, 4.6f, 0.8f);
  NEWPEN(5);
  for (int c = 3; c <= 10; ++c) {
    NEWCOLOR(c);
    PLOTABS(0.4f + 1.1f * static_cast<float>(c - 3), 6.0f, 3);
    PLOTABS(1.3f + 1.1f * static_cast<float>(c - 3), 7.0f, 2);
  }
}

TEST_F(Png, PensPatternsColoursAndGreysAsPostScriptDrawsThem) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    scene_pens_patterns_colours();
  });
  save_both("pens");
  output_of([] { PLCLOSE(); });
  EXPECT_EQ(files_here(), (std::vector<std::string>{"pens.png", "pens.ps"}));
  const Image png = pngtest::read_png("pens.png");
  ASSERT_EQ(png.w, 1100);  // 11 inches at 100 dots per inch
  ASSERT_EQ(png.h, 850);
  EXPECT_FALSE(png.grey);
  // Square centres: colour 3 is red (255, 0, 0) at (2.8, 4.0); colour 8
  // blue (30, 140, 255) at (7.8, 4.0); spectrum colour -2 is grey 64 at
  // (1.8, 5.0); the RGB entry (100, 100, 100) at (6.8, 5.0); (300, 0, 0)
  // held to red at (7.8, 5.0).  The corner of the page is paper.
  struct Spot {
    float x, y;
    int r, g, b;
  };
  const Spot spots[] = {{2.8f, 4.0f, 255, 0, 0},     {7.8f, 4.0f, 30, 140, 255}, {1.8f, 5.0f, 64, 64, 64},
                        {6.8f, 5.0f, 100, 100, 100}, {7.8f, 5.0f, 255, 0, 0},    {10.6f, 8.2f, 255, 255, 255}};
  for (const Spot& s : spots) {
    const Pixel p = pixel_of(s.x, s.y);
    EXPECT_TRUE(png.is(p.x, p.y, s.r, s.g, s.b))
        << s.x << ", " << s.y << ": " << int(png.at(p.x, p.y)[0]) << " " << int(png.at(p.x, p.y)[1]) << " "
        << int(png.at(p.x, p.y)[2]);
  }
  expect_like_ghostscript({"pens.png"}, "pens.ps");
}

// A pen k line is k * 0.25 points wide, and never thinner than a pixel:
// at 100 dots per inch pens 0, 1 and 2 (0, 0.35 and 0.69 pixels) are drawn
// a pixel wide, pen 3 1.04 pixels, pen 4 1.39 and pen 5 1.74.  Across a level line the
// ink of a column adds up to its width in pixels (255 a pixel).
TEST_F(Png, PenWidthsHeldToAPixel) {
  struct Case {
    int pen;
    double pixels;
  };
  const Case cases[] = {{0, 1.0}, {1, 1.0}, {2, 1.0}, {4, 1.0 * 100 / 72}, {3, 0.75 * 100 / 72}, {5, 1.25 * 100 / 72}};
  output_of([&] {
    PLOPEN(0.0f, 0, 0);
    for (const Case& c : cases) {
      NEWPEN(c.pen);
      PLOTABS(1.0f, 1.0f + 0.5f * static_cast<float>(&c - cases), 3);
      PLOTABS(9.0f, 1.0f + 0.5f * static_cast<float>(&c - cases), 2);
    }
    PLSAVE("pens.png");
    PLCLOSE();
  });
  const Image png = pngtest::read_png("pens.png");
  ASSERT_EQ(png.w, 1100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    const Pixel mid = pixel_of(5.0f, 1.0f + 0.5f * static_cast<float>(&c - cases));
    int ink = 0;
    for (int y = mid.y - 10; y <= mid.y + 10; ++y) ink += 255 - png.at(mid.x, y)[0];
    EXPECT_NEAR(ink, 255.0 * c.pixels, 4.0);
  }
}

// A page drawn in greys only is written as a grey PNG, with the same pixels.
TEST_F(Png, GreyPageIsAGreyFile) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(9.0f, 7.0f, 2);
    NEWCOLOR(2);
    PLOTABS(1.0f, 7.0f, 2);
    const int grey[] = {0x60, 0x60, 0x60};
    COLORSPECTRUMRGB(1, grey);
    NEWCOLOR(-1);
    const float px[] = {2.0f, 4.0f, 4.0f}, py[] = {2.0f, 2.0f, 4.0f};
    POLYLINEABS(px, py, 3, 1);
  });
  save_both("grey");
  output_of([] { PLCLOSE(); });
  const Image png = pngtest::read_png("grey.png");
  EXPECT_TRUE(png.grey);
  const Pixel inside = pixel_of(3.5f, 2.5f);
  EXPECT_TRUE(png.is(inside.x, inside.y, 0x60, 0x60, 0x60));
  expect_like_ghostscript({"grey.png"}, "grey.ps");
}

// ---- Stamped markers ----------------------------------------------------------------

// A marker stamped at many points (PLSCATTER) is rasterized once and
// blended at each centre's pixel; PostScript strokes it every time.  Every
// marker, outlined and filled, small and large, in two pens, a colour
// each row: the pictures agree as any strokes do.  Two stamps of one
// marker at centres a whole number of pixels apart are the same pixels.
TEST_F(Png, StampedMarkersLookLikeTheirStrokesAndAreTheSameAtEveryPoint) {
  PLOPEN(0.0f, 0, 0);
  const float sizes[] = {0.06f, 0.3f};
  int row = 0;
  for (int pen : {1, 3})
    for (float size : sizes)
      for (int fill = 0; fill <= 1; ++fill, ++row) {
        NEWPEN(pen);
        NEWCOLOR(3 + row % 7);
        for (int m = 0; m < 14; ++m) {
          // 0.72 inch apart: 72 pixels at 100 dots per inch.
          const float x = 0.5f + 0.72f * static_cast<float>(m), y = 0.5f + 0.9f * static_cast<float>(row);
          PLSTYLE(0, 0, pen, size, fill);
          const float xs[] = {x, x}, ys[] = {y, y + 0.36f};
          PLSCATTER(xs, ys, 2, m, size);
        }
      }
  save_both("stamps");
  PLCLOSE();
  const Image png = pngtest::read_png("stamps.png");
  ASSERT_GT(png.w, 0);
  // The big filled square (marker 0, size 0.3 on row 3): its centre
  // pixel, and the one 36 pixels above (its twin 0.36 inch up), both
  // coloured, and the two 31 x 31 blocks around them alike.
  const Pixel a = pixel_of(0.5f, 0.5f + 0.9f * 3.0f), b = pixel_of(0.5f, 0.5f + 0.9f * 3.0f + 0.36f);
  EXPECT_FALSE(png.is(a.x, a.y, 255, 255, 255));
  int differ = 0;
  for (int dy = -15; dy <= 15; ++dy)
    for (int dx = -15; dx <= 15; ++dx)
      for (int c = 0; c < 3; ++c)
        if (png.at(a.x + dx, a.y + dy)[c] != png.at(b.x + dx, b.y + dy)[c]) ++differ;
  EXPECT_EQ(differ, 0);
  // An outlined one (row 2) is paper in its middle.
  const Pixel o = pixel_of(0.5f, 0.5f + 0.9f * 2.0f);
  EXPECT_TRUE(png.is(o.x, o.y, 255, 255, 255));
  expect_like_ghostscript({"stamps.png"}, "stamps.ps");
}

// ---- Fills, clipping and zoom ---------------------------------------------------------

TEST_F(Png, FillsClippedAndZoomed) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    // Zoom coordinates are (absolute - 1) * 1.5: absolute (1, 1) to
    // (7.33, 6.67) fills the page.
    NEWZOOMABS(-1.0f, -1.0f, 1.5f, 1.5f);
    NEWCOLOR(6);
    const float tx[] = {1.5f, 4.0f, 2.0f}, ty[] = {1.5f, 2.0f, 4.5f};
    POLYLINEABS(tx, ty, 3, 1);
    // A clip window from (4.5, 1.5) to (6.5, 3.5) cuts the next polygon
    // and line: in zoom coordinates (5.25, 0.75) to (8.25, 3.75).
    NEWCLIPABS(4.5f, 6.5f, 1.5f, 3.5f);
    NEWCOLOR(3);
    const float sx[] = {4.0f, 7.0f, 7.0f, 4.0f}, sy[] = {1.0f, 1.0f, 4.0f, 4.0f};
    POLYLINEABS(sx, sy, 4, 2);
    NEWCOLOR(1);
    NEWPEN(4);
    PLOTABS(4.0f, 3.0f, 3);
    PLOTABS(7.0f, 3.0f, 2);
    CLRCLIP();
    NEWCOLOR(8);
    const float zx[] = {1.5f, 2.5f, 2.5f, 1.5f}, zy[] = {5.0f, 5.0f, 6.0f, 6.0f};
    POLYLINEABS(zx, zy, 4, 1);
    NEWPEN(2);
    NEWCOLOR(9);
    PLOTABS(1.2f, 6.3f, 3);
    PLOTABS(7.0f, 6.3f, 2);
  });
  save_both("fills");
  output_of([] {
    CLRZOOM();
    PLCLOSE();
  });
  const Image png = pngtest::read_png("fills.png");
  ASSERT_EQ(png.w, 1100);
  // Absolute (5.5, 2.5), inside the clip window, is zoom (6.75, 2.25): red.
  // Absolute (6.8, 2.5) and (5.5, 1.2) lay in the square but outside the
  // window: paper at zoom (8.7, 2.25) and (6.75, 0.3).
  const Pixel in = pixel_of(6.75f, 2.25f), right = pixel_of(8.7f, 2.25f), below = pixel_of(6.75f, 0.3f);
  EXPECT_TRUE(png.is(in.x, in.y, 255, 0, 0));
  EXPECT_TRUE(png.is(right.x, right.y, 255, 255, 255));
  EXPECT_TRUE(png.is(below.x, below.y, 255, 255, 255));
  // The blue square's centre, absolute (2, 5.5), is zoom (1.5, 6.75).
  const Pixel zoomed = pixel_of(1.5f, 6.75f);
  EXPECT_TRUE(png.is(zoomed.x, zoomed.y, 30, 140, 255));
  expect_like_ghostscript({"fills.png"}, "fills.ps");
}

// Polygons are filled by the even-odd rule: the middle of a five-pointed
// star drawn in one stroke is inside twice and stays paper, while each
// point is inside once and is filled.  (PostScript's fill, non-zero,
// would fill the middle too, so this scene is not held against it.)
TEST_F(Png, StarFilledEvenOdd) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    const float sx[] = {3.0f, 6.0f, 3.5f, 4.5f, 5.5f}, sy[] = {5.0f, 5.0f, 3.0f, 6.5f, 3.0f};
    POLYLINEABS(sx, sy, 5, 1);
  });
  output_of([] {
    PLSAVE("star.png");
    PLCLOSE();
  });
  const Image png = pngtest::read_png("star.png");
  const Pixel middle = pixel_of(4.5f, 4.5f), top = pixel_of(4.5f, 6.0f);
  EXPECT_TRUE(png.is(middle.x, middle.y, 255, 255, 255));
  EXPECT_TRUE(png.is(top.x, top.y, 0, 0, 0));
}

// ---- Fills that meet ------------------------------------------------------------------

// A square of 4 x 4 tiles from (2.03, 1.57) inches, 0.37 inch a side, each
// tile filled as two triangles split along its diagonal; `color_of(i, j, t)`
// picks the colour of triangle t of tile (i, j).  The corners lie inside
// pixels, not on their borders, so every shared edge splits pixels between
// two, three or more fills.
constexpr float TileX0 = 2.03f, TileY0 = 1.57f, TileSide = 0.37f;

void tiling(int (*color_of)(int i, int j, int t)) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float x0 = TileX0 + TileSide * i, y0 = TileY0 + TileSide * j;
      const float x1 = x0 + TileSide, y1 = y0 + TileSide;
      const float ax[] = {x0, x1, x1}, ay[] = {y0, y0, y1};
      const float bx[] = {x0, x1, x0}, by[] = {y0, y1, y1};
      NEWCOLOR(color_of(i, j, 0));
      POLYLINEABS(ax, ay, 3, 1);
      NEWCOLOR(color_of(i, j, 1));
      POLYLINEABS(bx, by, 3, 1);
    }
}

// The pixels of the tiled square that lie one pixel or more inside its
// outer edge: its edges, at 100 dots per inch, fall inside pixels whose
// neighbours inward are covered whole.
struct Inside {
  int x0, x1, y0, y1;  // inclusive
};
Inside inside_of_tiling() {
  const Pixel low = pixel_of(TileX0, TileY0), high = pixel_of(TileX0 + 4 * TileSide, TileY0 + 4 * TileSide);
  return {low.x + 1, high.x - 1, high.y + 1, low.y - 1};
}

// One colour: every pixel inside is the fill colour exactly, as
// Ghostscript paints it; where the tiles meet there is no lighter line.
// The pixels that hold the outer edge stay antialiased: the left edge at
// column (72 * 2.03 + 10) * 100/72 = 216.9 covers a tenth of column 216.
TEST_F(Png, TilingOfOneColourHasNoSeams) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    tiling([](int, int, int) { return 8; });  // blue, (30, 140, 255)
  });
  save_both("tiling");
  output_of([] { PLCLOSE(); });
  const Image png = pngtest::read_png("tiling.png");
  ASSERT_EQ(png.w, 1100);
  const Inside in = inside_of_tiling();
  int off = 0;
  for (int y = in.y0; y <= in.y1; ++y)
    for (int x = in.x0; x <= in.x1; ++x)
      if (!png.is(x, y, 30, 140, 255)) ++off;
  EXPECT_EQ(off, 0) << "pixels inside the tiling not exactly the fill colour";
  const Pixel edge = pixel_of(TileX0, TileY0 + 2 * TileSide);
  ASSERT_EQ(edge.x, in.x0 - 1);
  const unsigned char* p = png.at(edge.x, edge.y);
  EXPECT_GT(p[0], 30);
  EXPECT_LT(p[0], 255) << "the edge against the paper is antialiased";
  expect_like_ghostscript({"tiling.png"}, "tiling.ps");
}

// Two colours, red (255, 0, 0) and magenta (255, 0, 255), in a
// checkerboard of triangles: a pixel shared between them is a mixture of
// the two, so red stays 255 and green 0.  Paper showing through a seam
// would raise green above 0.
TEST_F(Png, TilingOfTwoColoursMixesThemWithoutPaper) {
  output_of([] {
    PLOPEN(0.0f, 0, 4);
    tiling([](int i, int j, int t) { return (i + j + t) % 2 == 0 ? 3 : 10; });
    PLSAVE("checker.png");
    PLCLOSE();
  });
  const Image png = pngtest::read_png("checker.png");
  ASSERT_EQ(png.w, 1100);
  const Inside in = inside_of_tiling();
  int mixed = 0, off = 0;
  for (int y = in.y0; y <= in.y1; ++y)
    for (int x = in.x0; x <= in.x1; ++x) {
      const unsigned char* p = png.at(x, y);
      if (p[0] != 255 || p[1] != 0) ++off;
      if (p[2] > 0 && p[2] < 255) ++mixed;
    }
  EXPECT_EQ(off, 0) << "paper shows between fills of different colours";
  EXPECT_GT(mixed, 0) << "the shared edges are antialiased between the two colours";
}

// A fill drawn later lies over the earlier ones: a magenta square
// (255, 0, 255) over the middle of a blue tiling (30, 140, 255) is magenta
// inside, and its edge pixels mix magenta with blue, not with paper; the
// tiling around it stays blue.
TEST_F(Png, LaterFillLiesOverEarlierOnes) {
  output_of([] {
    PLOPEN(0.0f, 0, 4);
    tiling([](int, int, int) { return 8; });
    NEWCOLOR(10);
    const float x0 = TileX0 + 1.13f * TileSide, x1 = TileX0 + 2.71f * TileSide;
    const float y0 = TileY0 + 1.29f * TileSide, y1 = TileY0 + 2.87f * TileSide;
    const float mx[] = {x0, x1, x1, x0}, my[] = {y0, y0, y1, y1};
    POLYLINEABS(mx, my, 4, 1);
    PLSAVE("over.png");
    PLCLOSE();
  });
  const Image png = pngtest::read_png("over.png");
  ASSERT_EQ(png.w, 1100);
  const Pixel centre = pixel_of(TileX0 + 2 * TileSide, TileY0 + 2 * TileSide);
  EXPECT_TRUE(png.is(centre.x, centre.y, 255, 0, 255));
  const Pixel around = pixel_of(TileX0 + 0.5f * TileSide, TileY0 + 3.5f * TileSide);
  EXPECT_TRUE(png.is(around.x, around.y, 30, 140, 255));
  // Along the row through the centre, from the blue tiling into the
  // magenta square: blue stays 255 and green never rises above blue's 140,
  // as it would where paper (255, 255, 255) showed through.
  const Inside in = inside_of_tiling();
  for (int x = in.x0; x <= centre.x; ++x) {
    const unsigned char* p = png.at(x, centre.y);
    EXPECT_EQ(p[2], 255) << "column " << x;
    EXPECT_LE(p[1], 140) << "column " << x;
  }
}

// ---- Text and markers -----------------------------------------------------------------

TEST_F(Png, TextAndMarkers) {
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    NEWPEN(2);
    PLCHARABS(0.5f, 7.0f, 0.35f, "Kestrel 0123", 0.0f, 12);
    NEWCOLOR(3);
    PLSLANABS(0.5f, 6.0f, 0.35f, "slanted", 0.0f, 7);
    NEWCOLOR(8);
    PLMATHABS(0.5f, 5.0f, 0.35f, "abcdefg", 0.0f, 7);
    NEWCOLOR(1);
    NEWPEN(1);
    for (int s = 1; s <= 14; ++s) PLSYMBABS(0.5f + 0.7f * static_cast<float>(s), 3.5f, 0.25f, s, 0.0f, 0);
    PLNUMBABS(0.5f, 2.0f, 0.3f, -12.375f, 30.0f, 3);
    SYMBOL(5.0f, 1.0f, 0.3f, "LEGACY TEXT", 0.0f, 11);
  });
  save_both("text");
  output_of([] { PLCLOSE(); });
  expect_like_ghostscript({"text.png"}, "text.ps");
}

// ---- Pages ----------------------------------------------------------------------------

// One file a page: a run with three pages names them fig000.png to
// fig002.png (the first one, written as fig.png while it was the only
// page, takes its number).  Drawing after PLEND begins the next page with
// the pen, pattern and colour in force; a later PLOPEN begins a page too.
TEST_F(Png, SeveralPagesOneFileEach) {
  setenv("KESTREL_OUTPUT", "fig.png,fig.ps", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    NEWCOLOR(3);
    NEWPEN(4);
    NEWPAT(0x00FF);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(8.0f, 6.0f, 2);
    PLEND();
    PLOTABS(1.0f, 6.0f, 3);
    PLOTABS(8.0f, 1.0f, 2);
    const float px[] = {4.0f, 6.0f, 6.0f}, py[] = {4.0f, 4.0f, 6.0f};
    POLYLINEABS(px, py, 3, 1);
    PLOPEN(0.0f, 0, 0);
    PLCHARABS(1.0f, 4.0f, 0.5f, "third", 0.0f, 5);
    PLCLOSE();
  });
  EXPECT_EQ(files_here(), (std::vector<std::string>{"fig.ps", "fig000.png", "fig001.png", "fig002.png"}));
  // The second page's polygon is red: the colour outlived the page break.
  const Image second = pngtest::read_png("fig001.png");
  const Pixel p = pixel_of(5.5f, 4.3f);
  ASSERT_GT(second.w, 0);
  EXPECT_TRUE(second.is(p.x, p.y, 255, 0, 0));
  expect_like_ghostscript({"fig000.png", "fig001.png", "fig002.png"}, "fig.ps");
}

// A portrait page (a negative screen fraction) is 8.5 inches wide and 11
// high: 850 x 1100 pixels, and Ghostscript's sheet needs no turning.
TEST_F(Png, PortraitPage) {
  output_of([] {
    PLOPEN(-0.5f, 0, 0);
    NEWPEN(3);
    NEWCOLOR(4);
    PLOTABS(0.5f, 0.5f, 3);
    PLOTABS(8.0f, 10.5f, 2);
    const float px[] = {1.0f, 3.0f, 3.0f, 1.0f}, py[] = {8.0f, 8.0f, 10.0f, 10.0f};
    POLYLINEABS(px, py, 4, 1);
  });
  save_both("tall");
  output_of([] { PLCLOSE(); });
  const Image png = pngtest::read_png("tall.png");
  ASSERT_EQ(png.w, 850);
  ASSERT_EQ(png.h, 1100);
  // (2, 9) inches: column (72*2 + 10) * 100/72 = 213, row (792 - 658) * 100/72 = 186.
  EXPECT_TRUE(png.is(213, 186, 255, 165, 0));
  expect_like_ghostscript({"tall.png"}, "tall.ps");
}

// ---- Resolution -------------------------------------------------------------------------

// KESTREL_PNG_DPI sets the dots per inch, a whole number from 10 to 600;
// any other value is told and the default 100 used.
TEST_F(Png, ResolutionFromTheEnvironment) {
  struct Case {
    const char* value;
    int w, h;
    bool told;
  };
#ifdef _WIN32
  constexpr bool EmptyIsTold = false;  // Windows keeps no empty variable: setting "" unsets it
#else
  constexpr bool EmptyIsTold = true;
#endif
  const Case cases[] = {
      {"50", 550, 425, false},  {" 300 ", 3300, 2550, false}, {"10", 110, 85, false},
      {"600", 6600, 5100, false}, {"9", 1100, 850, true},      {"601", 1100, 850, true},
      {"100000", 1100, 850, true}, {"7.5", 1100, 850, true},   {"abc", 1100, 850, true},
      {"", 1100, 850, EmptyIsTold}, {"-100", 1100, 850, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("KESTREL_PNG_DPI=") + c.value);
    setenv("KESTREL_PNG_DPI", c.value, 1);
    const std::string out = output_of([] {
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 2.0f, 2);
      PLSAVE("dpi.png");
      PLCLOSE();
    });
    const std::string message = std::string(" KESTREL_PNG_DPI: not a whole number of dots per inch from 10 to 600; 100 used: ") + c.value + "\n";
    EXPECT_EQ(out, c.told ? message : "");
    const Image png = pngtest::read_png("dpi.png");
    EXPECT_EQ(png.w, c.w);
    EXPECT_EQ(png.h, c.h);
  }
}

// At another resolution the page is the same page: held against
// Ghostscript at that resolution.
TEST_F(Png, LowResolutionPage) {
  setenv("KESTREL_PNG_DPI", "50", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    scene_pens_patterns_colours();
  });
  save_both("low");
  output_of([] { PLCLOSE(); });
  EXPECT_EQ(pngtest::read_png("low.png").w, 550);  // 11 inches at 50 dots an inch
#ifdef _WIN32
  return;  // no Ghostscript under Wine: tools/compare_windows.sh holds the file against Linux's
#endif
  if (!pngtest::have_ghostscript()) GTEST_SKIP() << "needs Ghostscript";
  const std::vector<Image> pages = pngtest::ghostscript_pages("low.ps", true, 50);
  ASSERT_EQ(pages.size(), 1u);
  const pngtest::Agreement a = pngtest::agreement(pngtest::read_png("low.png"), pages[0]);
  EXPECT_LE(a.worst, pngtest::WorstBlock) << "at block (" << a.worst_x << ", " << a.worst_y << ")";
  EXPECT_LE(a.mean, 2 * pngtest::MeanBlock);  // lines are twice as thick against the blocks
  EXPECT_EQ(a.unmatched, 0);
}

// ---- Bad input and failed writes ----------------------------------------------------------

// A directory that does not exist and a name with no known ending: one
// message each, nothing written, and the plot goes on.
TEST_F(Png, RefusedNamesWriteNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"no/such/dir/fig.png", " *** Cannot create file no/such/dir/fig.png\n"},
      {"fig.pngx", " PLSAVE: unknown file type, nothing written: fig.pngx\n"},
      {".png", " PLSAVE: unknown file type, nothing written: .png\n"},  // an ending, no name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const char* name;
    name = c.name;
    const std::string out = output_of([] {
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
      PLSAVE(name);
      PLOTABS(2.0f, 2.0f, 2);
      PLSAVE("after.png");
      PLCLOSE();
    });
    EXPECT_EQ(count_of(out, c.message), 1) << out;
    EXPECT_EQ(files_here(), std::vector<std::string>{"after.png"});
    fs::remove("after.png");
  }
  // The list of endings names PNG.
  const std::string out = output_of([] { PLSAVE("fig.jpg"); });
  EXPECT_NE(out.find(".png"), std::string::npos) << out;
}

// A full disk is a file-size limit on a forked child: Linux only (the
// Windows build shares the device's write path, tested here on Linux).
#ifndef _WIN32

// Runs `body` in a child whose files may grow to `limit` bytes (a full
// disk: the signal the limit raises is ignored, so writes just fail);
// the child's console is returned.
std::string run_on_full_disk(const std::function<void()>& body, rlim_t limit) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("console.txt", "w", stdout)) ::_exit(90);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(91);
    body();
    std::fflush(nullptr);
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string console = read_file("console.txt");
  fs::remove("console.txt");
  return console;
}

// Many lines in every colour: a page far larger than the limit.
void dense_page() {
  for (int k = 0; k < 4000; ++k) {
    NEWCOLOR(k % 10 + 1);
    const float x = 0.5f + 0.0025f * static_cast<float>(k), y = 0.5f + 0.0019f * static_cast<float>(k % 3000);
    PLOTABS(x, 0.5f, 3);
    PLOTABS(10.5f - x, 8.0f - y, 2);
  }
}

// A write that fails is told once, for all the pages of the run; no file
// is left under a page's name, an older file of that name stays whole, no
// temporary file is left, and the program goes on.
TEST_F(Png, FullDiskToldOnceAndNothingDamaged) {
  std::FILE* old = std::fopen("old.png", "wb");
  ASSERT_NE(old, nullptr);
  std::fputs("an older file", old);
  std::fclose(old);
  const std::string console = run_on_full_disk(
      [] {
        setenv("KESTREL_OUTPUT", "old.png", 1);
        PLINITIALIZE();
        for (int page = 0; page < 3; ++page) {
          PLOPEN(0.0f, 0, 0);
          dense_page();
        }
        PLCLOSE();
        console_free("program went on");
      },
      20000);
  EXPECT_EQ(count_of(console, "*** Write error on file old.png\n"), 1) << console;
  EXPECT_EQ(count_of(console, "*** "), 1) << console;
  EXPECT_NE(console.find(" program went on\n"), std::string::npos);
  EXPECT_EQ(read_file("old.png"), "an older file");
  EXPECT_EQ(files_here(), std::vector<std::string>{"old.png"});
}

// A failure on a later page keeps the pages written before it.
TEST_F(Png, FullDiskOnASecondPage) {
  const std::string console = run_on_full_disk(
      [] {
        setenv("KESTREL_OUTPUT", "run.png", 1);
        PLINITIALIZE();
        PLOPEN(0.0f, 0, 0);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(2.0f, 2.0f, 2);
        PLOPEN(0.0f, 0, 0);
        dense_page();
        PLOPEN(0.0f, 0, 0);
        PLOTABS(1.0f, 1.0f, 3);
        PLCLOSE();
      },
      20000);
  EXPECT_EQ(count_of(console, "*** Write error on file run001.png\n"), 1) << console;
  EXPECT_EQ(files_here(), std::vector<std::string>{"run000.png"});
  EXPECT_EQ(pngtest::read_png("run000.png").w, 1100);
}

#endif  // _WIN32

#else  // a build without PNG output

TEST_F(Png, NotAvailableInThisBuild) {
  const std::string out = output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLSAVE("fig.png");
    PLCLOSE();
  });
  EXPECT_EQ(out, " PNG output is not available in this build; nothing written: fig.png\n");
  EXPECT_TRUE(files_here().empty());
}

#endif

}  // namespace
