// What the colour module gives the devices.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

// ---- Colour for the file devices (colour/colour_table.cpp) --------------------------------------
// The red, green and blue a colour device draws internal colour index icol
// in: GETCOLORRGB's answer for it, or for colour 1 when the table is empty;
// -1 each (after GETCOLORRGB's message) when the index names no entry.
// The parts are not range-tested; a device holds them to 0 .. 255.
void device_rgb(int icol, int& r, int& g, int& b);
