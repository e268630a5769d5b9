// Text beyond ASCII: UTF-8 read into characters, the glyphs of the
// Latin-1 letters, Greek and the mathematical signs in each font, the box
// and its one message for a character without a glyph, the escapes and the
// title markup.  Observed through the primitive store (every stroke is a
// PLOTABS primitive) and the console; test_text_ink.cpp looks at the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

int extra_index(char32_t c) {
  const char32_t* end = FONT_EXTRA_CODES + FontExtraGlyphs;
  const char32_t* at = std::lower_bound(FONT_EXTRA_CODES, end, c);
  return (at != end && *at == c) ? static_cast<int>(at - FONT_EXTRA_CODES) : -1;
}

int extra_points(int k) { return FONT_EXTRA_FIRST[k + 1] - FONT_EXTRA_FIRST[k]; }

// Pen steps (primitive code 2) recorded from position `from` on.
std::vector<Prim> steps_since(int from) {
  std::vector<Prim> out;
  for (const Prim& p : recorded_primitives(from))
    if (p.code == 2) out.push_back(p);
  return out;
}

class BeyondAscii : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("beyond_ascii_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // no device: the store still records every stroke
  }
  void TearDown() override {
    PLESCAPE(" ");
    PLCLOSE();
  }
  // The pen steps of one PLCHARABS call at the origin, and what it wrote.
  std::vector<Prim> draw(const std::string& text, int nchar, std::string* said = nullptr) {
    const int from = PL_PRIMI.nprim;
    const std::string out = output_of([&] { PLCHARABS(0.0f, 0.0f, 64.0f, text, 0.0f, nchar); });
    if (said) *said = out;
    return steps_since(from);
  }
};

// The characters the library promises besides the 92: each must be in the
// table with strokes (the no-break space alone is blank by design).
TEST(BeyondAsciiTable, HoldsEveryPromisedCharacterWithStrokes) {
  std::vector<char32_t> promised = {
      0xB5, 0xB0, 0xB1, 0xD7, 0xF7,                                // µ ° ± × ÷
      0x2264, 0x2265, 0x2248, 0x2260, 0x221E, 0x221A, 0x2202, 0x2211,  // ≤ ≥ ≈ ≠ ∞ √ ∂ ∑
      0x2190, 0x2191, 0x2192, 0x2193, 0x2194,                      // arrows
      0x27, 0x5C,                                                  // ' and \ (text read with escapes)
  };
  for (char32_t c = 0xC0; c <= 0xFF; ++c)  // the Latin-1 letters
    if (c != 0xD7 && c != 0xF7) promised.push_back(c);
  for (char32_t c = 0x391; c <= 0x3A9; ++c)  // Greek capitals; U+03A2 is no letter
    if (c != 0x3A2) promised.push_back(c);
  for (char32_t c = 0x3B1; c <= 0x3C9; ++c) promised.push_back(c);  // Greek small letters, final sigma too
  for (char32_t c : promised) {
    SCOPED_TRACE(utf8(c));
    const int k = extra_index(c);
    ASSERT_GE(k, 0);
    EXPECT_GT(extra_points(k), 1);
  }
  const int nbsp = extra_index(0xA0);
  ASSERT_GE(nbsp, 0);
  EXPECT_EQ(extra_points(nbsp), 0);
}

