// Dense drawings for the thinning tests: many points to a pixel, drawn
// through the public calls on the 11 x 8.5 inch landscape page, from a
// fixed seed so that every run draws the same.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plt_internal.h"

namespace dense {

// A small fixed generator (a 64-bit LCG's high bits): the same numbers on
// every platform, unlike the standard distributions.
struct Numbers {
  std::uint64_t s;
  explicit Numbers(std::uint64_t seed) : s(seed * 2862933555777941757ull + 3037000493ull) {}
  // Uniform in [0, 1).
  float next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(s >> 40) / static_cast<float>(1u << 24);
  }
};

// A random walk of n steps kept inside [x0, x1] x [y0, y1].
inline void walk(int n, float x0, float y0, float x1, float y1, float step, std::uint64_t seed) {
  Numbers r(seed);
  float x = 0.5f * (x0 + x1), y = 0.5f * (y0 + y1);
  PLOTABS(x, y, 3);
  for (int i = 0; i < n; ++i) {
    x = std::fmin(x1, std::fmax(x0, x + step * (r.next() - 0.5f)));
    y = std::fmin(y1, std::fmax(y0, y + step * (r.next() - 0.5f)));
    PLOTABS(x, y, 2);
  }
}

// n points of a sine across [x0, x1], `turns` periods: many points a
// column where the curve is flat, steep runs where it is not.
inline void sine(int n, float x0, float y0, float x1, float y1, float turns) {
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1);
    const float x = x0 + (x1 - x0) * t;
    const float y = 0.5f * (y0 + y1) + 0.5f * (y1 - y0) * std::sin(6.2831853f * turns * t);
    PLOTABS(x, y, i == 0 ? 3 : 2);
  }
}

// n points of noise across [x0, x1]: every column spans its whole height.
inline void noise(int n, float x0, float y0, float x1, float y1, std::uint64_t seed) {
  Numbers r(seed);
  for (int i = 0; i < n; ++i) {
    const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(n - 1);
    PLOTABS(x, y0 + (y1 - y0) * r.next(), i == 0 ? 3 : 2);
  }
}

// n disjoint short segments: nothing to merge.
inline void segments(int n, float x0, float y0, float x1, float y1, std::uint64_t seed) {
  Numbers r(seed);
  for (int i = 0; i < n; ++i) {
    const float x = x0 + (x1 - x0) * r.next(), y = y0 + (y1 - y0) * r.next();
    PLOTABS(x, y, 3);
    PLOTABS(x + 0.2f * (r.next() - 0.5f), y + 0.2f * (r.next() - 0.5f), 2);
  }
}

// The scenes by name, for the tables of cases.
struct Scene {
  std::string name;
  void (*draw)();
};
inline const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = {
      {"walk", [] { walk(200000, 0.5f, 0.5f, 10.5f, 8.0f, 0.02f, 4); }},
      // Steps of a few pixels, where hardly a point merges, then a dense
      // walk again.
      {"sparse walk", [] {
         walk(60000, 0.5f, 0.5f, 10.5f, 8.0f, 0.12f, 8);
         walk(30000, 2.0f, 2.0f, 6.0f, 5.0f, 0.02f, 9);
       }},
      {"sine", [] { sine(300000, 0.5f, 0.5f, 10.5f, 8.0f, 5.0f); }},
      {"noise", [] { noise(100000, 0.5f, 0.5f, 10.5f, 8.0f, 5); }},
      {"segments", [] { segments(20000, 0.5f, 0.5f, 10.5f, 8.0f, 6); }},
      {"data", [] {
         std::vector<float> x(200000), y(200000);
         for (std::size_t i = 0; i < x.size(); ++i) {
           x[i] = static_cast<float>(i) * 1.0e-3f;
           y[i] = std::sin(x[i]) + 0.3f * std::sin(37.0f * x[i]);
         }
         PLGRAPH(0.0f, 200.0f, -1.5f, 1.5f, 0, "x", "y", "dense data");
         PLDATA(x.data(), y.data(), static_cast<int>(x.size()), -1);
       }},
  };
  return all;
}

}  // namespace dense
