// The program the browser tests drive (browser_test.js): it opens the plot
// window, draws, and reads the pointer, printing what libPlt gives it, one
// record a line:
//   web_probe cursor N    a frame of the page, then N pointer reads
//                         ("cursor X Y KEY", KEY the character's code)
//   web_probe segments N  N short lines, flushed, then one pointer read
//                         ("drawn N", then the cursor line)
//   web_probe walk N      a pointer read, then a random walk of N steps, many
//                         to a pixel, flushed ("drawn N"), then a pointer read
//   web_probe size        the drawing area after the first open, a pointer
//                         read, then after a second open ("area W H SCALE")
//   web_probe pages       two windows open at once through the window layer,
//                         the first with a red square, the second with a
//                         blue one ("pages URL1 URL2"), then a pointer read
//                         in each, each in a thread of its own ("window K X
//                         Y STATE")
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "libPlt.h"
#include "plt_records.h"
#include "window/gwx_window.h"
#include "window/web.h"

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

// Two windows of 300 x 200 at once, each with a filled square of its own
// colour at (100, 50) to (200, 150); each then waits for a press in itself.
void two_pages() {
  int w, h, depth;
  GwxWindow* win[2] = {GWXOPEN(w, h, depth), GWXOPEN(w, h, depth)};
  const int rgb[2][3] = {{255, 0, 0}, {0, 0, 255}};
  for (int k = 0; k < 2; ++k) {
    GWXWINOPEN(win[k], 0, 0, 300, 200);
    int handle = -1;
    GWXALLOCRGBCOLOR(win[k], rgb[k][0], rgb[k][1], rgb[k][2], handle);
    GWXSETCOLOR(win[k], handle);
    const int xs[] = {100, 200, 200, 100}, ys[] = {50, 50, 150, 150};
    GWXPOLY(win[k], xs, ys, 4);
    GWXFLUSH(win[k]);
  }
  say("pages " + gwxWebPageAddress(win[0]) + " " + gwxWebPageAddress(win[1]));
  std::mutex saying;
  auto read = [&](int k) {
    int x = 0, y = 0, state = 0;
    GWXCURS(win[k], x, y, state);
    std::lock_guard<std::mutex> hold(saying);
    say("window " + std::to_string(k + 1) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
        std::to_string(state));
  };
  std::thread first(read, 0), second(read, 1);
  first.join();
  second.join();
  GWXCLOSE(win[0]);
  GWXCLOSE(win[1]);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "cursor";
  long n = argc > 2 ? std::atol(argv[2]) : 1;
  if (mode == "pages") {
    two_pages();
    return 0;
  }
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
  } else if (mode == "walk") {
    // Steps of at most 0.004 inch, a third of a pixel: the screen's
    // thinning keeps a few points of each column's run.
    read_cursor();
    unsigned long long s = 7;
    float x = 5.5f, y = 4.25f;
    PLOTABS(x, y, 3);
    for (long i = 0; i < n; ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      const float dx = (static_cast<float>(s >> 40) / 16777216.0f - 0.5f) * 0.008f;
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      const float dy = (static_cast<float>(s >> 40) / 16777216.0f - 0.5f) * 0.008f;
      x = std::clamp(x + dx, 0.5f, 10.5f);
      y = std::clamp(y + dy, 0.5f, 8.0f);
      PLOTABS(x, y, 2);
    }
    PLFLUSH();
    say("drawn " + std::to_string(n));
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