TEST(BeyondAsciiTable, SortedStartingWithMovesAndTheSlantedOnesSheared) {
  EXPECT_EQ(FONT_EXTRA_FIRST[0], 0);
  for (int k = 0; k < FontExtraGlyphs; ++k) {
    SCOPED_TRACE(utf8(FONT_EXTRA_CODES[k]));
    if (k > 0) { EXPECT_LT(FONT_EXTRA_CODES[k - 1], FONT_EXTRA_CODES[k]); }
    // None of the 92 is drawn from here: their glyphs are the fonts' own.
    if (FONT_EXTRA_CODES[k] < 128) {
      EXPECT_EQ(std::string_view(FONT_CHARSET, FontGlyphs).find(static_cast<char>(FONT_EXTRA_CODES[k])),
                std::string_view::npos);
    }
    ASSERT_LE(FONT_EXTRA_FIRST[k], FONT_EXTRA_FIRST[k + 1]);
    for (int p = FONT_EXTRA_FIRST[k]; p < FONT_EXTRA_FIRST[k + 1]; ++p) {
      const GlyphPoint& u = FONT_EXTRA_UPRIGHT[p];
      const GlyphPoint& s = FONT_EXTRA_SLANTED[p];
      if (p == FONT_EXTRA_FIRST[k]) { EXPECT_EQ(u.op, 2); }
      EXPECT_TRUE(u.op == 1 || u.op == 2);
      EXPECT_EQ(s.op, u.op);
      EXPECT_EQ(s.y, u.y);
      // As the slanted letters are: x grows by 10 y / 72, rounded half away from zero.
      const double d = 10.0 * u.y / 72.0;
      const int shift = d >= 0 ? static_cast<int>(d + 0.5) : -static_cast<int>(-d + 0.5);
      EXPECT_EQ(s.x, u.x + shift);
    }
  }
}

// A few glyphs as the source composes them, point by point: an accent on
// its letter, a Greek letter taken from the mathematical font, a sign
// moved up.
TEST(BeyondAsciiTable, ComposedGlyphsAreTheirPartsInPlace) {
  struct Case {
    char32_t code;
    std::vector<std::vector<int>> points;  // {op, x, y}
  };
  const Case cases[] = {
      // 'e' (x 0..32, top 48) and the acute -4,8 4,18 from its middle 16 and top 48.
      {0xE9, {{2, 0, 24}, {1, 32, 24}, {1, 32, 38}, {1, 29, 45}, {1, 22, 48}, {1, 10, 48}, {1, 3, 45},
              {1, 0, 38}, {1, 0, 10}, {1, 3, 3}, {1, 10, 0}, {1, 22, 0}, {1, 29, 3}, {1, 32, 8},
              {2, 12, 56}, {1, 20, 66}}},
      // Capital I (x 10..30, top 72) with the grave -4,18 4,8 from 20, 72.
      {0xCC, {{2, 10, 72}, {1, 30, 72}, {2, 20, 72}, {1, 20, 0}, {2, 10, 0}, {1, 30, 0}, {2, 16, 90},
              {1, 24, 80}}},
      // Mu: the mathematical font's m.
      {0xB5, {{2, 0, -16}, {1, 0, 48}, {2, 0, 12}, {1, 4, 4}, {1, 12, 0}, {1, 20, 0}, {1, 28, 4},
              {1, 32, 12}, {2, 32, 48}, {1, 32, 4}, {1, 36, 0}}},
      // Not-equal: the equals sign and a slash across it.
      {0x2260, {{2, 0, 26}, {1, 40, 26}, {2, 0, 46}, {1, 40, 46}, {2, 8, 6}, {1, 32, 66}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.code));
    const int k = extra_index(c.code);
    ASSERT_GE(k, 0);
    std::vector<std::vector<int>> got;
    for (int p = FONT_EXTRA_FIRST[k]; p < FONT_EXTRA_FIRST[k + 1]; ++p)
      got.push_back({FONT_EXTRA_UPRIGHT[p].op, FONT_EXTRA_UPRIGHT[p].x, FONT_EXTRA_UPRIGHT[p].y});
    EXPECT_EQ(got, c.points);
  }
  // Infinity in running text: the mathematical font's low one raised by 36.
  const int inf = extra_index(0x221E);
  ASSERT_GE(inf, 0);
  int low = 99, high = -99;
  for (int p = FONT_EXTRA_FIRST[inf]; p < FONT_EXTRA_FIRST[inf + 1]; ++p) {
    low = std::min<int>(low, FONT_EXTRA_UPRIGHT[p].y);
    high = std::max<int>(high, FONT_EXTRA_UPRIGHT[p].y);
  }
  EXPECT_EQ(low, -15 + 36);
  EXPECT_EQ(high, 7 + 36);
}

