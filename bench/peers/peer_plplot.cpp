// The two workloads through PLplot: a viewport filling the page, world
// coordinates in inches (0..11 by 0..8.5).  The walk goes in polylines of
// 1000 points (plline, PLplot's fastest call for connected lines), the
// disjoint segments one pljoin each.
//   peer_plplot ps   w1|w2 N out.ps   the ps driver (black and white); likewise
//   peer_plplot pdf | pdfcairo | svg  w1|w2 N out   the pdf (libharu), pdfcairo
//                                     and svg drivers, into a file of that kind
//   peer_plplot pngcairo w1|w2 N out.png  the pngcairo driver, 1100 x 850 pixels,
//                                     black on white
//   peer_plplot xwin w1|w2 N - W H    the xwin driver, a W x H window,
//                                     plinit (window opened) .. plend timed
//   peer_plplot xcairo w1|w2 N - W H  likewise the xcairo driver: cairo's
//                                     antialiased drawing into an X window
#include <plplot.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "workload.h"

namespace {

constexpr int Chunk = 1000;

void draw(const peers::Args& a) {
  if (a.connected) {
    std::vector<PLFLT> x, y;
    x.reserve(Chunk + 1);
    y.reserve(Chunk + 1);
    auto put = [&](float px, float py) {
      x.push_back(px);
      y.push_back(py);
      if (static_cast<int>(x.size()) <= Chunk) return;
      plline(static_cast<PLINT>(x.size()), x.data(), y.data());
      // The next polyline starts where this one ended.
      x.erase(x.begin(), x.end() - 1);
      y.erase(y.begin(), y.end() - 1);
    };
    peers::walk(a.n, put, put);
    if (x.size() > 1) plline(static_cast<PLINT>(x.size()), x.data(), y.data());
  } else {
    peers::strokes(a.n, [](float x1, float y1, float x2, float y2) { pljoin(x1, y1, x2, y2); });
  }
}

void page() {
  pladv(0);
  plvpor(0.0, 1.0, 0.0, 1.0);
  plwind(0.0, peers::PageW, 0.0, peers::PageH);
  plcol0(15);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  const peers::Args a = peers::parse(argc - 1, argv + 1, "ps|pdf|pdfcairo|svg|pngcairo|xwin|xcairo w1|w2 N out [W H]");
  if (std::strcmp(mode, "ps") == 0 || std::strcmp(mode, "pdf") == 0 || std::strcmp(mode, "pdfcairo") == 0 ||
      std::strcmp(mode, "svg") == 0) {
    const auto t0 = peers::Clock::now();
    plsdev(mode);
    plsfnam(a.out);
    plinit();
    page();
    plcol0(1);
    draw(a);
    plend();
    peers::report(t0);
  } else if (std::strcmp(mode, "pngcairo") == 0) {
    const auto t0 = peers::Clock::now();
    plsdev("pngcairo");
    plsfnam(a.out);
    plspage(0.0, 0.0, 1100, 850, 0, 0);
    plscolbg(255, 255, 255);  // black on white, as libPlt draws
    plscol0(1, 0, 0, 0);
    plinit();
    page();
    plcol0(1);
    draw(a);
    plend();
    peers::report(t0);
  } else if (std::strcmp(mode, "xwin") == 0 || std::strcmp(mode, "xcairo") == 0) {
    const int w = argc > 5 ? std::atoi(argv[5]) : 894, h = argc > 6 ? std::atoi(argv[6]) : 691;
    const auto t0 = peers::Clock::now();
    plsdev(mode);
    plspage(0.0, 0.0, w, h, 0, 0);
    plspause(0);
    plinit();
    page();
    draw(a);
    plflush();
    // PEERS_HOLD=seconds keeps the window up before it closes, for a screenshot.
    if (const char* s = std::getenv("PEERS_HOLD")) sleep(static_cast<unsigned>(std::atoi(s)));
    plend();
    peers::report(t0);
  } else {
    std::fprintf(stderr, "peer_plplot: unknown mode %s\n", mode);
    return 2;
  }
  return 0;
}
