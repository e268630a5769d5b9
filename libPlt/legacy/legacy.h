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

// ---- Legacy font (legacy/font_generated.cpp, generated) ----------------------------------------
// Index entry per 7-bit code: start byte * 32 + (count - 1); the stroke
// stream holds two bytes per word, the high byte first.
constexpr int LegacyFontBytes = 935;
constexpr int LegacyFontWords = (LegacyFontBytes + 1) / 2;
extern const unsigned short LEGACY_FONT_INDEX[128];
extern const unsigned short LEGACY_FONT_STROKES[LegacyFontWords];
