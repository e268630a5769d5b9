// The PostScript device's routines, called through the device table and by
// the tests.  The routines named by the system (PS_...) work on the main
// PostScript output, whose state is the public PostScript records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

// ---- PostScript device ----------------------------------------------------------------
void PS_SETUP(const int& lunps);
void PS_INIT();
void PS_OPEN();
void PS_ENDPAGE();
void PS_CLOSE();
void PS_FLUSH();
void PS_SETSCALE(const float& scale);
void A_STRIP(std::string_view ch, std::span<char> str);
void PS_LINE(const float& x1, const float& y1, const float& x2, const float& y2);
void PS_POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
void PS_PEN(const int& ipen);
void PS_LINEPATTERN(const int& ipat);
void BITPAT(const int& ipat, int& nruns, int iruns[]);
void PS_COLOR(const int& icolor);
