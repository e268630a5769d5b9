// The window layer's platform-free part, the same over Xlib and Win32:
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

GwxColor RGBmap[MaxRGBmap];
int nRGBmap = 0;

namespace {

// The lowest handle no entry holds.  While entries are only appended this
// is the entry count plus one; after a free in the middle it fills the gap,
// so no two entries ever share a handle (the entry count alone would hand
// out one that a later entry still holds, and that entry's colour would be
// selected instead).
int unused_handle() {
  bool used[MaxRGBmap + 2] = {};
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index >= 1 && RGBmap[i].index <= MaxRGBmap + 1) used[RGBmap[i].index] = true;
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
void GWXDISPLAYBUFFER() {}
void GWXDRAWTOBUFFER() {}
void GWXDRAWTOWINDOW() {}

void GWXRESET() {}

// ---- Colour table ---------------------------------------------------------------------

const GwxColor* gwx_alloc_color(int r, int g, int b, int& handle) {
  int v = ((r & 255) << 16) + ((g & 255) << 8) + (b & 255);
  handle = -1;
  for (int i = 0; i < nRGBmap; ++i) {
    if (RGBmap[i].rgb == v) {
      handle = RGBmap[i].index;
      return nullptr;
    }
  }
  if (nRGBmap == MaxRGBmap) {
    console_window_message("Kestrel.gwxallocrgbcolor: can't allocate color.");
    return nullptr;
  }
  GwxColor& e = RGBmap[nRGBmap];
  e.index = unused_handle();
  e.rgb = v;
  ++nRGBmap;
  handle = e.index;
  return &e;
}

bool gwx_free_color(int handle) {
  if (handle >= 1 && handle <= MaxRGBmap) {
    for (int i = 0; i < nRGBmap; ++i) {
      if (RGBmap[i].index != handle) continue;
      for (int j = i; j + 1 < nRGBmap; ++j) RGBmap[j] = RGBmap[j + 1];
      --nRGBmap;
      return true;
    }
  }
  out_of_range("gwxfreecolor", handle);
  return false;
}

const GwxColor* gwx_find_color(int handle, const char* routine) {
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index == handle) return &RGBmap[i];
  out_of_range(routine, handle);
  return nullptr;
}

int gwxColorCount() { return nRGBmap; }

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
