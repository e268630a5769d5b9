// The graph of examples/quick_graph.cpp drawn with PLplot's environment
// call, for the picture beside libPlt's in docs/gallery.md: plenv (box,
// ticks, labels and a window fitted to the ranges), pllab (the titles),
// plline and plpoin (each series and its markers), the same data computed
// in the same single precision, by the pngcairo driver at 1100 x 850
// pixels, black on white, as libPlt's PNG page of 100 dots per inch.
//   peer_plplot_graph out.png
#include <plplot.h>

#include <cmath>

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "plplot_graph.png";
  constexpr int n = 7;
  constexpr float tau = 3.0f;  // ms
  PLFLT t[n], up[n], down[n];
  for (int i = 0; i < n; ++i) {
    const float ti = 2.0f * static_cast<float>(i);
    const float d = 10.0f * std::exp(-ti / tau);
    t[i] = ti;
    down[i] = d;
    up[i] = 10.0f - d;
  }
  plsdev("pngcairo");
  plsfnam(out);
  plspage(0.0, 0.0, 1100, 850, 0, 0);
  plscolbg(255, 255, 255);
  plscol0(1, 0, 0, 0);
  plinit();
  plenv(0.0, 12.0, 0.0, 10.0, 0, 0);
  pllab("Time (ms)", "Voltage (V)", "A capacitor charging and discharging");
  plline(n, t, up);
  plpoin(n, t, up, 7);  // triangles
  plline(n, t, down);
  plpoin(n, t, down, 6);  // squares
  plend();
  return 0;
}
