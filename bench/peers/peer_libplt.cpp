// The two workloads through libPlt's public calls, whole road: PLOTABS
// records each primitive (spilling to the log file past 100,000), clips it
// and hands it to the device.
//   peer_libplt ps     w1|w2 N out.ps   PostScript (device 2), PLOPEN .. PLCLOSE timed
//   peer_libplt screen w1|w2 N -        the window (device 1) under the X server,
//                                       PLOPEN (window opened) .. PLCLOSE (closed) timed
//   peer_libplt web    w1|w2 N click|-  the window in a browser (KESTREL_WEB), the
//                                       drawing up to its PLFLUSH timed ("@peers
//                                       drawn S" then); with click a click in the
//                                       tab starts it and a second pointer read
//                                       waits until the tab has painted it; with
//                                       late the drawing starts at once and the
//                                       pointer read after it waits for a tab
//                                       that comes afterwards
//                                       (bench/web/bench_web_window.js)
//   peer_libplt direct w1|w2 N out.ps   PostScript on a unit this program opened;
//                                       drawing and PLCLOSE timed
//   peer_libplt replay w1|w2 N out.ps   recorded on no device, then REPLOT(2) onto
//                                       the same kind of unit; REPLOT and PLCLOSE timed
//   peer_libplt file   w1|w2 N out.EXT  on no device, into the file KESTREL_OUTPUT
//                                       names (its ending picks the format);
//                                       PLOPEN .. PLCLOSE timed
//   peer_libplt data   w1 N -           a data line of N points (PLDATA, a noisy
//                                       sine across the graph) into the window;
//                                       PLGRAPH .. the line flushed timed, the
//                                       points made before
// direct and replay write the same file, which bench/run compares.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "libPlt.h"
#include "plt_records.h"
#include "workload.h"

namespace {

void draw(const peers::Args& a) {
  if (a.connected) {
    peers::walk(a.n, [](float x, float y) { PLOTABS(x, y, 3); },
                [](float x, float y) { PLOTABS(x, y, 2); });
  } else {
    peers::strokes(a.n, [](float x1, float y1, float x2, float y2) {
      PLOTABS(x1, y1, 3);
      PLOTABS(x2, y2, 2);
    });
  }
}

// The PostScript goes to a file opened on a unit; the plot before selects
// no file, so that PLOPEN sets the unit up anew.
void open_on_unit(const char* file, int idev) {
  constexpr int Unit = 22;
  PLOPEN(0.0f, 0, 0);
  if (!UNIT_OPEN_TEXT(Unit, file)) {
    std::fprintf(stderr, "peer_libplt: cannot open %s\n", file);
    std::exit(1);
  }
  PLOPEN(0.0f, Unit, idev);
}

// PEERS_HOLD=seconds keeps the window up before it closes, for a screenshot.
void hold() {
  if (const char* s = std::getenv("PEERS_HOLD")) sleep(static_cast<unsigned>(std::atoi(s)));
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  const peers::Args a = peers::parse(argc - 1, argv + 1, "ps|screen|web|direct|replay|file w1|w2 N out.ps");
  PLINITIALIZE();
  if (std::strcmp(mode, "ps") == 0) {
    // lunps 0 writes plot.ps in the current directory: bench/run runs this
    // program in its own directory and renames the file to `out`.
    const auto t0 = peers::Clock::now();
    PLOPEN(0.0f, 0, 2);
    draw(a);
    PLCLOSE();
    peers::report(t0);
    if (std::rename("plot.ps", a.out) != 0) return 1;
  } else if (std::strcmp(mode, "file") == 0) {
    setenv("KESTREL_OUTPUT", a.out, 1);
    const auto t0 = peers::Clock::now();
    PLOPEN(0.0f, 0, 0);
    draw(a);
    PLCLOSE();
    peers::report(t0);
  } else if (std::strcmp(mode, "screen") == 0) {
    const auto t0 = peers::Clock::now();
    PLOPEN(0.9f, 0, 1);
    const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
    draw(a);
    PLFLUSH();
    hold();
    PLCLOSE();
    peers::report(t0);
    std::fprintf(stderr, "@peers window %d %d\n", w, h);
  } else if (std::strcmp(mode, "web") == 0) {
    // With `click` a tab is there: a click in it starts the drawing, and a
    // second pointer read (the page's close button) lets the tab paint it
    // all before PLCLOSE.  With `late` the drawing starts at once and the
    // window stays until a tab that comes afterwards presses its close
    // button.
    const bool watched = std::strcmp(a.out, "click") == 0, late = std::strcmp(a.out, "late") == 0;
    float x = 0.0f, y = 0.0f;
    char key = 0;
    PLOPEN(0.9f, 0, 1);
    if (watched) GETCURSORXY(x, y, key);
    const auto t0 = peers::Clock::now();
    draw(a);
    PLFLUSH();
    const double drawing = peers::seconds_since(t0);
    std::fprintf(stderr, "@peers drawn %.6f\n", drawing);
    if (watched || late) GETCURSORXY(x, y, key);
    PLCLOSE();
    // The peak includes what the server thread held while the tab painted.
    peers::report_seconds(drawing);
  } else if (std::strcmp(mode, "data") == 0) {
    PLOPEN(0.9f, 0, 1);
    std::vector<float> x(static_cast<std::size_t>(a.n)), y(x.size());
    unsigned long long s = 12345;
    for (std::size_t i = 0; i < x.size(); ++i) {
      s = s * 6364136223846793005ull + 1442695040888963407ull;
      x[i] = 100.0f * static_cast<float>(i) / static_cast<float>(x.size());
      y[i] = std::sin(x[i]) + 0.6f * (static_cast<float>(s >> 40) / 16777216.0f - 0.5f);
    }
    const auto t0 = peers::Clock::now();
    PLGRAPH(0.0f, 100.0f, -1.5f, 1.5f, 0, "x", "y", "dense data");
    PLDATA(x.data(), y.data(), static_cast<int>(a.n), -1);
    PLFLUSH();
    const double drawing = peers::seconds_since(t0);
    hold();
    PLCLOSE();
    peers::report_seconds(drawing);
  } else if (std::strcmp(mode, "direct") == 0) {
    open_on_unit(a.out, 2);
    const auto t0 = peers::Clock::now();
    draw(a);
    PLCLOSE();
    UNIT_CLOSE(22, true);
    peers::report(t0);
  } else if (std::strcmp(mode, "replay") == 0) {
    open_on_unit(a.out, 0);
    draw(a);
    const auto t0 = peers::Clock::now();
    REPLOT(2);
    PLCLOSE();
    UNIT_CLOSE(22, true);
    peers::report(t0);
  } else {
    std::fprintf(stderr, "peer_libplt: unknown mode %s\n", mode);
    return 2;
  }
  return 0;
}
