// The program the browser tests drive (browser_test.js): it opens the plot
// window, draws, and reads the pointer, printing what libPlt gives it, one
// record a line:
//   web_probe cursor N    a frame of the page, then N pointer reads
//                         ("cursor X Y KEY", KEY the character's code)
//   web_probe segments N  N short lines, flushed, then one pointer read
//                         ("drawn N", then the cursor line)
//   web_probe size        the drawing area after the first open, a pointer
//                         read, then after a second open ("area W H SCALE")
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "libPlt.h"
#include "plt_records.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void frame() {
  PLOTABS(0.0f, 0.0f, 3);
  PLOTABS(11.0f, 0.0f, 2);
  PLOTABS(11.0f, 8.5f, 2);
  PLOTABS(0.0f, 8.5f, 2);
  PLOTABS(0.0f, 0.0f, 2);
  float x[4] = {4.0f, 7.0f, 7.0f, 4.0f}, y[4] = {3.0f, 3.0f, 5.5f, 5.5f};
  NEWCOLOR(3);
  POLYLINEABS(x, y, 4, 1);
  NEWCOLOR(1);
}

void read_cursor() {
  float x = 0.0f, y = 0.0f;
  char key = 0;
  GETCURSORXY(x, y, key);
  char line[96];
  std::snprintf(line, sizeof line, "cursor %.6f %.6f %d", static_cast<double>(x), static_cast<double>(y),
                static_cast<unsigned char>(key));
  say(line);
}

void area() {
  char line[96];
  std::snprintf(line, sizeof line, "area %d %d %.6f", PL_XWINI.nxwin, PL_XWINI.nywin,
                static_cast<double>(PL_XWINR.pixscale));
  say(line);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "cursor";
  long n = argc > 2 ? std::atol(argv[2]) : 1;
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 1);
  if (mode == "cursor") {
    frame();
    PLFLUSH();
    area();
    for (long i = 0; i < n; ++i) read_cursor();
  } else if (mode == "segments") {
    auto start = std::chrono::steady_clock::now();
    // Short lines across the page, each its own segment on the wire.
    for (long i = 0; i < n; ++i) {
      float t = static_cast<float>(i % 100000) * 0.0001f;
      float x = 0.5f + 10.0f * t, y = 4.25f + 3.5f * std::sin(37.0f * t + static_cast<float>(i / 100000));
      PLOTABS(x, y, 3);
      PLOTABS(x + 0.05f, y + 0.05f, 2);
    }
    PLFLUSH();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char line[96];
    std::snprintf(line, sizeof line, "drawn %ld in %.3f s", n, seconds);
    say(line);
    read_cursor();
  } else if (mode == "size") {
    area();
    read_cursor();
    PLOPEN(0.0f, 0, 1);
    area();
    frame();
    PLFLUSH();
    read_cursor();
  }
  PLCLOSE();
  return 0;
}
