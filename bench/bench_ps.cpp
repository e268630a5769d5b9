// Speed of the PostScript output: a million connected and a million
// disjoint segments
//   - through the whole road (PLOTABS on device 2: store, log file, clip, PS_LINE),
//   - through the PostScript writer alone (PS_LINE called directly),
//   - and, as the floor, the same records made by a minimal hand-written
//     integer formatter into a buffer and written with fwrite.
// Each reports segments per second; compare Road/Floor and Writer/Floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "plt_internal.h"
#include "ps_floor.h"

namespace {

constexpr int Segments = 1000000;

struct Points {
  std::vector<float> x, y;
};

// Enters a private scratch directory once, so the files stay apart.
void enter_scratch() {
  static bool done = false;
  if (done) return;
  const auto dir = std::filesystem::temp_directory_path() / "plt_bench_ps";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  PLINITIALIZE();
  done = true;
}

// A wave across the page: Segments + 1 points, every segment joins the next.
const Points& wave() {
  static Points p;
  if (p.x.empty()) {
    for (int i = 0; i <= Segments; ++i) {
      p.x.push_back(0.5f + 10.0f * static_cast<float>(i % 20000) / 20000.0f);
      p.y.push_back(4.25f + 3.5f * std::sin(static_cast<float>(i) * 0.013f));
    }
  }
  return p;
}

// Disjoint segments: 2 * Segments points, segment i from point 2i to 2i+1,
// never starting where the previous one ended.
const Points& strokes() {
  static Points p;
  if (p.x.empty()) {
    for (int i = 0; i < Segments; ++i) {
      const float x = 0.5f + 10.0f * static_cast<float>(i % 997) / 997.0f;
      const float y = 0.5f + 7.5f * static_cast<float>(i % 991) / 991.0f;
      p.x.push_back(x);
      p.y.push_back(y);
      p.x.push_back(x + 0.05f);
      p.y.push_back(y + 0.03f);
    }
  }
  return p;
}

void report(benchmark::State& state) {
  state.counters["segments/s"] =
      benchmark::Counter(static_cast<double>(Segments) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// ---- Whole road ---------------------------------------------------------------

void BM_RoadConnected(benchmark::State& state) {
  enter_scratch();
  const Points& p = wave();
  for (auto _ : state) {
    PLOPEN(0.0f, 0, 2);
    PLOTABS(p.x[0], p.y[0], 3);
    for (int i = 1; i <= Segments; ++i) PLOTABS(p.x[i], p.y[i], 2);
    PLCLOSE();
  }
  report(state);
}

void BM_RoadDisjoint(benchmark::State& state) {
  enter_scratch();
  const Points& p = strokes();
  for (auto _ : state) {
    PLOPEN(0.0f, 0, 2);
    for (int i = 0; i < 2 * Segments; i += 2) {
      PLOTABS(p.x[i], p.y[i], 3);
      PLOTABS(p.x[i + 1], p.y[i + 1], 2);
    }
    PLCLOSE();
  }
  report(state);
}

// ---- PostScript writer alone ------------------------------------------------------

void writer_open() {
  PL_PLOTI.landscape = 1;
  PL_PLOTR.ypage = 8.5f;
  PL_PSI.ipsunit = -1;
  PL_PSL.lpsdev = true;
  PL_PSL.lpscolor = false;
  PS_SETUP(0);
  PS_INIT();
}

void writer_close() {
  PS_ENDPAGE();
  PS_CLOSE();
}

void BM_WriterConnected(benchmark::State& state) {
  enter_scratch();
  const Points& p = wave();
  for (auto _ : state) {
    writer_open();
    for (int i = 1; i <= Segments; ++i) PS_LINE(p.x[i - 1], p.y[i - 1], p.x[i], p.y[i]);
    writer_close();
  }
  report(state);
}

void BM_WriterDisjoint(benchmark::State& state) {
  enter_scratch();
  const Points& p = strokes();
  for (auto _ : state) {
    writer_open();
    for (int i = 0; i < 2 * Segments; i += 2) PS_LINE(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1]);
    writer_close();
  }
  report(state);
}

// ---- Floor: the same records by hand --------------------------------------------

using floor_ps::Floor;

template <class Draw>
void run_floor(benchmark::State& state, Draw draw) {
  enter_scratch();
  for (auto _ : state) {
    Floor f{std::fopen("floor.ps", "w")};
    f.text("%!PS-Adobe-2.0");
    draw(f);
    f.text("stroke showpage grestore");
    f.flush();
    std::fclose(f.file);
  }
  report(state);
}

void BM_FloorConnected(benchmark::State& state) {
  const Points& p = wave();
  run_floor(state, [&](Floor& f) {
    for (int i = 1; i <= Segments; ++i) f.line(p.x[i - 1], p.y[i - 1], p.x[i], p.y[i]);
  });
}

void BM_FloorDisjoint(benchmark::State& state) {
  const Points& p = strokes();
  run_floor(state, [&](Floor& f) {
    for (int i = 0; i < 2 * Segments; i += 2) f.line(p.x[i], p.y[i], p.x[i + 1], p.y[i + 1]);
  });
}

}  // namespace

BENCHMARK(BM_FloorConnected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriterConnected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoadConnected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorDisjoint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriterDisjoint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoadDisjoint)->Unit(benchmark::kMillisecond)->UseRealTime();
