// The page model of the file devices (devices/page.h).
#include "devices/page.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "colour/colour.h"

int turn_shift(const PlPage& page) {
  const double height = turn_height(page);
  return height > -1.0e6 && height < 1.0e6 ? static_cast<int>(height) : 0;
}

PlPage drawable_page(const PlPage& page) {
  if (page.xpage > 0.0f && page.ypage > 0.0f && page.xpage <= 11.0f && page.ypage <= 11.0f) return page;
  return {11.0f, 8.5f, page.landscape};
}

std::string pen_tenths_text(int ipen) {
  // 2.5 tenths a pen number: counted in halves, so odd pens end in ".5".
  const std::int64_t halves = (ipen < 0 ? -static_cast<std::int64_t>(ipen) : ipen) * 5;
  std::string w = std::to_string(halves / 2);
  if (halves % 2 != 0) w += ".5";
  return w;
}

// The zeros below the lowest 1 bit belong to the gap at the top (the
// pattern repeats), so they join the last gap or form one of their own;
// the lengths add up to 16.
int dash_runs(int ipat, int runs[16]) {
  const unsigned bits = static_cast<unsigned>(ipat) & 0xFFFFu;
  int n = 0;
  if (bits == 0) return n;
  const int z = std::countr_zero(bits);
  unsigned current = 1;
  int length = 0;
  for (int b = z; b < 16; ++b) {
    const unsigned bit = (bits >> b) & 1u;
    if (bit != current) {
      runs[n++] = length;
      current = bit;
      length = 0;
    }
    ++length;
  }
  if (current == 1) {
    runs[n++] = length;
    if (z > 0) runs[n++] = z;
  } else {
    runs[n++] = length + z;
  }
  return n;
}

int drawn_dash_runs(int ipat, int runs[16]) {
  if (solid_pattern(ipat)) return 0;
  return std::min(dash_runs(ipat, runs), MaxWrittenRuns);
}

void page_rgb(int icol, int& r, int& g, int& b) {
  device_rgb(icol, r, g, b);
  r = std::clamp(r, 0, 255);
  g = std::clamp(g, 0, 255);
  b = std::clamp(b, 0, 255);
}