// A character with no glyph draws the box (x 4..36, y 0..72) in its cell
// and the call says so once, naming the first such character.
TEST_F(BeyondAscii, CharacterWithoutGlyphDrawsTheBoxAndWarnsOnce) {
  std::string said;
  // a, U+4E2D (3 bytes), U+1F600 (4 bytes): cells 0, 1, 2.
  const std::vector<Prim> steps = draw("a\xe4\xb8\xad\xf0\x9f\x98\x80", -1, &said);
  EXPECT_EQ(said, " PLCHARABS: no glyph for U+4E2D, drawn as a box\n");
  // At size 64 a grid unit is one absolute unit: each box from its cell origin.
  const std::vector<Prim> box1 = {{2, 3, 68, 0}, {2, 2, 100, 0}, {2, 2, 100, 72}, {2, 2, 68, 72}, {2, 2, 68, 0}};
  const std::vector<Prim> box2 = {{2, 3, 132, 0}, {2, 2, 164, 0}, {2, 2, 164, 72}, {2, 2, 132, 72}, {2, 2, 132, 0}};
  // 'a': 16 points in two strokes, then the two boxes and the move to cell 3.
  ASSERT_EQ(steps.size(), 16u + 5u + 5u + 1u);
  EXPECT_EQ(std::vector<Prim>(steps.begin() + 16, steps.begin() + 21), box1);
  EXPECT_EQ(std::vector<Prim>(steps.begin() + 21, steps.begin() + 26), box2);
  EXPECT_EQ(steps.back(), (Prim{2, 3, 192, 0}));
  // Each text says it again, once; the user form names itself.
  const std::string again = output_of([] { PLCHAR(0.0f, 0.0f, 1.0f, "\xe4\xb8\xad\xe4\xb8\xad", 0.0f, -1); });
  EXPECT_EQ(again, " PLCHAR: no glyph for U+4E2D, drawn as a box\n");
}

// How the bytes of a text become cells: a UTF-8 sequence is one character;
// a byte outside a valid sequence is a character of its own that draws
// nothing and says nothing, as a character outside the set always did.
TEST_F(BeyondAscii, Utf8SequencesAreCharactersAndOtherBytesBlankCells) {
  struct Case {
    const char* name;
    std::string text;
    int nchar;
    int cells;     // where the pen ends, in sizes
    int draws;     // drawn steps
    bool warned;
  };
  const Case cases[] = {
      // e (13 draws) with its acute (1).
      {"e acute", "\xc3\xa9", -1, 1, 14, false},
      {"e acute as Latin-1", "\xe9", -1, 1, 0, false},
      {"cut short", "\xc3", -1, 1, 0, false},
      {"cut short before A", "\xe2\x82" "A", -1, 3, 8, false},  // A: 8 draws
      {"overlong slash", "\xc0\xaf", -1, 2, 0, false},
      {"surrogate", "\xed\xa0\x80", -1, 3, 0, false},
      {"beyond U+10FFFF", "\xf4\x90\x80\x80", -1, 4, 0, false},
      {"stray continuation", "\x80", -1, 1, 0, false},
      {"four bytes, no glyph", "\xf0\x9f\x98\x80", -1, 1, 4, true},
      // nchar counts characters: the first of two, whole.
      {"nchar 1 of two", "\xc3\xa9" "A", 1, 1, 14, false},
      {"nchar 2 of two", "\xc3\xa9" "A", 2, 2, 22, false},
      // The no-break space is a blank: a cell, nothing drawn, nothing said.
      {"no-break space", "\xc2\xa0", -1, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string said;
    const std::vector<Prim> steps = draw(c.text, c.nchar, &said);
    int draws = 0;
    for (const Prim& p : steps) draws += p.operand == 2;
    EXPECT_EQ(draws, c.draws);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), (Prim{2, 3, 64.0f * static_cast<float>(c.cells), 0}));
    EXPECT_EQ(!said.empty(), c.warned) << said;
  }
}

