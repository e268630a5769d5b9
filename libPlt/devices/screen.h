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

struct GwxWindow;

// ---- The screen driver's own state ----------------------------------------------------
// Beside the screen records (PL_XWINR, PL_XWINI, PL_XWINL), what the driver
// keeps of its own: its window, the buffers a polyline and a colour name
// are built in (so drawing allocates nothing), and the lines that wait to
// be handed to the window.  Lines go to the window many at a time, as
// runs of connected segments in one GWXLINES, so that the window takes
// its lock once a batch instead of once a segment; anything else the
// driver asks of the window sends them first, so the window draws in the
// order the plot did.
constexpr int MaxScreenLinePoints = 4096;  // points of the lines waiting, across their runs
struct ScreenState {
  GwxWindow* window = nullptr;  // from the open that made it to GW_CLOSE
  int polyx[MaxPolyline] = {}, polyy[MaxPolyline] = {};
  char colorname[80] = {};
  // Set by a resize that has changed the scale: the plot core then draws
  // the plot again on the screen (the driver draws nothing of the store itself).
  bool replay_after_resize = false;
  // The lines waiting: run k has runs[k] points, taken in order from x, y.
  int x[MaxScreenLinePoints] = {}, y[MaxScreenLinePoints] = {};
  int runs[MaxScreenLinePoints / 2] = {};
  int npoints = 0, nruns = 0;
};
// The screen driver's state: the one place it is found.
ScreenState& screen_state();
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
void GW_CURS(float& x, float& y, int& key);
void G_STRIP(std::span<char> text, int& n);
