// The window layer over Xlib: the plot window in its own thread, the input
// event queue, the off-screen surface with its pens, and the screen colours.
// Only the screen driver (gw_subs) calls these; tests and benchmarks use
// the few inspection helpers at the end.
#pragma once

#include <string_view>
#include <vector>

// ---- Window, thread and events ------------------------------------------------
void GWXOPEN(int& w, int& h, int& depth);
void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h);
void GWXSTATUS(int& x, int& y, int& w, int& h);
void GWXRESIZE(const int& w, const int& h);
void GWXCLOSE();
void GWXDESTROY();
void GWXRESET();
int GWXNUMEVENTS();
void GWXEVENT(int& type, int& x, int& y, int& state);
int GWXGETEVENT(const int& type, int& x, int& y, int& state);
void GWXCURS(int& x, int& y, int& state);
void GWXCURS2(int& x, int& y, int& state);
// Window handles are X window ids.
unsigned long GWXCURRENTPOINTER(int& x, int& y);
void GWXSETPOINTER(unsigned long win, const int& x, const int& y);

// ---- Drawing into the off-screen surface ------------------------------------------
void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2);
void GWXLINEZ(const int x[], const int y[], const int& n);
void GWXPOLY(const int x[], const int y[], const int& n);
void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int& a1,
            const int& a2);
void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n);
void GWXCLEAR();
void GWXFLUSH();
void GWXDISPLAYBUFFER();
void GWXDRAWTOBUFFER();
void GWXDRAWTOWINDOW();
void GWXPEN(const int& w);
void GWXDASH(const int& p);
void MSKBITS(const int& p, int runs[16], int& n);

// ---- Screen colours ----------------------------------------------------------------
void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle);
void GWXFREECOLOR(const int& handle);
void GWXSETCOLOR(const int& handle);
void GWXSETBGCOLOR(const int& handle);
void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]);
void GWXREVFLAG(int& flag);
int gwxlookupcolor(const char* name, int& value);
int rgb2winrgb(int rgb);

// The built-in colour-name database (X11win_colornames.cpp, generated).
struct GwxColorName {
  const char* name;  // lower case
  int rgb;           // 0xRRGGBB
};
extern const GwxColorName gwxColorNames[];
extern const int gwxNumColorNames;

// ---- Inspection, for tests and benchmarks ---------------------------------------------
// The plot window's X id (0 while none is open).
unsigned long gwxWindowId();
// Pixels (0xRRGGBB) of a rectangle of the surface or of the window, read
// back through the layer's own connection after everything pending is drawn.
std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h);
// Waits until the X server has carried out every request sent so far.
void gwxSync();
// Entries of the colour table in use, and the current pen state.
int gwxColorCount();
void gwxPenState(int& width, int& pattern, int& ndash);
// The colours currently used by the pen, the fill and the erase (0xRRGGBB).
void gwxColors(int& pen, int& fill, int& background);
