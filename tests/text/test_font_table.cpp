// The stroke-font tables: the word format, the glyphs given in full (A, H,
// 1 and the marker symbols), and the metrics every glyph of every font keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "plt_internal.h"

namespace {

// One decoded stroke step: op 2 moves with the pen up, op 1 draws to (x, y), and the coordinates
// have the table's bias already taken off.
struct Point {
  int op, x, y;
};

// The points of a glyph up to its end word (at most 20).
std::vector<Point> points(const int words[], int bias) {
  // A word packs op, x and y as op * 10000 + x * 100 + y, with the bias added to both coordinates
  // so that the digits stay non-negative. With bias 16, 12183 gives op 1, x = 21 - 16 = 5 and y =
  // 83 - 16 = 67. Two digits hold -16 to 83 at that bias.
  std::vector<Point> pts;
  for (int k = 0; k < FontWords; ++k) {
    const int op = words[k] / 10000;
    // An op of 0 ends the glyph; one that fills all FontWords words needs no end word, since the
    // loop stops there too.
    if (op == 0) break;
    const int rest = words[k] - op * 10000;
    pts.push_back({op, rest / 100 - bias, rest % 100 - bias});
  }
  return pts;
}

// "M(0,0) D(0,72) ..." for a glyph.
std::string strokes(const int words[], int bias) {
  // Turning a glyph into text lets a test compare the whole shape at once, and a failure prints
  // both drawings. An op other than 2 prints as D, so the range of the ops has to be checked on
  // the raw words.
  std::string out;
  for (const Point& p : points(words, bias)) {
    if (!out.empty()) out += ' ';
    out += (p.op == 2 ? "M(" : "D(") + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
  }
  return out;
}

// The character must be in FONT_CHARSET: a failed find becomes -1 here, which is no row of a glyph
// table.
int index_of(char c) { return static_cast<int>(std::string_view(FONT_CHARSET, FontGlyphs).find(c)); }

// The limits start inside out, beyond what a two-digit coordinate can reach, so the first point
// sets all four. A glyph without points keeps them, and a bounds check on ymin or xmin then sees
// 999.
struct Box {
  int xmin = 999, xmax = -999, ymin = 999, ymax = -999;
};

// The bias is fixed at 16, that of the three letter fonts; the marker symbols are stored with 48
// and would come out shifted by 32. Moves count as well as draws.
Box box(const int words[]) {
  Box b;
  for (const Point& p : points(words, 16)) {
    b.xmin = std::min(b.xmin, p.x);
    b.xmax = std::max(b.xmax, p.x);
    b.ymin = std::min(b.ymin, p.y);
    b.ymax = std::max(b.ymax, p.y);
  }
  return b;
}

// Returns a pointer to the first glyph row, so font(f)[g][k] is word k of glyph g. Any f other
// than 0 and 1 gives the mathematical font.
const int (*font(int f))[FontWords] {
  return f == 0 ? FONT_UPRIGHT : (f == 1 ? FONT_SLANTED : FONT_MATH);
}

// Keys whose rows in FONT_MATH are all zeros. Giving one of them a symbol means taking it off this
// list, or the test of blank rows fails.
bool blank_in_math(char c) { return std::string_view("ABEK;?@[]").find(c) != std::string_view::npos; }

TEST(FontTable, CharacterSetHoldsTheNinetyTwoCharactersInOrder) {
  EXPECT_EQ(std::string_view(FONT_CHARSET),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
            ",.;:`\"!?@#$%&|()[]{}<>_+-*=/^~");
  // Positions 62 onward by character code, as the set lists them.
  const int codes[30] = {44, 46, 59, 58, 96, 34, 33, 63, 64, 35, 36, 37, 38, 124, 40,
                         41, 91, 93, 123, 125, 60, 62, 95, 43, 45, 42, 61, 47, 94, 126};
  // The 52 letters and 10 digits fill positions 0 to 61, so the 30 other characters start at 62.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(static_cast<int>(FONT_CHARSET[62 + i]), codes[i]) << i;
}

TEST(FontTable, UprightExamplesAreStoredAsGiven) {
  // The raw words pin the encoding itself, end word included, while the text below pins what it
  // decodes to. The ninth word, 21650, lifts the pen to (0, 34) and 15650 draws the crossbar to
  // (40, 34).
  const int a[11] = {21616, 11672, 12183, 12888, 14488, 15183, 15672, 15616, 21650, 15650, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(FONT_UPRIGHT[index_of('A')][k], a[k]) << k;
  EXPECT_EQ(strokes(FONT_UPRIGHT[index_of('A')], 16),
            "M(0,0) D(0,56) D(5,67) D(12,72) D(28,72) D(35,67) D(40,56) D(40,0) M(0,34) D(40,34)");
  EXPECT_EQ(strokes(FONT_UPRIGHT[index_of('H')], 16), "M(0,0) D(0,72) M(40,0) D(40,72) M(0,40) D(40,40)");
  EXPECT_EQ(strokes(FONT_UPRIGHT[index_of('1')], 16), "M(10,62) D(20,72) D(20,0) M(10,0) D(30,0)");
}

TEST(FontTable, EveryGlyphStartsWithAMoveUsesKnownOpsAndIsTidyAfterItsEnd) {
  for (int f = 0; f < 3; ++f) {
    for (int g = 0; g < FontGlyphs; ++g) {
      SCOPED_TRACE(std::string("font ") + std::to_string(f) + " glyph '" + FONT_CHARSET[g] + "'");
      const int* w = font(f)[g];
      // Only the mathematical font may have empty glyphs, and those must be zero in every word;
      // they skip the checks below, which need a first move and a real box.
      const bool blank = (f == 2 && blank_in_math(FONT_CHARSET[g]));
      if (blank) {
        for (int k = 0; k < FontWords; ++k) EXPECT_EQ(w[k], 0);
        continue;
      }
      EXPECT_EQ(w[0] / 10000, 2) << "first word a move";
      bool ended = false;
      for (int k = 0; k < FontWords; ++k) {
        EXPECT_GE(w[k], 0);
        EXPECT_LE(w[k] / 10000, 2);
        if (ended) { EXPECT_EQ(w[k], 0) << "word " << k << " after the end"; }
        // Set after the check above, so the end word itself is not taken for a word that follows
        // the end.
        if (w[k] == 0) ended = true;
      }
      // Inside the cell's reach: the underscore and overbar span -8..56,
      // nothing goes below -16 or above 80.
      const Box b = box(w);
      EXPECT_GE(b.xmin, -8);
      EXPECT_LE(b.xmax, 56);
      EXPECT_GE(b.ymin, -16);
      EXPECT_LE(b.ymax, 80);
    }
  }
}

TEST(FontTable, UprightCapitalsAndDigitsStandOnTheBaselineAndFillTheirBox) {
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    SCOPED_TRACE(std::string(1, c));
    const Box b = box(FONT_UPRIGHT[index_of(c)]);
    EXPECT_GE(b.xmin, 0);
    EXPECT_LE(b.xmax, 40);
    // The height must be met exactly but the width only kept within 0 to 40, because narrow glyphs
    // are allowed: the 1 spans 10 to 30.
    EXPECT_EQ(b.ymin, 0);
    EXPECT_EQ(b.ymax, 72);
  }
}

TEST(FontTable, UprightSmallLettersKeepXHeightAscendersAndDescenders) {
  struct Case {
    std::string_view letters;
    int ymin, ymax;
  };
  // The groups together hold all 26 small letters, each once, and their heights are exact.
  const Case cases[] = {
      {"acemnorsuvwxz", 0, 48},  // x-height only
      {"bdhkl", 0, 72},          // ascenders to the capital height
      {"f", 0, 72},
      {"t", 0, 64},              // a shorter ascender
      {"i", 0, 64},              // the dot above the x-height
      {"gy", -12, 48},
      {"j", -12, 64},
      {"pq", -16, 48},
  };
  for (const Case& c : cases) {
    for (char ch : c.letters) {
      SCOPED_TRACE(std::string(1, ch));
      const Box b = box(FONT_UPRIGHT[index_of(ch)]);
      EXPECT_EQ(b.ymin, c.ymin);
      EXPECT_EQ(b.ymax, c.ymax);
      EXPECT_GE(b.xmin, 0);
      EXPECT_LE(b.xmax, 40);
    }
  }
}

TEST(FontTable, TallPunctuationReachesBelowAndAboveTheLetters) {
  for (int f = 0; f < 3; ++f) {
    for (char c : std::string_view("()[]{}|/")) {
      // The brackets are blank in the mathematical font, so their box would stay inside out and
      // fail the bounds.
      if (f == 2 && (c == '[' || c == ']' || c == '{' || c == '}')) continue;  // other signs there
      SCOPED_TRACE(std::string("font ") + std::to_string(f) + " '" + c + "'");
      const Box b = box(font(f)[index_of(c)]);
      EXPECT_GE(b.ymin, -12);
      EXPECT_LE(b.ymin, -8);
      EXPECT_GE(b.ymax, 76);
      EXPECT_LE(b.ymax, 80);
    }
  }
  // The mathematical font is left out because its underscore key holds the overbar, at height 80.
  for (int f = 0; f < 2; ++f)
    EXPECT_EQ(strokes(font(f)[index_of('_')], 16), "M(-8,-16) D(56,-16)") << "font " << f;
}

// gx + 10*gy/72 rounded; the table may differ by one unit.
TEST(FontTable, SlantedLettersAndDigitsAreTheUprightOnesSheared) {
  // Glyphs 0 to 61 are the letters and digits; punctuation is not held to the shear.
  for (int g = 0; g < 62; ++g) {
    const char c = FONT_CHARSET[g];
    if (c == 's' || c == 'v') continue;
    SCOPED_TRACE(std::string(1, c));
    const std::vector<Point> up = points(FONT_UPRIGHT[g], 16);
    const std::vector<Point> sl = points(FONT_SLANTED[g], 16);
    // The sizes must agree before the loop indexes both lists with one k, so a mismatch ends the
    // test here.
    ASSERT_EQ(up.size(), sl.size());
    for (size_t k = 0; k < up.size(); ++k) {
      EXPECT_EQ(sl[k].op, up[k].op);
      EXPECT_EQ(sl[k].y, up[k].y);
      // The shift grows with height, from 0 on the baseline to 10 at 72. The upright A's point (5,
      // 67) shears to 5 + 9.31 = 14.31, so a stored 14 or 15 passes.
      EXPECT_LE(std::abs(sl[k].x - (up[k].x + 10.0 * up[k].y / 72.0)), 1.0) << "point " << k;
    }
  }
  // s and v are drawn on their own but keep the small-letter height.
  for (char c : std::string_view("sv")) {
    const Box b = box(FONT_SLANTED[index_of(c)]);
    EXPECT_EQ(b.ymin, 0) << c;
    EXPECT_EQ(b.ymax, 48) << c;
    // Without this, a plain copy of the upright letter would pass the height checks.
    EXPECT_NE(strokes(FONT_SLANTED[index_of(c)], 16), strokes(FONT_UPRIGHT[index_of(c)], 16));
  }
}

TEST(FontTable, MathematicalKeysCarryTheirSymbols) {
  // Ordinary shapes are the upright ones.
  for (char c : std::string_view(",.|()+-=/!"))
    EXPECT_EQ(strokes(FONT_MATH[index_of(c)], 16), strokes(FONT_UPRIGHT[index_of(c)], 16)) << c;
  // Every key outside the blank list draws something.
  for (int g = 0; g < FontGlyphs; ++g)
    if (!blank_in_math(FONT_CHARSET[g])) { EXPECT_NE(FONT_MATH[g][0], 0) << FONT_CHARSET[g]; }
  // Raised digits for exponents: about 24 wide, from 44 to 80.
  for (char c : std::string_view("0123456789")) {
    const Box b = box(FONT_MATH[index_of(c)]);
    EXPECT_GE(b.xmin, 0) << c;
    EXPECT_LE(b.xmax, 26) << c;
    // The raised digits are 80 - 44 = 36 units high, half the height of the ordinary ones, and
    // both edges are exact.
    EXPECT_EQ(b.ymin, 44) << c;
    EXPECT_EQ(b.ymax, 80) << c;
  }
  // The value -999 can mark an unchecked limit because no coordinate decoded with bias 16 goes
  // below -16.
  struct Case {
    char key;
    int xmin, xmax, ymin, ymax;  // -999: not checked
  };
  const Case cases[] = {
      {'D', 0, 40, 0, 72},         // capital delta, 72 high
      {'I', -999, -999, -16, 80},  // integral
      {'J', -999, -999, -16, 80},  // contour integral
      {'R', -999, -999, -999, 80}, // radical
      {'O', 0, 48, 0, 51},         // plain triangle 48 by 51
      {'&', -999, -999, -15, 7},   // infinity, lowered
      {'>', -999, -999, 62, 70},   // vector arrow above the letters
      {'_', -8, 56, 80, 80},       // overbar
      {'^', -999, -999, -999, 80}, // accents at the top of the cell
      {'~', -999, -999, -999, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    const Box b = box(FONT_MATH[index_of(c.key)]);
    if (c.xmin != -999) { EXPECT_EQ(b.xmin, c.xmin); }
    if (c.xmax != -999) { EXPECT_EQ(b.xmax, c.xmax); }
    if (c.ymin != -999) { EXPECT_EQ(b.ymin, c.ymin); }
    if (c.ymax != -999) { EXPECT_EQ(b.ymax, c.ymax); }
  }
  // The ellipsis: three small squares on the baseline.
  const std::vector<Point> dots = points(FONT_MATH[index_of(':')], 16);
  // Each square is a stroke of its own and so begins with one move; counting the moves counts the
  // squares.
  EXPECT_EQ(std::count_if(dots.begin(), dots.end(), [](const Point& p) { return p.op == 2; }), 3);
  EXPECT_EQ(box(FONT_MATH[index_of(':')]).ymin, 0);
}

TEST(FontTable, MarkerSymbolsAreStoredInFull) {
  // The shapes lie around the origin and reach down to -38, which bias 16 could not store; with 48
  // it becomes 10, and M(0,0) is the word 24848. The array takes its length from FontSymbols, so a
  // new symbol needs its string here: an entry left out would be a null pointer.
  const char* const expected[FontSymbols] = {
      "M(0,0) D(0,32) D(32,32) D(32,-32) D(-32,-32) D(-32,32) D(0,32)",
      "M(0,0) D(0,32) D(16,32) D(32,16) D(32,-16) D(16,-32) D(-16,-32) D(-32,-16) D(-32,16) D(-16,32) D(0,32)",
      "M(0,0) D(0,38) D(33,-20) D(-33,-20) D(0,38)",
      "M(0,37) D(0,-37) M(-37,0) D(37,0)",
      "M(-27,27) D(27,-27) M(-27,-27) D(27,27)",
      "M(0,0) D(0,34) D(34,0) D(0,-34) D(-34,0) D(0,34)",
      "M(0,0) D(0,20) D(33,20) D(0,-38) D(-33,20) D(0,20)",
      "M(-32,21) D(0,0) D(0,-38) M(0,0) D(32,21)",
      "M(0,38) D(0,0) D(-32,-21) M(0,0) D(32,-21)",
      "M(-18,30) D(18,-30) M(-18,-30) D(18,30) M(-34,0) D(34,0)",
      "M(-30,18) D(30,-18) M(-30,-18) D(30,18) M(0,34) D(0,-34)",
      "M(-32,32) D(32,-32) D(-32,-32) D(32,32) D(-32,32)",
      "M(-32,-32) D(32,32) D(32,-32) D(-32,32) D(-32,-32)",
      "M(0,0) D(0,11) D(-33,11) D(21,-31) D(0,36) D(-21,-31) D(33,11) D(0,11)",
  };
  for (int s = 0; s < FontSymbols; ++s) {
    EXPECT_EQ(strokes(FONT_SYMBOLS[s], 48), expected[s]) << "symbol " << s;
    EXPECT_EQ(FONT_SYMBOLS[s][0] / 10000, 2);
  }
}

}  // namespace
