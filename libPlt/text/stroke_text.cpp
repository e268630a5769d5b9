// Stroke text: the three character fonts, the marker symbols and numbers.
// Every stroke goes through PLOTABS, so text is recorded, clipped, zoomed
// and replayed like any other line.  The module keeps no state of its own.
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

// Strokes of one glyph, rotated by the frame and scaled by size from (ox, oy).
void draw_glyph(const int words[], int bias, const Frame& f, float size, float ox, float oy) {
  for (int k = 0; k < FontWords; ++k) {
    const int op = words[k] / 10000;
    if (op == 0) break;
    const int rest = words[k] - op * 10000;
    const float gx = static_cast<float>(rest / 100 - bias) * GridUnit;
    const float gy = static_cast<float>(rest % 100 - bias) * GridUnit;
    const float px = (f.ca * gx - f.sa * gy) * size + ox;
    const float py = (f.sa * gx + f.ca * gy) * size + oy;
    PLOTABS(px, py, op == 1 ? 2 : 3);
  }
}

int glyph_index(char c) {
  const std::string_view set(FONT_CHARSET, FontGlyphs);
  const size_t pos = set.find(c);
  return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

void draw_text(const int table[][FontWords], float x, float y, float size, std::string_view text,
               float angle, int nchar) {
  const Frame f = make_frame(x, y, angle);
  const int saved = force_solid();
  // More characters than the text holds would read past it: draw what is there.
  const int len = static_cast<int>(text.size());
  const int n = (nchar < 0 || nchar > len) ? len : nchar;
  if (n > 0) {
    for (int i = 0; i < n; ++i) {
      const float ox = f.x0 + static_cast<float>(i) * size * f.ca;
      const float oy = f.y0 + static_cast<float>(i) * size * f.sa;
      const int g = glyph_index(text[i]);
      if (g >= 0) draw_glyph(table[g], FontBias, f, size, ox, oy);
    }
    // Leave the pen at the next cell so that 999.0 continues the line.
    PLOTABS(f.x0 + static_cast<float>(n) * size * f.ca, f.y0 + static_cast<float>(n) * size * f.sa, 3);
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
  draw_text(FONT_UPRIGHT, x, y, size, text, angle, nchar);
}

void PLSLANABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
               const int& nchar) {
  draw_text(FONT_SLANTED, x, y, size, text, angle, nchar);
}

void PLMATHABS(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
               const int& nchar) {
  draw_text(FONT_MATH, x, y, size, text, angle, nchar);
}

void PLSYMBABS(const float& x, const float& y, const float& size, const int& isym, const float& angle,
               const int& iconnect) {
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
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLCHARABS(ax, ay, as, text, angle, nchar);
}

void PLSLAN(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
            const int& nchar) {
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLSLANABS(ax, ay, as, text, angle, nchar);
}

void PLMATH(const float& x, const float& y, const float& size, std::string_view text, const float& angle,
            const int& nchar) {
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLMATHABS(ax, ay, as, text, angle, nchar);
}

void PLSYMB(const float& x, const float& y, const float& size, const int& isym, const float& angle,
            const int& iconnect) {
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLSYMBABS(ax, ay, as, isym, angle, iconnect);
}

void PLNUMB(const float& x, const float& y, const float& size, const float& value, const float& angle,
            const int& ndig) {
  float ax, ay, as;
  user_to_abs(x, y, size, ax, ay, as);
  PLNUMBABS(ax, ay, as, value, angle, ndig);
}