// The escapes, worked out at size 64 where a grid unit is one absolute
// unit.  The minus sign is a move to (0,36) and a draw to (40,36).  A level
// up lifts the baseline by half the size (32) and draws at 0.75 (48: the
// minus from (0,27) to (30,27) of its cell, which is 48 wide); a level
// down lowers by the same.  The pen ends on the baseline after the last
// cell reached.
TEST_F(BeyondAscii, EscapesMoveThePenAsWorkedOut) {
  struct Case {
    const char* escape;
    std::string text;
    std::vector<Prim> steps;
  };
  const Case cases[] = {
      {"\\", "-\\u-\\d-",
       {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 64, 59}, {2, 2, 94, 59}, {2, 3, 112, 36}, {2, 2, 152, 36},
        {2, 3, 176, 0}}},
      {"\\", "-\\d-\\u-",
       {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 64, -5}, {2, 2, 94, -5}, {2, 3, 112, 36}, {2, 2, 152, 36},
        {2, 3, 176, 0}}},
      // Two levels up: lifts 32 and 24 (half of 48), size 36: the minus at
      // 56 + 36 * 36 / 64 = 76.25, 40 * 36 / 64 = 22.5 long; the cell 36 wide.
      {"\\", "\\u\\u-",
       {{2, 3, 0, 76.25f}, {2, 2, 22.5f, 76.25f}, {2, 3, 36, 0}}},
      // Backspace: the slash over the minus, in the same cell.
      {"\\", "-\\b/", {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 0, -8}, {2, 2, 40, 80}, {2, 3, 64, 0}}},
      // After a raised minus the backspace goes back its 48.
      {"\\", "\\u-\\b\\d/",
       {{2, 3, 0, 59}, {2, 2, 30, 59}, {2, 3, 0, -8}, {2, 2, 40, 80}, {2, 3, 64, 0}}},
      // Fonts: the slanted minus (5,36)-(45,36); the mathematical # is a cross; \fn back.
      {"\\", "\\fi-\\fs#\\fn-",
       {{2, 3, 5, 36}, {2, 2, 45, 36}, {2, 3, 68, 16}, {2, 2, 100, 56}, {2, 3, 68, 56}, {2, 2, 100, 16},
        {2, 3, 128, 36}, {2, 2, 168, 36}, {2, 3, 192, 0}}},
      // A character by number: 45 and 0x2D are the minus.
      {"\\", "\\(45)\\(0x2D)",
       {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 64, 36}, {2, 2, 104, 36}, {2, 3, 128, 0}}},
      // The doubled escape character draws it: the backslash (0,80)-(40,-8).
      {"\\", "\\\\", {{2, 3, 0, 80}, {2, 2, 40, -8}, {2, 3, 64, 0}}},
      // Not an escape: drawn as written (backslash, blank), then the minus.
      {"\\", "\\ -", {{2, 3, 0, 80}, {2, 2, 40, -8}, {2, 3, 128, 36}, {2, 2, 168, 36}, {2, 3, 192, 0}}},
      // A number without its digits is not one either: backslash, the
      // parenthesis (24,80 14,66 10,50 10,22 14,6 24,-8) and two minus signs.
      {"\\", "\\(--",
       {{2, 3, 0, 80}, {2, 2, 40, -8}, {2, 3, 88, 80}, {2, 2, 78, 66}, {2, 2, 74, 50}, {2, 2, 74, 22},
        {2, 2, 78, 6}, {2, 2, 88, -8}, {2, 3, 128, 36}, {2, 2, 168, 36}, {2, 3, 192, 36}, {2, 2, 232, 36},
        {2, 3, 256, 0}}},
      // Another escape character: # works as \ did, and \ is then drawn.
      {"#", "-#u-#d-",
       {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 64, 59}, {2, 2, 94, 59}, {2, 3, 112, 36}, {2, 2, 152, 36},
        {2, 3, 176, 0}}},
      // The doubled # is the number sign: 10,4 16,68 ; 26,4 32,68 ; 0,24 38,24 ; 2,48 40,48.
      {"#", "##", {{2, 3, 10, 4}, {2, 2, 16, 68}, {2, 3, 26, 4}, {2, 2, 32, 68}, {2, 3, 0, 24}, {2, 2, 38, 24},
                   {2, 3, 2, 48}, {2, 2, 40, 48}, {2, 3, 64, 0}}},
      // No escape character: the backslash and u are characters (the
      // backslash, outside the set, draws nothing as always).
      {" ", "-\\u-",
       {{2, 3, 0, 36}, {2, 2, 40, 36}, {2, 3, 128, 48}, {2, 2, 128, 10}, {2, 2, 131, 3}, {2, 2, 138, 0},
        {2, 2, 150, 0}, {2, 2, 157, 3}, {2, 2, 160, 10}, {2, 3, 160, 48}, {2, 2, 160, 0}, {2, 3, 192, 36},
        {2, 2, 232, 36}, {2, 3, 256, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.escape) + " " + c.text);
    PLESCAPE(c.escape);
    EXPECT_EQ(draw(c.text, -1), c.steps);
  }
}

