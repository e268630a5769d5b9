// Legacy text, centred symbols and numbers, drawn from the legacy stroke
// font (legacy/font_generated.cpp) through PLOT, so every stroke is in user
// coordinates, recorded, clipped and replayed like any line.
#include <algorithm>
#include <cmath>
#include <string>

#include "text/text.h"
#include "legacy/legacy.h"
#include "console/console.h"
#include "core/plot_object.h"

namespace {

constexpr float Sentinel = 999.0f;      // "continue where the last text ended"
constexpr float RightAngleSlack = 0.0000277f;
constexpr float DegToRad = 0.017453291f;
constexpr float ShiftScale = 0.7f;      // size of a raised or lowered character

// Quarter turns, so that right angles give exact sines and cosines.
constexpr float QuarterCos[5] = {1.0f, 0.0f, -1.0f, 0.0f, 1.0f};
constexpr float QuarterSin[5] = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};

}  // namespace

void legacy_direction(float angle, float& c, float& s) {
  // Reduced with the sign of the angle, then into 0..360.  std::trunc keeps
  // huge or non-finite angles free of integer overflow.
  float r = angle - 360.0f * std::trunc(angle / 360.0f);
  if (r < 0.0f) r += 360.0f;
  float q = std::trunc((r + RightAngleSlack) / 90.0f);
  if (q >= 0.0f && q <= 4.0f && std::fabs(r - 90.0f * q) <= RightAngleSlack) {
    c = QuarterCos[static_cast<int>(q)];
    s = QuarterSin[static_cast<int>(q)];
  } else {
    c = std::cos(angle * DegToRad);
    s = std::sin(angle * DegToRad);
  }
}

namespace {

enum Shift { Subscript = 0, Normal = 1, Superscript = 2 };

LegacySymbolState& symbols() { return legacy_state().symbols; }

void rebuild_tables() { SOFFSET(symbols().unit, symbols().cosa, symbols().sina, symbols().cx, symbols().sx); }

void set_unit(float unit) {
  symbols().unit = unit;
  rebuild_tables();
}

void shift_up(float& x0, float& y0) {
  if (symbols().shift == Normal) {
    x0 -= symbols().sx[4];
    y0 += symbols().cx[4];
    set_unit(symbols().unit * ShiftScale);
    symbols().shift = Superscript;
  } else if (symbols().shift == Subscript) {
    set_unit(symbols().unit / ShiftScale);
    x0 -= symbols().sx[1];
    y0 += symbols().cx[1];
    symbols().shift = Normal;
  }
}

void shift_down(float& x0, float& y0) {
  if (symbols().shift == Normal) {
    x0 += symbols().sx[1];
    y0 -= symbols().cx[1];
    set_unit(symbols().unit * ShiftScale);
    symbols().shift = Subscript;
  } else if (symbols().shift == Superscript) {
    set_unit(symbols().unit / ShiftScale);
    x0 += symbols().sx[4];
    y0 -= symbols().cx[4];
    symbols().shift = Normal;
  }
}

void control(int command, float& x0, float& y0) {
  switch (command) {
    case 0xF1: shift_up(x0, y0); break;
    case 0xF2: shift_down(x0, y0); break;
    case 0xF3:
      x0 = symbols().xl + symbols().sx[12];
      y0 = symbols().yl - symbols().cx[12];
      symbols().xl = x0;
      symbols().yl = y0;
      break;
    case 0xF4:
      x0 -= symbols().cx[7];
      y0 -= symbols().sx[7];
      break;
    default: break;  // 0xF5..0xFF: end of character, nothing else
  }
}

int stroke_byte(int b) {
  const unsigned short word = LEGACY_FONT_STROKES[b / 2];
  return (b % 2 == 0) ? (word >> 8) : (word & 0xFF);
}

// Draws one glyph from the next character origin and leaves the origin of
// the following one.
void draw_glyph(int ch) {
  float x0 = symbols().xn, y0 = symbols().yn;
  const int entry = LEGACY_FONT_INDEX[ch];
  const int start = entry >> 5;
  const int count = (entry & 31) + 1;
  bool move = true;
  bool ended = false;
  for (int i = 0; i < count && start + i < LegacyFontBytes; ++i) {
    const int b = stroke_byte(start + i);
    if (b >= 0xF1) {
      control(b, x0, y0);
      ended = true;
      break;
    }
    if (b == 0xF0) {
      move = true;
      continue;
    }
    const int gx = b >> 4, gy = b & 15;
    if (gx > 13 || gy > 13) continue;  // not a grid point
    const float px = x0 + symbols().cx[gx] - symbols().sx[gy];
    const float py = y0 + symbols().sx[gx] + symbols().cx[gy];
    PLOT(px, py, move ? 3 : 2);
    move = false;
  }
  if (!ended) {
    x0 += symbols().cx[7];
    y0 += symbols().sx[7];
  }
  symbols().xn = x0;
  symbols().yn = y0;
}

}  // namespace

