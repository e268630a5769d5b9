// The window layer the screen driver talks to: each GWX... operation goes
// to the browser layer (window/web.cpp) when KESTREL_WEB is set, and to the
// platform's (window/x11.cpp, window/win32.cpp, whose operations take the
// names of window/platform_names.h) otherwise.  The choice is made once,
// at the first call, and holds for the program's life.
#include "window/web.h"

// The platform layer's operations.
void platform_GWXOPEN(int& w, int& h, int& depth);
// A parameter type here that differs from the platform layer's definition declares another
// overload, and the mismatch shows only when linking.
void platform_GWXWINOPEN(const int& x, const int& y, const int& w, const int& h);
void platform_GWXSTATUS(int& x, int& y, int& w, int& h);
void platform_GWXRESIZE(const int& w, const int& h);
void platform_GWXCLOSE();
int platform_GWXGONE();
void platform_GWXCURS(int& x, int& y, int& state);
void platform_GWXCURS2(int& x, int& y, int& state);
void platform_GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2);
void platform_GWXLINEZ(const int x[], const int y[], const int& n);
void platform_GWXPOLY(const int x[], const int y[], const int& n);
void platform_GWXCLEAR();
void platform_GWXFLUSH();
void platform_GWXPEN(const int& w);
void platform_GWXDASH(const int& p);
void platform_GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle);
void platform_GWXFREECOLOR(const int& handle);
void platform_GWXSETCOLOR(const int& handle);
void platform_GWXSETBGCOLOR(const int& handle);
GwxHandle platform_gwxWindowId();
void platform_gwxSync();
bool platform_gwxSettle(int millis);
void platform_gwxPenState(int& width, int& pattern, int& ndash);
void platform_gwxColors(int& pen, int& fill, int& background);
void platform_GWXDESTROY();
GwxHandle platform_GWXCURRENTPOINTER(int& x, int& y);
void platform_GWXSETPOINTER(GwxHandle win, const int& x, const int& y);
void platform_GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int& a1, const int& a2);
void platform_GWXSTRING(const int& x, const int& y, std::string_view text, const int& n);
std::vector<unsigned long> platform_gwxReadPixels(bool window, int x, int y, int w, int h);

void GWXOPEN(int& w, int& h, int& depth) {
  if (gwx_web_chosen())
    web_GWXOPEN(w, h, depth);
  else
    platform_GWXOPEN(w, h, depth);
}

// The X11 layer needs GWXOPEN first and ignores the call while a window is open; it clamps each
// size to 1..32767.
void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h) {
  if (gwx_web_chosen())
    web_GWXWINOPEN(x, y, w, h);
  else
    platform_GWXWINOPEN(x, y, w, h);
}

// The X11 layer leaves all four arguments untouched when no window can be asked, so callers should
// set them beforehand. With the drawing area at (105, 130) and a frame 5 wide and 25 high at the
// top, x and y become 100 and 105.
void GWXSTATUS(int& x, int& y, int& w, int& h) {
  if (gwx_web_chosen())
    web_GWXSTATUS(x, y, w, h);
  else
    platform_GWXSTATUS(x, y, w, h);
}

// Under X11 this can block for about 250 ms, 50 tries 5 ms apart, while the window manager acts.
void GWXRESIZE(const int& w, const int& h) {
  if (gwx_web_chosen())
    web_GWXRESIZE(w, h);
  else
    platform_GWXRESIZE(w, h);
}

// The X11 layer joins the window thread before it frees the Pixmap that thread copies from;
// closing again does nothing.
void GWXCLOSE() {
  if (gwx_web_chosen())
    web_GWXCLOSE();
  else
    platform_GWXCLOSE();
}

int GWXGONE() {
  return gwx_web_chosen() ? web_GWXGONE() : platform_GWXGONE();
}

void GWXCURS(int& x, int& y, int& state) {
  if (gwx_web_chosen())
    web_GWXCURS(x, y, state);
  else
    platform_GWXCURS(x, y, state);
}

// Under X11 state is a sum: Shift 1, Control 4, Mod1 8, buttons 256, 512 and 1024. Buttons 1 and 3
// together give 256 + 1024 - 768 = 512, the same as button 2.
void GWXCURS2(int& x, int& y, int& state) {
  if (gwx_web_chosen())
    web_GWXCURS2(x, y, state);
  else
    platform_GWXCURS2(x, y, state);
}

// The X11 layer draws into an off-screen Pixmap, so a line normally appears only after GWXFLUSH.
void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2) {
  if (gwx_web_chosen())
    web_GWXLINE(x1, y1, x2, y2);
  else
    platform_GWXLINE(x1, y1, x2, y2);
}

