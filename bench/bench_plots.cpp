// Several plots at once: eight plots, each drawing W1 (a connected random
// walk, bench/peers/workload.h) of 200,000 segments onto its own
// PostScript file (plotN.ps), drawn by eight threads at once against the
// same eight drawn one after another by one thread.  Each reports
// segments per second; their ratio is what the threads gain.  A machine
// with fewer than eight cores gains at most its cores.  The files are
// written to a memory file system where there is one and removed before
// each round, so that a round writes eight fresh files: a PLOPEN after
// PLCLOSE would otherwise add its pages to the last round's files, and the
// rounds would time the copying of ever longer files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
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
  const std::filesystem::path memory = "/dev/shm";
  const auto dir = (std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path()) / "plt_bench_plots";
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

// The last round's files, removed untimed.
void remove_files(benchmark::State& state) {
  state.PauseTiming();
  for (const auto& entry : std::filesystem::directory_iterator(".")) std::filesystem::remove(entry.path());
  state.ResumeTiming();
}

// One plot drawn whole, in the calling thread; with a PNG copy, the
// copy is saved from the plot's record before PLCLOSE, as a program that
// keeps an image of each plot does.
void draw_plot(int id, bool png_copy) {
  PLSELECT(id);
  PLOPEN(0.0f, 0, 2);
  peers::walk(Segments, [](float x, float y) { PLOTABS(x, y, 3); }, [](float x, float y) { PLOTABS(x, y, 2); });
  if (png_copy) PLSAVE("plot" + std::to_string(id) + ".png");
  PLCLOSE();
  PLSELECT(1);
}

// Argument 0: PostScript only, where writing the file is a large share of
// the time and the kernel's page cache is shared by the threads.
// Argument 1: PostScript and a PNG copy, where the time is the plot's own.
void BM_PlotsOneAfterAnother(benchmark::State& state) {
  enter_scratch();
  const bool png_copy = state.range(0) != 0;
  for (auto _ : state) {
    remove_files(state);
    for (int id : plots()) draw_plot(id, png_copy);
  }
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(Plots) * static_cast<double>(Segments), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PlotsInThreads(benchmark::State& state) {
  enter_scratch();
  const bool png_copy = state.range(0) != 0;
  for (auto _ : state) {
    remove_files(state);
    std::vector<std::thread> threads;
    for (int id : plots()) threads.emplace_back(draw_plot, id, png_copy);
    for (std::thread& t : threads) t.join();
  }
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(Plots) * static_cast<double>(Segments), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

}  // namespace

BENCHMARK(BM_PlotsOneAfterAnother)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlotsInThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
