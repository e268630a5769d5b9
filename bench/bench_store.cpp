// Cost of the primitive store: 10,000,000 primitives of a random walk,
// recorded on no device and replayed to PostScript, against the same walk
// drawn directly on PostScript.  Peak resident memory is reported with each
// (getrusage, the whole process so far).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sys/resource.h>

#include "page_walk.h"
#include "plt_internal.h"

namespace {

constexpr int Steps = 10000000;

template <typename Step>
void walk(Step step) { page_walk(Steps, step); }

void draw_walk() { walk([](float x, float y, int f) { PLOTABS(x, y, f); }); }

void enter_bench_dir() {
  static bool done = false;
  if (done) return;
  std::filesystem::path dir = std::filesystem::current_path() / "bench_store_files";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);  // the first PLOPEN; every measured one is a later one
  done = true;
}

// A plot whose PostScript goes to a file the benchmark opened on `unit`.
// The plot before it selects no file, so that PLOPEN sets the unit up anew.
void open_plot_on(int unit, const char* file, int idev) {
  PLOPEN(0.0f, 0, 0);
  UNIT_OPEN_TEXT(unit, file);
  PLOPEN(0.0f, unit, idev);
}

void report(benchmark::State& state) {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  state.counters["primitives"] = Steps;
}

// The walk drawn on PostScript as it is recorded: the reference.
void BM_DirectPostScript(benchmark::State& state) {
  enter_bench_dir();
  for (auto _ : state) {
    state.PauseTiming();
    open_plot_on(21, "direct.ps", 2);
    state.ResumeTiming();
    draw_walk();
    PLCLOSE();
    UNIT_CLOSE(21, true);
  }
  report(state);
  std::filesystem::remove("direct.ps");  // 140 MB
}

// The store alone: the walk's primitives put straight into it, log file
// included.  Its share of the direct drawing is the recording cost.
void BM_RecordOnly(benchmark::State& state) {
  enter_bench_dir();
  for (auto _ : state) {
    PLOPEN(0.0f, 0, 0);
    walk([](float x, float y, int f) { PUTPRIM(2, f, x, y); });
    state.PauseTiming();
    PLCLOSE();
    state.ResumeTiming();
  }
  report(state);
}

// Making the walk alone, to be taken off the two figures above.
void BM_WalkOnly(benchmark::State& state) {
  enter_bench_dir();
  for (auto _ : state) {
    float sum = 0.0f;
    walk([&sum](float x, float y, int f) { sum += x + y + static_cast<float>(f); });
    benchmark::DoNotOptimize(sum);
  }
  report(state);
}

// The walk drawn on no device: recording plus the core's road without output.
void BM_DrawOnNoDevice(benchmark::State& state) {
  enter_bench_dir();
  for (auto _ : state) {
    PLOPEN(0.0f, 0, 0);
    draw_walk();
    state.PauseTiming();
    PLCLOSE();
    state.ResumeTiming();
  }
  report(state);
}

// A walk recorded on no device, then replayed to PostScript: the log file
// is flushed, read back block by block and drawn.  Only REPLOT is timed.
void BM_ReplayPostScript(benchmark::State& state) {
  enter_bench_dir();
  for (auto _ : state) {
    state.PauseTiming();
    open_plot_on(22, "replay.ps", 0);
    draw_walk();
    state.ResumeTiming();
    REPLOT(2);
    state.PauseTiming();
    PLCLOSE();
    UNIT_CLOSE(22, true);
    state.ResumeTiming();
  }
  report(state);
  std::filesystem::remove("replay.ps");
}

}  // namespace

BENCHMARK(BM_DirectPostScript)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DrawOnNoDevice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplayPostScript)->Unit(benchmark::kMillisecond)->Iterations(3);
