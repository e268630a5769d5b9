// The legacy font table: its format, the glyphs given in full, and a
// rendering of the whole set for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "plt_internal.h"
#include "test_support.h"

namespace {

int stroke_byte(int b) {
  const unsigned short word = LEGACY_FONT_STROKES[b / 2];
  return (b % 2 == 0) ? (word >> 8) : (word & 0xFF);
}

int glyph_start(int code) { return LEGACY_FONT_INDEX[code] >> 5; }
int glyph_count(int code) { return (LEGACY_FONT_INDEX[code] & 31) + 1; }

// A glyph written as moves and draws, "M(2,2) D(2,4) ...", with the
// command that ends it, if any, as "<F1>".
std::string strokes(int code) {
  std::string out;
  bool move = true;
  for (int i = 0; i < glyph_count(code); ++i) {
    const int b = stroke_byte(glyph_start(code) + i);
    if (b == 0xF0) {
      move = true;
      continue;
    }
    if (!out.empty()) out += ' ';
    if (b > 0xF0) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", b);
      out += buf;
      continue;
    }
    out += (move ? "M(" : "D(") + std::to_string(b >> 4) + "," + std::to_string(b & 15) + ")";
    move = false;
  }
  return out;
}

TEST(LegacyFontTable, EveryGlyphLiesInTheStreamAndUsesOnlyGridPointsAndCommands) {
  for (int code = 0; code < 128; ++code) {
    SCOPED_TRACE(code);
    ASSERT_LE(glyph_start(code) + glyph_count(code), LegacyFontBytes);
    for (int i = 0; i < glyph_count(code); ++i) {
      const int b = stroke_byte(glyph_start(code) + i);
      if (b >= 0xF0) {
        // A command that ends the character is the glyph's last byte.
        if (b > 0xF0) { EXPECT_EQ(i, glyph_count(code) - 1); }
      } else {
        EXPECT_LE(b >> 4, 13);
        EXPECT_LE(b & 15, 13);
      }
    }
  }
}

TEST(LegacyFontTable, CapitalsAndDigitsFillTheirBody) {
  // X 2..6 and Y 2..9, touching each edge of the body (Q's tail and the
  // O's tick stay inside too).
  for (int code = 48; code <= 90; ++code) {
    if (code > 57 && code < 65) continue;
    SCOPED_TRACE(static_cast<char>(code));
    int xmin = 99, xmax = -1, ymin = 99, ymax = -1;
    for (int i = 0; i < glyph_count(code); ++i) {
      const int b = stroke_byte(glyph_start(code) + i);
      if (b >= 0xF0) continue;
      xmin = std::min(xmin, b >> 4);
      xmax = std::max(xmax, b >> 4);
      ymin = std::min(ymin, b & 15);
      ymax = std::max(ymax, b & 15);
    }
    EXPECT_GE(xmin, 2);
    EXPECT_LE(xmax, 6);
    EXPECT_EQ(ymin, 2);
    EXPECT_EQ(ymax, 9);
  }
}

TEST(LegacyFontTable, GlyphsGivenInFull) {
  struct Case {
    int code;
    const char* strokes;
  };
  const Case cases[] = {
      {'A', "M(2,2) D(2,5) D(6,5) M(2,5) D(2,8) D(3,9) D(5,9) D(6,8) D(6,2)"},
      {'T', "M(2,9) D(6,9) M(4,9) D(4,2)"},
      {'1', "M(3,8) D(4,9) D(4,2) M(3,2) D(5,2)"},
      {'0', "M(6,8) D(5,9) D(3,9) D(2,8) D(2,3) D(3,2) D(5,2) D(6,3) D(6,8)"},
      {'O', "M(4,7) D(6,9) M(6,8) D(5,9) D(3,9) D(2,8) D(2,3) D(3,2) D(5,2) D(6,3) D(6,8)"},
      {0, "M(2,2) D(2,4) D(0,4) D(0,0) D(4,0) D(4,4) D(2,4) D(2,2)"},
      {1, "M(2,2) D(2,4) D(1,4) D(0,3) D(0,1) D(1,0) D(3,0) D(4,1) D(4,3) D(3,4) D(2,4) D(2,2)"},
      {2, "M(2,2) D(2,4) D(0,1) D(4,1) D(2,4) D(2,2)"},
      {3, "M(2,2) D(4,2) M(2,4) D(2,0) M(0,2) D(2,2)"},
      {4, "M(2,2) D(4,4) M(0,4) D(4,0) M(0,0) D(2,2)"},
      {5, "M(2,2) D(2,4) D(0,2) D(2,0) D(4,2) D(2,4) D(2,2)"},
      {6, "M(2,2) D(2,0) D(2,4) D(0,2) D(4,2) D(2,4) D(2,2)"},
      {7, "M(2,2) D(0,0) D(4,4) D(0,4) D(4,0) D(2,2)"},
      {8, "M(2,2) D(4,4) D(0,4) D(4,4) D(0,0) D(4,0) D(0,0) D(2,2)"},
      {9, "M(2,2) D(4,4) M(0,4) D(2,2) M(2,0) D(2,2)"},
      {10, "M(2,2) D(4,4) M(3,3) D(3,1) D(4,0) M(0,0) D(1,1) D(1,3) D(0,4) M(1,1) D(3,1) "
           "M(1,3) D(3,3) D(2,2)"},
      {11, "M(2,2) D(4,2) M(2,4) D(2,0) M(0,2) D(2,2) D(4,4) M(0,4) D(4,0) M(0,0) D(2,2)"},
      {12, "M(2,2) D(4,4) D(0,4) D(4,0) D(0,0) D(2,2)"},
      {13, "M(2,2) D(2,4) D(2,0) D(2,2)"},
      {15, "M(2,2) D(6,2)"},
      {16, "M(2,2) D(2,6)"},
      {26, "M(1,10) D(8,10)"},
      {118, "M(1,5) D(7,5)"},
      {119, "M(2,1) D(2,10)"},
      // The control codes are one command each; the blank a single pen-up.
      {17, "<F4>"},
      {21, "<F3>"},
      {25, "<F5>"},
      {110, "<F1>"},
      {111, "<F2>"},
      {32, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(strokes(c.code), c.strokes);
  }
  EXPECT_EQ(glyph_count(32), 1);
  EXPECT_EQ(stroke_byte(glyph_start(32)), 0xF0);
  // Phi appears twice with the same figure.
  EXPECT_EQ(strokes('d'), strokes('u'));
}

// The whole set, 16 codes a row, with each cell's reference point marked,
// for a person to look at (render with Ghostscript).
TEST(LegacyFontRender, WholeSetOnOnePage) {
  enter_scratch_dir("legacy_font_render");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  const float h = 0.4f;
  for (int code = 0; code < 128; ++code) {
    const float x = 0.6f + 0.62f * static_cast<float>(code % 16);
    const float y = 7.3f - 0.9f * static_cast<float>(code / 16);
    const char c = static_cast<char>(code);
    const int nchar = code <= 13 ? -1 : 1;
    const float size = code <= 13 ? 0.25f : h;
    NUMBER(x, y - 0.2f, 0.08f, static_cast<float>(code), 0.0f, -1);
    SYMBOL(x + 0.02f, y, size, std::string_view(&c, 1), 0.0f, nchar);
  }
  SYMBOL(0.6f, 0.3f, 0.2f, "X2n3o + Y1o2n = SUBnSUPoBACK", 0.0f, 28);
  PLCLOSE();
  EXPECT_NE(read_file("plot.ps").find("showpage"), std::string::npos);
}

}  // namespace
