// The floor: the very file that `peer_libplt ps` writes (header, prolog,
// M/L records, a stroke every 500 segments, bounding box, trailer), made by
// a minimal formatter into a buffer and written with fwrite.  Nothing is
// recorded, clipped or checked beyond what the records need; bench/run
// compares the two files byte for byte.
//   peer_floor w1|w2 N out.ps
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "workload.h"

namespace {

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

const char* const Header[] = {
    "%!PS-Adobe-2.0",
    "%%Creator: Kestrel",
    "%%Pages: (atend)",
    "%%BoundingBox: (atend)",
    "%%Orientation: Landscape",
    "%%EndComments",
    "",
    "%%Page:    1     1",
    "gsave  %Save current context",
    "% Define macros for drawing",
    "/rscal {10 div exch 10 div exch } bind def",
    "/M { rscal moveto } bind def",
    "/L { rscal lineto } bind def",
    "/SG { setgray } bind def",
    "/NP { newpath } bind def",
    "/SL { setlinewidth } bind def",
    "/CPSM { currentpoint stroke moveto } bind def",
    "/CFS  { closepath fill stroke } bind def",
    "/CO { 2 index 255 div 2 index 255 div 2 index 255 div",
    "      setrgbcolor pop pop pop } bind def",
    "/LAND { 0 790 translate -90 rotate } bind def",
    "",
    "% Set up for default line type and width",
    " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG",
    "% Rotate and translate for Landscape format",
    " 612    0 translate   90 rotate",
    // The library sends its pen and pattern with the first visible line.
    "  0.25 SL",
    " [ ] 0 setdash",
};

}  // namespace

int main(int argc, char** argv) {
  const peers::Args a = peers::parse(argc, argv, "w1|w2 N out.ps");
  const auto t0 = peers::Clock::now();
  Floor f;
  f.file = std::fopen(a.out, "w");
  if (f.file == nullptr) {
    std::fprintf(stderr, "peer_floor: cannot open %s\n", a.out);
    return 1;
  }
  // The title carries the file name in its 80-column field, blanks included.
  char title[96];
  std::snprintf(title, sizeof title, "%%%%Title: %-80s", "plot.ps");
  f.text(Header[0]);
  f.text(title);
  for (std::size_t i = 1; i < std::size(Header); ++i) f.text(Header[i]);
  if (a.connected) {
    float x0 = 0, y0 = 0;
    peers::walk(a.n, [&](float x, float y) { x0 = x, y0 = y; },
                [&](float x, float y) {
                  f.line(x0, y0, x, y);
                  x0 = x;
                  y0 = y;
                });
  } else {
    peers::strokes(a.n, [&](float x1, float y1, float x2, float y2) { f.line(x1, y1, x2, y2); });
  }
  f.text("stroke showpage grestore");
  char box[64];
  std::snprintf(box, sizeof box, "%%%%BoundingBox: %8.1f%8.1f%8.1f%8.1f", f.xmin, f.ymin, f.xmax, f.ymax);
  f.text(box);
  f.text("");
  f.text("%%Trailer");
  f.text("%%Pages:    1");
  f.flush();
  if (std::fclose(f.file) != 0) return 1;
  peers::report(t0);
  return 0;
}
