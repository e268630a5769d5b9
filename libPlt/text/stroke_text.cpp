// Stroke text: the three character fonts, the marker symbols and numbers.
// Every stroke goes through PLOTABS, so text is recorded, clipped, zoomed
// and replayed like any other line.  A text is read into steps
// (text_reading.cpp) and drawn by one walk along them; the only state a
// plot keeps for text is its escape character (TextState).
#include <algorithm>
#include <cmath>
#include <string>

#include "text/text.h"
#include "console/console.h"

namespace {

constexpr float Sentinel = 999.0f;  // "continue where the pen is"
constexpr float GridUnit = 0.015625f;  // 1/64 of a character size
constexpr int FontBias = 16;
constexpr int SymbolBias = 48;

struct Frame {
  float ca, sa;  // baseline direction
  float x0, y0;  // start point, sentinels resolved
};

Frame make_frame(float x, float y, float angle) {
  const float pi = 3.1415927f;
  const float rad = angle * pi / 180.0f;
  Frame f{std::cos(rad), std::sin(rad), x, y};
  if (x == Sentinel || y == Sentinel) {
    float px, py;
    GETLASTXYABS(px, py);
    if (x == Sentinel) f.x0 = px;
    if (y == Sentinel) f.y0 = py;
  }
  return f;
}

// Text is always drawn solid; returns the caller's pattern for restore_pattern.
int force_solid() {
  int ipat;
  GETPAT(ipat);
  if (ipat != -1) NEWPAT(-1);
  return ipat;
}

void restore_pattern(int saved) {
  if (saved != -1) NEWPAT(saved);
}

// One point of a glyph, in grid units, to the page: rotated by the frame,
// scaled by size from the cell origin (ox, oy).
void plot_point(bool draw, int gx, int gy, const Frame& f, float size, float ox, float oy) {
  const float x = static_cast<float>(gx) * GridUnit;
  const float y = static_cast<float>(gy) * GridUnit;
  const float px = (f.ca * x - f.sa * y) * size + ox;
  const float py = (f.sa * x + f.ca * y) * size + oy;
  PLOTABS(px, py, draw ? 2 : 3);
}

// Strokes of one glyph of a word table.
void draw_glyph(const int words[], int bias, const Frame& f, float size, float ox, float oy) {
  for (int k = 0; k < FontWords; ++k) {
    const int op = words[k] / 10000;
    if (op == 0) break;
    const int rest = words[k] - op * 10000;
    plot_point(op == 1, rest / 100 - bias, rest % 100 - bias, f, size, ox, oy);
  }
}

int glyph_index(char32_t c) { return c < 128 ? FONT_GLYPH_OF[c] : -1; }

int extra_index(char32_t c) {
  const char32_t* end = FONT_EXTRA_CODES + FontExtraGlyphs;
  const char32_t* at = std::lower_bound(FONT_EXTRA_CODES, end, c);
  return (at != end && *at == c) ? static_cast<int>(at - FONT_EXTRA_CODES) : -1;
}

// The strokes a character draws with: a glyph of the font's word table, or
// points of the extra glyphs.  `unknown` when it has none and is drawn as
// the box; a character of neither kind without `unknown` draws nothing
// (the blank, a control character, ASCII outside the set in plain text).
struct GlyphChoice {
  const int* words = nullptr;
  const GlyphPoint* points = nullptr;
  int npoints = 0;
  bool unknown = false;
};

const int (*word_table(TextFont font))[FontWords] {
  switch (font) {
    case TextFont::Slanted: return FONT_SLANTED;
    case TextFont::Math: return FONT_MATH;
    default: return FONT_UPRIGHT;
  }
}

GlyphChoice extra_glyph(int k, TextFont font) {
  const GlyphPoint* table = font == TextFont::Slanted ? FONT_EXTRA_SLANTED : FONT_EXTRA_UPRIGHT;
  return {nullptr, table + FONT_EXTRA_FIRST[k], FONT_EXTRA_FIRST[k + 1] - FONT_EXTRA_FIRST[k], false};
}

GlyphChoice choose_glyph(const TextStep& s) {
  const int g = glyph_index(s.code);
  if (g >= 0) return {word_table(s.font)[g], nullptr, 0, false};
  // The ASCII characters outside the set keep drawing nothing in text read
  // as written; read with escapes, the apostrophe and backslash draw.
  if (s.code < 128 && !s.escaped) return {};
  const int k = extra_index(s.code);
  if (k >= 0) return extra_glyph(k, s.font);
  if (s.code < 128) return {};
  GlyphChoice box = extra_glyph(extra_index(BoxCharacter), s.font);
  box.unknown = true;
  return box;
}

// A walk along the steps of a text: each character's cell origin, in sizes
// along the baseline and up from it, and its scale.  Each level up or down
// draws at 0.75 of the size of the level nearer the baseline and moves the
// baseline by half that size; a backspace goes back one cell of the last
// character.  Levels and scales are kept by repeated multiplication, so a
// level up and a level down come back to the very baseline and size.
struct Walk {
  float along = 0.0f, up = 0.0f, scale = 1.0f, last = 0.0f;
  int level = 0;

