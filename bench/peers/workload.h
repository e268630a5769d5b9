// The two workloads every peer program draws, and the timing line each
// program prints.  Points are made on the fly from one LCG, so no program
// holds the workload in memory and every program sees the same numbers.
//   W1: a connected random walk, N segments (N + 1 points), each step at
//       most 0.05 inch (each axis within +-0.035), reflected at a margin of
//       a quarter inch so that nothing on the 11 x 8.5 inch page is clipped.
//   W2: N disjoint segments: a start anywhere inside the margin, an end one
//       such step away.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace peers {

constexpr float PageW = 11.0f, PageH = 8.5f, Margin = 0.25f, MaxStep = 0.035f;

struct Lcg {
  std::uint32_t state = 20261222u;
  // Uniform in [0, 1) from the top 24 bits: exact in a float.
  float next() {
    state = state * 1103515245u + 12345u;
    return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  }
  float step() { return (2.0f * next() - 1.0f) * MaxStep; }
};

inline float reflect(float v, float d, float lo, float hi) {
  return (v + d < lo || v + d > hi) ? v - d : v + d;
}

// Calls move(x, y) once, then line(x, y) for each of the n steps.
template <typename Move, typename Line>
void walk(long n, Move move, Line line) {
  Lcg g;
  float x = PageW / 2, y = PageH / 2;
  move(x, y);
  for (long i = 0; i < n; ++i) {
    const float dx = g.step(), dy = g.step();
    x = reflect(x, dx, Margin, PageW - Margin);
    y = reflect(y, dy, Margin, PageH - Margin);
    line(x, y);
  }
}

// Calls seg(x1, y1, x2, y2) n times.
template <typename Seg>
void strokes(long n, Seg seg) {
  Lcg g;
  for (long i = 0; i < n; ++i) {
    const float x1 = Margin + MaxStep + g.next() * (PageW - 2 * (Margin + MaxStep));
    const float y1 = Margin + MaxStep + g.next() * (PageH - 2 * (Margin + MaxStep));
    const float dx = g.step(), dy = g.step();
    seg(x1, y1, x1 + dx, y1 + dy);
  }
}

struct Args {
  bool connected = true;  // W1, else W2
  long n = 0;
  const char* out = nullptr;
};

inline Args parse(int argc, char** argv, const char* usage) {
  Args a;
  if (argc < 4 || (std::strcmp(argv[1], "w1") != 0 && std::strcmp(argv[1], "w2") != 0)) {
    std::fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    std::exit(2);
  }
  a.connected = std::strcmp(argv[1], "w1") == 0;
  a.n = std::strtol(argv[2], nullptr, 10);
  a.out = argv[3];
  if (a.n < 1) {
    std::fprintf(stderr, "%s: N must be a positive count\n", argv[0]);
    std::exit(2);
  }
  return a;
}

using Clock = std::chrono::steady_clock;

// The one line bench/run reads: seconds of the timed part, peak resident kB.
inline void report_seconds(double s) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::fprintf(stderr, "@peers seconds %.6f rss_kb %ld\n", s, ru.ru_maxrss);
}
inline double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}
inline void report(Clock::time_point start) { report_seconds(seconds_since(start)); }

}  // namespace peers