void SYMBOL(const float& x, const float& y, const float& height, std::string_view text,
            const float& angle, const int& nchar) {
  int saved_pat;
  GETPAT(saved_pat);
  if (nchar < -1) PLOT(x, y, 2);
  const bool solid_set = saved_pat != -1;
  if (solid_set) NEWPAT(-1);

  // More characters than the text holds are not read.
  const long wanted = nchar > 0 ? nchar : 1;
  const long n = wanted < static_cast<long>(text.size()) ? wanted : static_cast<long>(text.size());
  int divisor = 7;
  for (long k = 0; k < n; ++k) {
    const int ch = static_cast<unsigned char>(text[k]) & 0x7F;
    if (nchar < 0 && ch <= 13) divisor = 4;
    if (k == 0) {
      if (height > 0.0f) {
        symbols().shift = Normal;
        const float u = height / static_cast<float>(divisor);
        if (angle != symbols().angle) {
          symbols().angle = angle;
          legacy_direction(angle, symbols().cosa, symbols().sina);
          set_unit(u);
        } else if (u != symbols().unit) {
          set_unit(u);
        }
      }
      if (x != Sentinel) symbols().xn = symbols().xl = x - symbols().cx[2] + symbols().sx[2];
      if (y != Sentinel) symbols().yn = symbols().yl = y - symbols().cx[2] - symbols().sx[2];
    }
    draw_glyph(ch);
  }
  if (solid_set) NEWPAT(saved_pat);
}

void SYMBL(const float& x, const float& y, const float& height, const int& isym,
           const float& angle, const int& nc) {
  const CallThatCanFail call;
  if (nc == 0) return;
  if (nc > 0) {
    std::string rec;
    field_text(rec, "Bad NC argument to SYMBL ");
    free_int(rec, nc);
    console_free(rec);
    return;
  }
  const char c = static_cast<char>(isym & 0xFF);
  SYMBOL(x, y, height, std::string_view(&c, 1), angle, nc);
}

void NUMBER(const float& x, const float& y, const float& height, const float& value,
            const float& angle, const int& ndec) {
  const CallThatCanFail call;
  // The characters of PLNUMBABS; a value that is not finite has no digits
  // and shows as an asterisk, after the sign of a negative infinity.
  const std::string text =
      std::isfinite(value) ? number_characters(value, ndec) : std::string(value < 0.0f ? "-*" : "*");
  for (size_t i = 0; i < text.size(); ++i) {
    const float px = i == 0 ? x : Sentinel;
    const float py = i == 0 ? y : Sentinel;
    const char c = text[i];
    const int nc = (c >= '0' && c <= '9') ? -1 : 1;
    SYMBOL(px, py, height, std::string_view(&c, 1), angle, nc);
  }
}

void SOFFSET(const float& scale, const float& cosa, const float& sina, float xtab[], float ytab[]) {
  const float a = scale * cosa, b = scale * sina;
  xtab[1] = a;
  ytab[1] = b;
  for (int n = 2; n <= 13; ++n) {
    xtab[n] = xtab[n - 1] + a;
    ytab[n] = ytab[n - 1] + b;
  }
}

void reset_legacy_symbols() { symbols() = LegacySymbolState{}; }