  void raise() {
    const float step = 0.5f * (level >= 0 ? scale : scale / 0.75f);
    up += step;
    ++level;
    scale = level > 0 ? scale * 0.75f : scale / 0.75f;
    if (level == 0) reset_level();
  }
  void lower() {
    const float step = 0.5f * (level <= 0 ? scale : scale / 0.75f);
    up -= step;
    --level;
    scale = level < 0 ? scale * 0.75f : scale / 0.75f;
    if (level == 0) reset_level();
  }
  // Back on the baseline: exactly the size and height of the start.
  void reset_level() {
    up = 0.0f;
    scale = 1.0f;
  }
  void advance() {
    along += scale;
    last = scale;
  }
  void back() { along -= last; }
};

// The cell origin on the page of a walk's position.  The lift term is
// left out on the baseline, so that text without levels lands exactly
// where it always did.
void cell_origin(const Frame& f, const Walk& w, float size, float& ox, float& oy) {
  ox = f.x0 + w.along * size * f.ca;
  oy = f.y0 + w.along * size * f.sa;
  if (w.up != 0.0f) {
    ox -= w.up * size * f.sa;
    oy += w.up * size * f.ca;
  }
}

void draw_choice(const GlyphChoice& g, const Frame& f, float size, float ox, float oy) {
  if (g.words != nullptr) draw_glyph(g.words, FontBias, f, size, ox, oy);
  for (int k = 0; k < g.npoints; ++k) plot_point(g.points[k].op == 1, g.points[k].x, g.points[k].y, f, size, ox, oy);
}

std::string code_name(char32_t c) {
  static const char* const hex = "0123456789ABCDEF";
  std::string digits;
  for (char32_t v = c; v != 0 || digits.size() < 4; v >>= 4) digits.insert(digits.begin(), hex[v & 15]);
  return "U+" + digits;
}

// A text being drawn: each step moves the walk and draws its glyph; the
// first character without a glyph is named once the text is drawn.
struct TextDrawing {
  const Frame& f;
  float size;
  Walk w;
  char32_t unknown = 0;

  void take(const TextStep& s) {
    switch (s.kind) {
      case TextStep::Up: w.raise(); break;
      case TextStep::Down: w.lower(); break;
      case TextStep::Back: w.back(); break;
      case TextStep::Blank: w.advance(); break;
      case TextStep::Char: {
        const GlyphChoice g = choose_glyph(s);
        if (g.unknown && unknown == 0) unknown = s.code;
        float ox, oy;
        cell_origin(f, w, size, ox, oy);
        draw_choice(g, f, w.scale == 1.0f ? size : size * w.scale, ox, oy);
        w.advance();
        break;
      }
    }
  }