// Greek by key: the key string ABGDEZYHIKLMNCOPRSTUFXQW in the order of
// the Greek alphabet, capitals on the capital keys.
TEST_F(BeyondAscii, GreekKeysGiveTheirLetters) {
  struct Case {
    char key;
    char32_t code;
  };
  const Case cases[] = {
      {'A', 0x391}, {'B', 0x392}, {'G', 0x393}, {'D', 0x394}, {'Y', 0x397}, {'H', 0x398}, {'C', 0x39E},
      {'P', 0x3A0}, {'R', 0x3A1}, {'S', 0x3A3}, {'F', 0x3A6}, {'X', 0x3A7}, {'Q', 0x3A8}, {'W', 0x3A9},
      {'a', 0x3B1}, {'m', 0x3BC}, {'s', 0x3C3}, {'q', 0x3C8}, {'w', 0x3C9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    const TextSteps steps = read_text(std::string("\\g") + c.key, -1, TextFont::Upright, '\\', false);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, TextStep::Char);
    EXPECT_EQ(steps[0].code, c.code);
  }
  // J and V are no keys: drawn as written.
  EXPECT_EQ(read_text("\\gJ", -1, TextFont::Upright, '\\', false).size(), 3u);
  // Drawn, alpha by key is alpha by UTF-8: the mathematical font's a.
  PLESCAPE("\\");
  const std::vector<Prim> by_key = draw("\\ga", -1);
  const std::vector<Prim> by_utf8 = draw("\xce\xb1", -1);
  const int from = PL_PRIMI.nprim;
  PLMATHABS(0.0f, 0.0f, 64.0f, "a", 0.0f, 1);
  EXPECT_EQ(by_key, by_utf8);
  EXPECT_EQ(by_key, steps_since(from));
}

std::string shown(const TextSteps& steps) {
  std::string out;
  for (const TextStep& s : steps) {
    switch (s.kind) {
      case TextStep::Up: out += "[u]"; break;
      case TextStep::Down: out += "[d]"; break;
      case TextStep::Back: out += "[b]"; break;
      case TextStep::Blank: out += "[_]"; break;
      case TextStep::Char: out += utf8(s.code); break;
    }
  }
  return out;
}