void GWXLINEZ(const int x[], const int y[], const int& n) {
  if (gwx_web_chosen())
    web_GWXLINEZ(x, y, n);
  else
    platform_GWXLINEZ(x, y, n);
}

// The X11 layer refuses 1000 points, which GWXLINEZ accepts, because closing an open outline adds
// one: four distinct corners are drawn as five points.
void GWXPOLY(const int x[], const int y[], const int& n) {
  if (gwx_web_chosen())
    web_GWXPOLY(x, y, n);
  else
    platform_GWXPOLY(x, y, n);
}

void GWXCLEAR() {
  if (gwx_web_chosen())
    web_GWXCLEAR();
  else
    platform_GWXCLEAR();
}

void GWXFLUSH() {
  if (gwx_web_chosen())
    web_GWXFLUSH();
  else
    platform_GWXFLUSH();
}

void GWXPEN(const int& w) {
  if (gwx_web_chosen())
    web_GWXPEN(w);
  else
    platform_GWXPEN(w);
}

// In the X11 layer 0 draws solid in the background colour, which erases, and -1 draws solid in the
// drawing colour.
void GWXDASH(const int& p) {
  if (gwx_web_chosen())
    web_GWXDASH(p);
  else
    platform_GWXDASH(p);
}

// Opening a window empties the X11 layer's colour table, so handles must be allocated after
// GWXWINOPEN.
void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  if (gwx_web_chosen())
    web_GWXALLOCRGBCOLOR(r, g, b, handle);
  else
    platform_GWXALLOCRGBCOLOR(r, g, b, handle);
}

void GWXFREECOLOR(const int& handle) {
  if (gwx_web_chosen())
    web_GWXFREECOLOR(handle);
  else
    platform_GWXFREECOLOR(handle);
}

// In the X11 layer this sets the pen, polygon fill and text colour together.
void GWXSETCOLOR(const int& handle) {
  if (gwx_web_chosen())
    web_GWXSETCOLOR(handle);
  else
    platform_GWXSETCOLOR(handle);
}

void GWXSETBGCOLOR(const int& handle) {
  if (gwx_web_chosen())
    web_GWXSETBGCOLOR(handle);
  else
    platform_GWXSETBGCOLOR(handle);
}

GwxHandle gwxWindowId() {
  return gwx_web_chosen() ? web_gwxWindowId() : platform_gwxWindowId();
}

void gwxSync() {
  if (gwx_web_chosen())
    web_gwxSync();
  else
    platform_gwxSync();
}

// Under X11 false means the time ran out; with no window thread running the answer is true at
// once.
bool gwxSettle(int millis) {
  return gwx_web_chosen() ? web_gwxSettle(millis) : platform_gwxSettle(millis);
}

void gwxPenState(int& width, int& pattern, int& ndash) {
  if (gwx_web_chosen())
    web_gwxPenState(width, pattern, ndash);
  else
    platform_gwxPenState(width, pattern, ndash);
}

// With pattern 0 the X11 layer reports the background colour as the pen.
void gwxColors(int& pen, int& fill, int& background) {
  if (gwx_web_chosen())
    web_gwxColors(pen, fill, background);
  else
    platform_gwxColors(pen, fill, background);
}

void GWXDESTROY() {
  if (!gwx_web_chosen()) platform_GWXDESTROY();
}

// A page is no window of the window system: nothing is under the pointer.
GwxHandle GWXCURRENTPOINTER(int& x, int& y) { return gwx_web_chosen() ? 0 : platform_GWXCURRENTPOINTER(x, y); }

void GWXSETPOINTER(GwxHandle win, const int& x, const int& y) {
  if (!gwx_web_chosen()) platform_GWXSETPOINTER(win, x, y);
}

// The angles are dropped for the page, and the X11 layer ignores them too: it joins 181 points, 2
// degrees apart, into a full ellipse.
void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int& a1, const int& a2) {
  if (gwx_web_chosen())
    web_GWXARC(x, y, rx, ry);
  else
    platform_GWXARC(x, y, rx, ry, a1, a2);
}

// The page draws no system font; nothing in the library draws text this way.
void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n) {
  if (!gwx_web_chosen()) platform_GWXSTRING(x, y, text, n);
}

// The surface and the window are one picture in the browser layer.
std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h) {
  // The X11 layer returns 0xRRGGBB values row by row, so pixel (i, j) is at j * w + i, and an
  // empty vector on failure.
  return gwx_web_chosen() ? web_gwxReadPixels(x, y, w, h) : platform_gwxReadPixels(window, x, y, w, h);
}
