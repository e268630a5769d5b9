// The floor of the PostScript benchmarks: the segment records libPlt
// writes (M/L records, a stroke every 500 segments, the bounding box),
// made by a minimal formatter into a buffer and written with fwrite.
// Nothing is recorded, clipped or checked beyond what the records need.
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

namespace floor_ps {

struct Floor {
  std::FILE* file = nullptr;
  std::vector<char> buf = std::vector<char>(std::size_t{1} << 16);
  char* at = buf.data();
  float xlast = -99999.0f, ylast = -99999.0f;
  float xmin = 99999.0f, ymin = 99999.0f, xmax = -99999.0f, ymax = -99999.0f;
  int nseg = 0;

  void room() {
    if (at - buf.data() > static_cast<long>(buf.size()) - 64) flush();
  }
  void flush() {
    std::fwrite(buf.data(), 1, static_cast<std::size_t>(at - buf.data()), file);
    at = buf.data();
  }
  void text(const char* s) {
    const std::size_t n = std::strlen(s);
    if (n + 1 > buf.size() - static_cast<std::size_t>(at - buf.data())) flush();
    std::memcpy(at, s, n);
    at += n;
    *at++ = '\n';
  }

  // I5 of a coordinate in tenths of a point, truncated; asterisks outside.
  static char* put_i5(char* out, float points) {
    const double t = static_cast<double>(points) * 10.0;
    if (!(t > -10000.0 && t < 100000.0)) {
      std::memset(out, '*', 5);
      return out + 5;
    }
    const int v = static_cast<int>(t);
    unsigned mag = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    char* p = out + 5;
    do {
      *--p = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    if (v < 0) *--p = '-';
    while (p > out) *--p = ' ';
    return out + 5;
  }

  void widen(float x, float y) {
    if (x > xmax) xmax = x;
    if (x < xmin) xmin = x;
    if (y > ymax) ymax = y;
    if (y < ymin) ymin = y;
  }

  void line(float x1, float y1, float x2, float y2) {
    const float px1 = 72.0f * x1 + 10.0f, py1 = 72.0f * y1 + 10.0f;
    const float px2 = 72.0f * x2 + 10.0f, py2 = 72.0f * y2 + 10.0f;
    widen(px1, py1);
    widen(px2, py2);
    if (nseg >= 500) {
      text(" CPSM");
      nseg = 0;
    }
    room();
    if (nseg == 0 || px1 != xlast || py1 != ylast) {
      at = put_i5(at, px1);
      *at++ = ' ';
      at = put_i5(at, py1);
      std::memcpy(at, " M ", 3);
      at += 3;
    }
    at = put_i5(at, px2);
    *at++ = ' ';
    at = put_i5(at, py2);
    std::memcpy(at, " L\n", 3);
    at += 3;
    xlast = px2;
    ylast = py2;
    ++nseg;
  }
};

}  // namespace floor_ps
