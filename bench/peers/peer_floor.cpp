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

#include "../ps_floor.h"
#include "../ps_prolog.h"
#include "workload.h"

namespace {

using floor_ps::Floor;

const char* const Header[] = {
    "%!PS-Adobe-2.0",
    "%%Creator: Kestrel",
    "%%Pages: (atend)",
    "%%BoundingBox: (atend)",
    "%%Orientation: Landscape",
    "%%EndComments",
    "",
    "%%Page:    1     1",
};

// After the page prolog: the landscape turn, then the pen and pattern the
// library sends with the first visible line.
const char* const PageStart[] = {
    "% Rotate and translate for Landscape format",
    " 612    0 translate   90 rotate",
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
  for (const char* l : ps_reference::PageProlog) f.text(l);
  for (const char* l : PageStart) f.text(l);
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
