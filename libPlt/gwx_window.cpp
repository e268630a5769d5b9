// The window layer's platform-free part, the same over Xlib and Win32:
// the runs of a dash pattern, colour names from the built-in database, and
// the choice of background from the environment.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gwx_window.h"
#include "plt_internal.h"

// Turns the low 16 bits of p into alternating on and off run lengths that sum to 16. Counting
// starts at the lowest set bit and wraps round, so runs[0] is an on run: 0x00F0 starts at bit 4
// and gives 4, 12 with n = 2.
void MSKBITS(const int& p, int runs[16], int& n) {
  unsigned bits = static_cast<unsigned>(p) & 0xFFFFu;
  for (int i = 0; i < 16; ++i) runs[i] = 0;
  // An empty mask has no set bit for the search below to stop at; it gives the same single run of
  // 16 as 0xFFFF.
  if (bits == 0) {
    runs[0] = 16;
    n = 1;
    return;
  }
  int start = 0;
  while (!((bits >> start) & 1u)) ++start;
  n = 0;
  int current = 1, length = 0;
  for (int i = 0; i < 16; ++i) {
    int bit = static_cast<int>((bits >> ((start + i) % 16)) & 1u);
    if (bit != current) {
      runs[n++] = length;
      current = bit;
      length = 0;
    }
    ++length;
  }
  runs[n++] = length;
}

void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]) {
  int len = std::max(n, 0);
  // Leaves room for the terminating zero in the 32-byte buffer.
  if (len > 31) {
    len = 31;
    console_window_message("Kestrel.gwxcolorname2rgb: color name '" + std::string(name, strnlen(name, 31)) +
                   "' truncated");
  }
  char buffer[32] = {};
  for (int i = 0; i < len && name[i] != '\0'; ++i) buffer[i] = name[i];
  // Stays -1 when the name is not found, which keeps a failure distinct from black (0, 0, 0).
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

// Lower-cases the name before an exact comparison, so table entries must be lower case to match;
// value is untouched when 0 is returned.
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
  // Case is ignored, but any other text, even an empty one, keeps 1.
  flag = lower == "white" ? 0 : 1;
}
