// The screen device driver's routines (devices/screen.cpp): what the device table and
// the tests call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"
#include "plt_records.h"
#include "core/plot_object.h"

struct GwxWindow;

// ---- The screen driver's own state ----------------------------------------------------
// The plot's ScreenState (devices/screen_state.h, reached by screen_state()):
// its records, its window and the lines that wait to be handed to it.
// The screen's window, with every line drawn so far handed to it; nullptr
// while no window is open.  For the driver and for tests that look at the
// window a plot drew.
GwxWindow* screen_window();

// ---- Screen device driver ---------------------------------------------------------------
void GW_SETUP(const float& scrnfrac);
void GW_INIT();
void GW_SETSIZE(const int& nx, const int& ny);
void GW_GETSIZE(int& nx, int& ny, float& scale);
void GW_CLOSE();
void GW_REVFLAG();
void GW_ENDPLOT();
void GW_FLUSH();
void GW_CLEAR();
void GW_DRAWTOSCREEN();
void GW_DRAWTOBUFFER();
void GW_SHOWBUFFER();
void GW_LINE(const float& x1, const float& y1, const float& x2, const float& y2);
void GW_POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
void GW_PEN(const int& ipen);
void GW_LINEPATTERN(const int& ipat);
void GW_COLOR(const int& icol);
void GW_BGCOLOR(const int& icol);
void GW_NEWCMAP();
// ir, ig, ib come back -1 when the name is not known (or no window is open).
void GW_CNAME2RGB(std::string_view name, int& ir, int& ig, int& ib);
void GW_ALLOCRGBCOLOR(const int& ir, const int& ig, const int& ib, int& ipix);
// False, the arguments left as they are, when no window is open.
bool GW_CURS(float& x, float& y, int& key);
void G_STRIP(std::span<char> text, int& n);
