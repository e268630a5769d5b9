// Several plots at once: eight plots, each drawing W1 (a connected random
// walk, bench/peers/workload.h) of 200,000 segments onto its own
// PostScript file (plotN.ps), drawn by eight threads at once against the
// same eight drawn one after another by one thread.  Each reports
// segments per second; their ratio is what the threads gain.  A machine
// with fewer than eight cores gains at most its cores.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "libPlt.h"
#include "peers/workload.h"

namespace {

constexpr std::size_t Plots = 8;
constexpr long Segments = 200000;

void enter_scratch() {
  static bool done = false;
  if (done) return;
  const auto dir = std::filesystem::temp_directory_path() / "plt_bench_plots";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  PLINITIALIZE();
  done = true;
}

// The eight plots, made once: what is timed is their drawing, PLOPEN to
// PLCLOSE, not the making of their records.
const std::vector<int>& plots() {
  static std::vector<int> ids;
  while (ids.size() < Plots) ids.push_back(PLNEWPLOT());
  return ids;
}

// One plot drawn whole, in the calling thread.
void draw_plot(int id) {
  PLSELECT(id);
  PLOPEN(0.0f, 0, 2);
  peers::walk(Segments, [](float x, float y) { PLOTABS(x, y, 3); }, [](float x, float y) { PLOTABS(x, y, 2); });
  PLCLOSE();
  PLSELECT(1);
}

void BM_PlotsOneAfterAnother(benchmark::State& state) {
  enter_scratch();
  for (auto _ : state)
    for (int id : plots()) draw_plot(id);
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(Plots) * static_cast<double>(Segments), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlotsInThreads(benchmark::State& state) {
  enter_scratch();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int id : plots()) threads.emplace_back(draw_plot, id);
    for (std::thread& t : threads) t.join();
  }
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(Plots) * static_cast<double>(Segments), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

}  // namespace

BENCHMARK(BM_PlotsOneAfterAnother)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotsInThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
