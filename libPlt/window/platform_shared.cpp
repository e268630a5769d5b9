// The window layer's part that is the same for every kind of window:
// the runs of a dash pattern (the page model's), the buffer switches that
// do nothing, the colour table's handles, colour names from the built-in
// database, and the choice of background from the environment.  The event
// queue is in window/event_queue.cpp.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window/platform_shared.h"
#include "console/console.h"
#include "devices/page.h"

namespace {

// The lowest handle no entry holds.  While entries are only appended this
// is the entry count plus one; after a free in the middle it fills the gap,
// so no two entries ever share a handle (the entry count alone would hand
// out one that a later entry still holds, and that entry's colour would be
// selected instead).
int unused_handle(const GwxWindow& w) {
  bool used[MaxRGBmap + 2] = {};
  for (int i = 0; i < w.nRGBmap; ++i)
    if (w.RGBmap[i].index >= 1 && w.RGBmap[i].index <= MaxRGBmap + 1) used[w.RGBmap[i].index] = true;
  int h = 1;
  while (used[h]) ++h;
  return h;
}

void out_of_range(const char* routine, int handle) {
  console_window_message(std::string("Kestrel.") + routine + ": color index " + std::to_string(handle) +
                         " out of range");
}

}  // namespace

// The runs the files' dashes are made of (devices/page.cpp): read from the
// lowest set bit, the bits below it joining the last run.  Sixteen clear
// bits are one run of 16, since a pattern the caller did not make solid
// is drawn dotted all the same.
void MSKBITS(const int& p, int runs[16], int& n) {
  for (int i = 0; i < 16; ++i) runs[i] = 0;
  n = dash_runs(p, runs);
  if (n == 0) {
    runs[0] = 16;
    n = 1;
  }
}

// Drawing always goes to the off-screen surface, and the window shows it at
// a flush or a repaint: the surface is the second buffer already.
void GWXDISPLAYBUFFER(GwxWindow*) {}
void GWXDRAWTOBUFFER(GwxWindow*) {}
void GWXDRAWTOWINDOW(GwxWindow*) {}

void GWXRESET(GwxWindow*) {}

// ---- Colour table ---------------------------------------------------------------------

const GwxColor* gwx_alloc_color(GwxWindow& w, int r, int g, int b, int& handle) {
  int v = ((r & 255) << 16) + ((g & 255) << 8) + (b & 255);
  handle = -1;
  for (int i = 0; i < w.nRGBmap; ++i) {
    if (w.RGBmap[i].rgb == v) {
      handle = w.RGBmap[i].index;
      return nullptr;
    }
  }
  if (w.nRGBmap == MaxRGBmap) {
    console_window_message("Kestrel.gwxallocrgbcolor: can't allocate color.");
    return nullptr;
  }
  GwxColor& e = w.RGBmap[w.nRGBmap];
  e.index = unused_handle(w);
  e.rgb = v;
  ++w.nRGBmap;
  handle = e.index;
  return &e;
}

bool gwx_free_color(GwxWindow& w, int handle) {
  if (handle >= 1 && handle <= MaxRGBmap) {
    for (int i = 0; i < w.nRGBmap; ++i) {
      if (w.RGBmap[i].index != handle) continue;
      for (int j = i; j + 1 < w.nRGBmap; ++j) w.RGBmap[j] = w.RGBmap[j + 1];
      --w.nRGBmap;
      return true;
    }
  }
  out_of_range("gwxfreecolor", handle);
  return false;
}

const GwxColor* gwx_find_color(GwxWindow& w, int handle, const char* routine) {
  for (int i = 0; i < w.nRGBmap; ++i)
    if (w.RGBmap[i].index == handle) return &w.RGBmap[i];
  out_of_range(routine, handle);
  return nullptr;
}

int gwxColorCount(GwxWindow* win) { return win ? win->nRGBmap : 0; }

// ---- Colour names and the background ------------------------------------------------

void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]) {
  int len = std::max(n, 0);
  if (len > 31) {
    len = 31;
    console_window_message("Kestrel.gwxcolorname2rgb: color name '" + std::string(name, strnlen(name, 31)) +
                   "' truncated");
  }
  char buffer[32] = {};
  for (int i = 0; i < len && name[i] != '\0'; ++i) buffer[i] = name[i];
  r = g = b = -1;
  int value = 0;
  if (gwxlookupcolor(buffer, value)) {
    r = (value >> 16) & 255;
    g = (value >> 8) & 255;
    b = value & 255;
  } else {
    console_window_message(std::string("Kestrel.gwxcolorname2rgb: color name '") + buffer + "' not found");
  }
}

int gwxlookupcolor(const char* name, int& value) {
  char buffer[32] = {};
  for (int i = 0; i < 31 && name[i] != '\0'; ++i)
    buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  for (int i = 0; i < gwxNumColorNames; ++i) {
    if (std::strcmp(buffer, gwxColorNames[i].name) == 0) {
      value = gwxColorNames[i].rgb;
      return 1;
    }
  }
  return 0;
}

void GWXREVFLAG(int& flag) {
  flag = 1;
  const char* value = std::getenv("KESTREL_BACKGROUND");
  if (!value) return;
  std::string lower;
  for (const char* c = value; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  flag = lower == "white" ? 0 : 1;
}
