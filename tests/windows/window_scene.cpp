// One scene drawn through the screen driver and the window layer of the
// platform, then the window's pixels written as window.ppm (P6) in the
// current directory.  tools/compare_windows.sh draws it through window/x11.cpp on
// Linux and through window/win32.cpp under Wine and compares the two pictures.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "window/gwx_window.h"
#include "plt_internal.h"
#include "plt_records.h"
#include "test_platform.h"

namespace {

// Colour-table indices of the scene.
enum { White = 1, Black = 2, Red = 3, Green = 4, Blue = 5 };

void line(float x1, float y1, float x2, float y2) { GW_LINE(x1, y1, x2, y2); }

void box(float x0, float y0, float x1, float y1) {
  const float x[4] = {x0, x1, x1, x0}, y[4] = {y0, y0, y1, y1};
  GW_POLYLINE(x, y, 4, 1);
}

}  // namespace

// With --pause, the scene says "flushed" as soon as the flush has returned
// and waits for a line on its input, so that another program can read the
// X display as it is right after the flush (tools/compare_windows_demos.py).
int main(int argc, char** argv) {
  const bool pause = argc > 1 && std::string(argv[1]) == "--pause";
  setenv("KESTREL_BACKGROUND", "white", 1);
  PL_XWINI.nxwin = 1;
  PL_XWINI.nywin = 1;
  PL_XWINL.lwinopen = false;
  GW_REVFLAG();
  const int colours[] = {0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int k = 1; k <= 5; ++k) {
    PL_COLORI.irgb[k] = colours[k - 1];
    PL_XWINI.icolpix[k] = -1;
  }
  PL_COLORI.ncolors = 5;
  // The page of a fraction, but a drawing area of its own whatever the
  // screen: with no fraction the driver opens the stored size (limited to
  // the screen), 694 x 537 at 63.058823 pixels an inch, so the scene's
  // pixels, its dotted line's phase among them, are the same on every
  // screen the comparison runs on.
  GW_SETUP(0.7f);
  PL_XWINR.scrnfrac = 0.0f;
  PL_XWINI.nxwin = 694;
  PL_XWINI.nywin = 537;
  GW_INIT();
  GW_COLOR(Black);
  // Horizontal and vertical lines of every pen.
  for (int pen = 1; pen <= 5; ++pen) {
    GW_PEN(pen);
    const float y = 8.0f - 0.25f * static_cast<float>(pen);
    line(0.5f, y, 5.0f, y);
    const float x = 5.5f + 0.25f * static_cast<float>(pen);
    line(x, 5.5f, x, 8.0f);
  }
  // A dotted line, a line in the background colour across a box, a diagonal.
  GW_PEN(1);
  GW_LINEPATTERN(0x00FF);
  line(0.5f, 6.25f, 5.0f, 6.25f);
  GW_LINEPATTERN(-1);
  box(0.5f, 5.0f, 5.0f, 5.75f);
  GW_LINEPATTERN(0);
  line(0.25f, 5.375f, 5.25f, 5.375f);
  GW_LINEPATTERN(-1);
  line(7.5f, 5.5f, 10.5f, 8.0f);
  // Filled boxes in three colours.
  GW_COLOR(Red);
  box(0.5f, 0.5f, 3.0f, 4.5f);
  GW_COLOR(Green);
  box(3.5f, 0.5f, 6.0f, 4.5f);
  GW_COLOR(Blue);
  box(6.5f, 0.5f, 7.5f, 4.5f);
  // A five-pointed star drawn in one stroke: even-odd leaves its centre empty.
  GW_COLOR(Black);
  const float sx[5] = {9.25f, 10.31f, 8.0f, 10.5f, 8.19f}, sy[5] = {4.5f, 0.75f, 3.25f, 3.25f, 0.75f};
  GW_POLYLINE(sx, sy, 5, 1);
  GW_FLUSH();
  if (pause) {
    std::puts("flushed");
    std::fflush(stdout);
    char line[8];
    if (!std::fgets(line, sizeof line, stdin)) return 4;
  }
  gwxSync(screen_window());
  gwxSettle(screen_window(), 2000);

  const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
  std::vector<unsigned long> px = gwxReadPixels(screen_window(), true, 0, 0, w, h);
  if (px.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) return 2;
  std::FILE* f = std::fopen("window.ppm", "wb");
  if (!f) return 3;
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (unsigned long v : px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
  GW_CLOSE();
  return 0;
}