TEST_F(BeyondAscii, TitlesReadScriptsAndNamesWithAnEscapeCharacter) {
  struct Case {
    std::string title, read;
  };
  const Case cases[] = {
      {"T_{max}", "T[d]max[u]"},
      {"10^{-3}", "10[u]-3[d]"},
      {"x^2", "x^2"},  // ^ without a brace outside $...$ is the circumflex
      {"a^{b{c}d}e", "a[u]b{c}d[d]e"},  // braces inside a group are balanced and drawn
      {"{a}", "{a}"},
      {"$\\alpha$ in $\\mu$s", "\xce\xb1 in \xce\xbcs"},
      {"$x^2_i$", "x[u]2[d][d]i[u]"},
      {"$10^\\delta$", "10[u]\xce\xb4[d]"},  // the name wins over the escape \d
      {"$\\pm\\le\\infty\\rightarrow$", "\xc2\xb1\xe2\x89\xa4\xe2\x88\x9e\xe2\x86\x92"},
      {"$\\nosuch$", "\\nosuch"},  // an unknown name: drawn as written
      {"cost in $", "cost in $"},  // a lone dollar
      {"a\\ub", "a[u]b"},          // the escapes hold in titles too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(shown(read_text(c.title, -1, TextFont::Upright, '\\', true)), c.read);
    // Without an escape character the title is drawn as written.
    EXPECT_EQ(shown(read_text(c.title, -1, TextFont::Upright, 0, true)), c.title);
  }
  // Outside titles the markup is text.
  EXPECT_EQ(shown(read_text("T_{max}", -1, TextFont::Upright, '\\', false)), "T_{max}");
}

// Which texts are drawn straight from their bytes: the first nchar
// characters all ASCII, no escape character among them and, with one set,
// no title (whose markup is then read).  Such a text reads as one Char a
// byte, marked escaped when an escape character is set.
TEST_F(BeyondAscii, PlainAsciiReadsAsOneCharacterAByte) {
  constexpr std::size_t none = std::string_view::npos;
  struct Case {
    std::string text;
    int nchar;
    char escape;
    bool title;
    std::size_t plain;
  };
  const Case cases[] = {
      {"Hello", -1, 0, false, 5},
      {"Hello", 3, 0, false, 3},
      {"Hello", 99, 0, false, 5},       // more than it holds: all of it
      {"", -1, 0, false, 0},
      {"H\xc3\xa9", -1, 0, false, none},  // é is two bytes
      {"H\xc3\xa9", 1, 0, false, 1},      // ... but only H is asked for
      {"H\xe9", -1, 0, false, none},       // a byte that is not UTF-8
      {"a\\ub", -1, '\\', false, none},   // an escape to read
      {"a\\ub", 1, '\\', false, 1},       // beyond the characters asked for
      {"a\\ub", -1, '#', false, 4},        // another escape character
      {"a\\ub", -1, 0, false, 4},
      {"T_{max}", -1, '\\', true, none},   // a title's markup with an escape character set
      {"T_{max}", -1, 0, true, 7},          // ... and without one, as written
      {"T_{max}", -1, '\\', false, 7},     // not a title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " nchar " + std::to_string(c.nchar) + " escape " + std::to_string(c.escape) +
                 (c.title ? " title" : ""));
    EXPECT_EQ(plain_ascii_length(c.text, c.nchar, c.escape, c.title), c.plain);
    if (c.plain == none) continue;
    const TextSteps steps = read_text(c.text, c.nchar, TextFont::Slanted, c.escape, c.title);
    ASSERT_EQ(steps.size(), c.plain);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(steps[i].kind, TextStep::Char);
      EXPECT_EQ(steps[i].font, TextFont::Slanted);
      EXPECT_EQ(steps[i].escaped, c.escape != 0);
      EXPECT_EQ(steps[i].code, static_cast<char32_t>(c.text[i]));
    }
  }
}

