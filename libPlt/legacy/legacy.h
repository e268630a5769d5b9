// The legacy interface's internals and its generated font table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

// ---- Legacy interface ---------------------------------------------------------------------
// Cosine and sine of an angle in degrees, right angles exact (the
// quarter-turn table), for legacy text and axes (legacy/symbols.cpp).
void legacy_direction(float angle, float& c, float& s);

// How many characters of a text from Fortran the legacy calls read, from
// the count argument alone: old programs pass INTEGER and Hollerith text
// (a marker as CALL SYMBOL(X, Y, H, 1, 0., -1), 4HDDDD), which has no
// hidden length.  SYMBOL: nchar > 0 that many, otherwise one.
inline std::size_t symbol_text_length(int nchar) { return nchar > 0 ? static_cast<std::size_t>(nchar) : 1; }
// AXIS and AXIS2 give SYMBOL |nc| characters of the title, at most a
// million, and SYMBOL reads at least one.
inline std::size_t axis_title_length(int nc) {
  const long n = nc < 0 ? -static_cast<long>(nc) : nc;
  return n < 1 ? 1 : n < 1000000L ? static_cast<std::size_t>(n) : 1000000;
}

// ---- Legacy font (legacy/font_generated.cpp, generated) ----------------------------------------
// Index entry per 7-bit code: start byte * 32 + (count - 1); the stroke
// stream holds two bytes per word, the high byte first.
constexpr int LegacyFontBytes = 935;
constexpr int LegacyFontWords = (LegacyFontBytes + 1) / 2;
extern const unsigned short LEGACY_FONT_INDEX[128];
extern const unsigned short LEGACY_FONT_STROKES[LegacyFontWords];
