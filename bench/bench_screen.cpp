// Screen speed under an X server (Xvfb): lines into the off-screen surface
// and flushed, frames of 64 filled polygons, and the time from PLOPEN to a
// ready window.  Needs DISPLAY.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "window/gwx_window.h"
#include "libPlt.h"
#include "plt_internal.h"
#include "plt_records.h"

namespace {

void open_plot() {
  static bool initialised = false;
  if (!initialised) {
    setenv("KESTREL_BACKGROUND", "white", 1);
    PLINITIALIZE();
    initialised = true;
  }
  PLOPEN(0.7f, 0, 1);
}

// 1,000,000 segments through the screen driver into the surface, then a
// flush that waits until the server has drawn them and copied the surface.
void BM_MillionSegments(benchmark::State& state) {
  open_plot();
  const int n = 1000000;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      float x = static_cast<float>(i % 1000) * 0.01f;
      float y = static_cast<float>((i / 1000) % 800) * 0.01f;
      GW_LINE(x, y, x + 0.3f, y + 0.2f);
    }
    GW_FLUSH();
  }
  state.SetItemsProcessed(state.iterations() * n);
  PLCLOSE();
}
BENCHMARK(BM_MillionSegments)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller's side only: segments handed to the window layer, without the
// server's drawing (the batch is sent, not waited for).
void BM_SegmentsIntoSurface(benchmark::State& state) {
  open_plot();
  const int n = 100000;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      float x = static_cast<float>(i % 1000) * 0.01f;
      GW_LINE(x, 1.0f, x + 0.3f, 1.2f);
    }
  }
  gwxSync(screen_window());
  state.SetItemsProcessed(state.iterations() * n);
  PLCLOSE();
}
BENCHMARK(BM_SegmentsIntoSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

// One animation frame: PLOPEN (which erases), 64 filled rectangles in
// changing colours, PLFLUSH.  Items are frames.
void BM_PolygonFrame(benchmark::State& state) {
  open_plot();
  int frame = 0;
  for (auto _ : state) {
    PLOPEN(0.7f, 0, 1);
    for (int k = 0; k < 64; ++k) {
      NEWCOLOR(3 + (k + frame) % 8);
      float x0 = 0.2f + static_cast<float>(k % 16) * 0.65f;
      float y0 = 0.5f + static_cast<float>(k / 16) * 1.9f + 0.3f * static_cast<float>((frame + k) % 5);
      float xs[4] = {x0, x0 + 0.5f, x0 + 0.5f, x0}, ys[4] = {y0, y0, y0 + 1.2f, y0 + 1.2f};
      POLYLINE(xs, ys, 4, 1);
    }
    PLFLUSH();
    ++frame;
  }
  state.SetItemsProcessed(state.iterations());
  PLCLOSE();
}
BENCHMARK(BM_PolygonFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// PLOPEN with no window: the window thread starts and the call returns
// once the window is mapped and ready.  The close is not timed.
void BM_OpenToReadyWindow(benchmark::State& state) {
  open_plot();
  PLCLOSE();
  for (auto _ : state) {
    PLOPEN(0.7f, 0, 1);
    state.PauseTiming();
    PLCLOSE();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToReadyWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