  void finish(const char* who) {
    // Leave the pen at the next cell on the baseline so that 999.0 continues the line.
    PLOTABS(f.x0 + w.along * size * f.ca, f.y0 + w.along * size * f.sa, 3);
    if (unknown != 0) console_free(std::string(who) + ": no glyph for " + code_name(unknown) + ", drawn as a box");
  }
};

void draw_text(const char* who, TextFont font, float x, float y, float size, std::string_view text, float angle,
               int nchar, bool title) {
  const Frame f = make_frame(x, y, angle);
  const int saved = force_solid();
  // More characters than the text holds would read past it: draw what is there.
  if (nchar != 0 && !text.empty()) {
    TextDrawing d{f, size, Walk{}, 0};
    const char escape = text_state().escape;
    const std::size_t plain = plain_ascii_length(text, nchar, escape, title);
    if (plain != std::string_view::npos) {
      // Read as written, a character a byte: drawn straight from the bytes.
      for (std::size_t i = 0; i < plain; ++i)
        d.take({TextStep::Char, font, escape != 0, static_cast<unsigned char>(text[i])});
    } else {
      TextRoom room;
      for (const TextStep& s : read_text(text, nchar, font, escape, title, room.memory())) d.take(s);
    }
    d.finish(who);
  }
  restore_pattern(saved);
}

void number_char(char c, bool first, float x, float y, float size, float angle) {
  const char text[1] = {c};
  const int one = 1;
  if (first) PLCHARABS(x, y, size, std::string_view(text, 1), angle, one);
  else PLCHARABS(Sentinel, Sentinel, size, std::string_view(text, 1), angle, one);
}

// User x and y to absolute, keeping the sentinel; size scales with the x factor.
void user_to_abs(float x, float y, float size, float& ax, float& ay, float& asize) {
  ax = (x == Sentinel) ? x : XUSR2ABS(x);
  ay = (y == Sentinel) ? y : YUSR2ABS(y);
  float fx, fy;
  GETFACTORS(fx, fy);
  asize = size * fx;
}

}  // namespace

void PLCHARABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
               const int& nchar) {
  const CallThatCanFail call;
  draw_text("PLCHARABS", TextFont::Upright, x, y, size, text, angle, nchar, false);
}

void PLSLANABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
               const int& nchar) {
  const CallThatCanFail call;
  draw_text("PLSLANABS", TextFont::Slanted, x, y, size, text, angle, nchar, false);
}

void PLMATHABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
               const int& nchar) {
  const CallThatCanFail call;
  draw_text("PLMATHABS", TextFont::Math, x, y, size, text, angle, nchar, false);
}

void PLSYMBABS(const float& x, const float& y, const float& size, const int& isym, const float& angle,
               const int& iconnect) {
  const CallThatCanFail call;
  const Frame f = make_frame(x, y, angle);
  // The connecting line is drawn before the switch to solid: it keeps the caller's pattern.
  if (iconnect != 0) PLOTABS(f.x0, f.y0, 2);
  const int saved = force_solid();
  const int m = isym % FontSymbols;  // truncating: negative isym gives m <= 0
  if (m >= 0) draw_glyph(FONT_SYMBOLS[m], SymbolBias, f, size, f.x0, f.y0);
  PLOTABS(f.x0, f.y0, 3);
  restore_pattern(saved);
}

constexpr long long MaxNumberDecimals = 149;

float power_of_ten(long long k) {
  float p = 1.0f;
  const long long n = k < 0 ? -k : k;
  for (long long i = 0; i < n && std::isfinite(p); ++i) p *= 10.0f;
  return k >= 0 ? p : 1.0f / p;
}

