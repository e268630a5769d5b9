// Pictures drawn with thinning and without, held side by side: the largest
// difference of any colour part of any pixel, and the share of pixels that
// differ at all.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>

#include "test_png_support.h"

namespace thintest {

struct Difference {
  int largest = 0;      // of 255, any part of any pixel
  double share = 0.0;   // of all pixels, those with any part differing
  long pixels = 0;
  // Pixels that differ with no pixel inked in both pictures (darker than
  // the paper in each) within one pixel of them: ink moved, added or lost
  // away from the line.
  long astray = 0;
  bool same_size = false;
};

inline Difference difference(const pngtest::Image& a, const pngtest::Image& b) {
  Difference d;
  d.same_size = a.w == b.w && a.h == b.h && !a.rgb.empty();
  if (!d.same_size) return d;
  long differ = 0;
  d.pixels = static_cast<long>(a.w) * a.h;
  const auto paper = [](const pngtest::Image& m, int x, int y) {
    const unsigned char* p = m.at(x, y);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
  };
  const auto ink_near = [&](int x, int y) {
    for (int j = std::max(0, y - 1); j <= std::min(a.h - 1, y + 1); ++j)
      for (int i = std::max(0, x - 1); i <= std::min(a.w - 1, x + 1); ++i)
        if (!paper(a, i, j) && !paper(b, i, j)) return true;
    return false;
  };
  for (long i = 0; i < d.pixels; ++i) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.rgb[3 * i + c] - b.rgb[3 * i + c]));
    d.largest = std::max(d.largest, most);
    differ += most != 0;
    if (most != 0 && !ink_near(static_cast<int>(i % a.w), static_cast<int>(i / a.w))) ++d.astray;
  }
  d.share = static_cast<double>(differ) / static_cast<double>(d.pixels);
  return d;
}

}  // namespace thintest