// Texts far longer than the room on the stack read as the short ones do,
// the rest of them from the heap: every character and escape is there.
TEST_F(BeyondAscii, LongTextsReadWhole) {
  struct Case {
    std::string unit;  // repeated 3000 times
    char escape;
    std::string read;  // what one unit reads as
  };
  const Case cases[] = {
      {"\xc3\xa9", 0, "\xc3\xa9"},                // two bytes, one character
      {"\xe2\x88\x9e", 0, "\xe2\x88\x9e"},          // three bytes
      {"\\ga", '\\', "\xce\xb1"},                  // three characters, one step
      {"x\\u2\\d", '\\', "x[u]2[d]"},
      {"ab", '\\', "ab"},                          // plain ASCII, escape character set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    std::string text, expected;
    for (int k = 0; k < 3000; ++k) {
      text += c.unit;
      expected += c.read;
    }
    EXPECT_EQ(shown(read_text(text, -1, TextFont::Upright, c.escape, false)), expected);
    // Measured, every unit advances the same cells as a short text of it.
    PLESCAPE(c.escape == 0 ? std::string(" ") : std::string(1, c.escape));
    EXPECT_EQ(measure_stroke_text(text, TextFont::Upright, false).cells,
              3000.0f * measure_stroke_text(c.unit, TextFont::Upright, false).cells);
  }
}

TEST_F(BeyondAscii, EscapeCharacterChoices) {
  struct Case {
    std::string esc;
    char kept;
    bool refused;
  };
  const Case cases[] = {
      {"#", '#', false}, {"\\x", '\\', false}, {" ", 0, false}, {"", 0, false},
      {"u", '\\', true}, {"7", '\\', true}, {"\t", '\\', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.esc + "'");
    PLESCAPE("\\");
    const std::string said = output_of([&] { PLESCAPE(c.esc); });
    EXPECT_EQ(text_state().escape, c.kept);
    EXPECT_EQ(said.find(" PLESCAPE: the escape character must be a sign of ASCII") == 0, c.refused) << said;
  }
  // A program starts without one.
  PLESCAPE("#");
  reset_text();
  EXPECT_EQ(text_state().escape, 0);
}

// The cells and height of a text as the graph's layout measures it.
TEST_F(BeyondAscii, MeasuredTextTakesItsCharactersAndLevels) {
  struct Case {
    std::string text;
    char escape;
    float cells, bottom, top;
  };
  const Case cases[] = {
      // Two characters, four bytes: two cells; mu descends to -16, s rises to 48.
      {"\xc2\xb5s", 0, 2.0f, -16.0f / 64, 48.0f / 64},
      // 1 and 0 stand 72 high; the raised 3 (72 high at 0.75) from a baseline 0.5 up.
      {"10^{3}", '\\', 3.0f - 0.25f, 0.0f, 0.5f + 0.75f * 72.0f / 64},
      // Lowered x: baseline 0.5 down, 48 high at 0.75.
      {"T_{x}", '\\', 1.75f, -0.5f, 72.0f / 64},
      // Without the escape character the same bytes are six cells.
      {"10^{3}", 0, 6.0f, -8.0f / 64, 80.0f / 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    text_state().escape = c.escape;
    const TextSpan span = measure_stroke_text(c.text, TextFont::Upright, true);
    EXPECT_FLOAT_EQ(span.cells, c.cells);
    EXPECT_FLOAT_EQ(span.bottom, c.bottom);
    EXPECT_FLOAT_EQ(span.top, c.top);
  }
}

// A title in UTF-8 takes the room of its characters: "µs" as much as "us".
TEST_F(BeyondAscii, GraphTitlesAreLaidOutByCharacters) {
  GraphLayout a, b;
  std::string why;
  ASSERT_TRUE(graph_layout(0, 1, 0, 1, 0, "t (\xc2\xb5s)", "", "", 11.0f, 8.5f, a, why)) << why;
  ASSERT_TRUE(graph_layout(0, 1, 0, 1, 0, "t (us)", "", "", 11.0f, 8.5f, b, why)) << why;
  ASSERT_EQ(a.texts.size(), b.texts.size());
  const GraphBox& ta = a.texts.back().box;
  const GraphBox& tb = b.texts.back().box;
  EXPECT_NEAR(ta.xmax - ta.xmin, tb.xmax - tb.xmin, 1e-5f);
  // 6 cells of 0.16 and the overhang of 8/64 before the first.
  EXPECT_NEAR(ta.xmax - ta.xmin, (6.0f + 0.125f) * 0.16f, 1e-5f);
}

}  // namespace