std::string number_characters(float value, int ndig) {
  std::string out;
  float v = value;
  if (value < 0.0f) {
    out += '-';
    v = -value;
  }
  // Wide integers: ndig may be anywhere in the int range.  Past 149
  // decimals (the last one a float can carry) only zeros would follow, so
  // a larger count draws 149 rather than running on for millions.
  const long long nd = std::min<long long>(ndig, MaxNumberDecimals);
  float w;
  long long e;
  if (nd > 0) {
    w = v + 0.5f / power_of_ten(nd);
    e = -nd;
  } else if (nd >= -1) {
    w = std::trunc(v + 0.5f) + 0.5f;
    e = (nd == 0) ? -1 : 0;
  } else {
    w = std::trunc((v + 0.5f) / power_of_ten(-nd - 1)) + 0.5f;
    e = 0;
  }
  long long d = 1;
  while (w >= 10.0f) {
    w = w / 10.0f;
    d = d + 1;
  }
  long long count = d - e;  // at least 1
  while (count > 0) {
    if (d != 0) {
      // 0 <= w < 10 here; the limit only guards the conversion.
      int q = static_cast<int>(w);
      if (q > 9) q = 9;
      out += static_cast<char>('0' + q);
      w = (w - static_cast<float>(q)) * 10.0f;
      count = count - 1;
    } else if (nd >= 0) {
      out += '.';
      if (nd == 0) count = count - 1;
    }
    d = d - 1;
  }
  return out;
}

void PLNUMBABS(const float& x, const float& y, const float& size, const float& value, const float& angle,
               const int& ndig) {
  const CallThatCanFail call;
  // NaN never ends the digit count and infinity never drops below 10.
  if (!std::isfinite(value)) {
    console_free("PLNUMBABS: value is not a finite number, nothing drawn");
    return;
  }
  const std::string text = number_characters(value, ndig);
  for (std::size_t i = 0; i < text.size(); ++i) number_char(text[i], i == 0, x, y, size, angle);
}

void PLCHAR(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
            const int& nchar) {
  const CallThatCanFail call;
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  draw_text("PLCHAR", TextFont::Upright, ax, ay, as, text, angle, nchar, false);
}

void PLSLAN(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
            const int& nchar) {
  const CallThatCanFail call;
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  draw_text("PLSLAN", TextFont::Slanted, ax, ay, as, text, angle, nchar, false);
}

void PLMATH(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
            const int& nchar) {
  const CallThatCanFail call;
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  draw_text("PLMATH", TextFont::Math, ax, ay, as, text, angle, nchar, false);
}

void PLSYMB(const float& x, const float& y, const float& size, const int& isym, const float& angle,
            const int& iconnect) {
  const CallThatCanFail call;
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLSYMBABS(ax, ay, as, isym, angle, iconnect);
}

void PLNUMB(const float& x, const float& y, const float& size, const float& value, const float& angle,
            const int& ndig) {
  const CallThatCanFail call;
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLNUMBABS(ax, ay, as, value, angle, ndig);
}

void draw_stroke_text(const char* who, TextFont font, float x, float y, float size, std::string_view text, float angle,
                      int nchar, bool title) {
  draw_text(who, font, x, y, size, text, angle, nchar, title);
}

TextSpan measure_stroke_text(std::string_view text, TextFont font, bool title) {
  TextSpan span{0.0f, 0.0f, 0.0f};
  bool any = false;
  Walk w;
  const auto take = [&](int gy) {
    const float y = w.up + static_cast<float>(gy) * GridUnit * w.scale;
    span.bottom = any ? std::min(span.bottom, y) : y;
    span.top = any ? std::max(span.top, y) : y;
    any = true;
  };
  TextRoom room;
  for (const TextStep& s : read_text(text, -1, font, text_state().escape, title, room.memory())) {
    switch (s.kind) {
      case TextStep::Up: w.raise(); break;
      case TextStep::Down: w.lower(); break;
      case TextStep::Back: w.back(); break;
      case TextStep::Blank: w.advance(); break;
      case TextStep::Char: {
        const GlyphChoice g = choose_glyph(s);
        for (int k = 0; g.words != nullptr && k < FontWords && g.words[k] / 10000 != 0; ++k)
          take(g.words[k] % 100 - FontBias);
        for (int k = 0; k < g.npoints; ++k) take(g.points[k].y);
        w.advance();
        break;
      }
    }
    span.cells = std::max(span.cells, w.along);
  }
  return span;
}
