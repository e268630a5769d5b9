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
