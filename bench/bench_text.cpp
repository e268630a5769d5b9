// Speed of stroke text: 100,000 texts of 12 characters a plot, each a
// PLCHARABS call, drawn
//   - as plain ASCII, on no device (the store records every stroke) and on
//     PostScript (the whole road into a file),
//   - with an escape character set (none of its escapes in the text, then
//     levels, Greek by key and a character by number),
//   - as UTF-8 with letters and signs beyond ASCII.
// Each reports texts per second and the heap allocations a text call made
// (operator new is counted in this program; the store's own growth is
// spread over all its texts).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "plt_internal.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

// Every allocation of the program is counted; the memory comes from
// malloc.  Kept out of line, so that the compiler never sees a free of
// what a new expression made.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int Texts = 100000;

void enter_scratch() {
  static bool done = false;
  if (done) return;
  const auto dir = std::filesystem::temp_directory_path() / "plt_bench_text";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  PLINITIALIZE();
  done = true;
}

// Texts rows of `text` down and across the page, on device idev; the
// allocations of the calls alone go into `made`.
void draw_texts(const std::string& text, int idev, long long& made) {
  PLOPEN(0.0f, 0, idev);
  const int nchar = -1;
  const long long before = allocations.load(std::memory_order_relaxed);
  for (int i = 0; i < Texts; ++i) {
    const float x = 0.5f + 0.001f * static_cast<float>(i % 1000);
    const float y = 0.5f + 0.07f * static_cast<float>(i % 100);
    PLCHARABS(x, y, 0.1f, text, 0.0f, nchar);
  }
  made += allocations.load(std::memory_order_relaxed) - before;
  PLCLOSE();
}

void run(benchmark::State& state, const char* escape, const std::string& text, int idev) {
  enter_scratch();
  PLESCAPE(escape);
  long long made = 0;
  for (auto _ : state) draw_texts(text, idev, made);
  PLESCAPE(" ");
  const double calls = static_cast<double>(Texts) * static_cast<double>(state.iterations());
  state.counters["texts/s"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
  state.counters["allocs/text"] = static_cast<double>(made) / calls;
}

// 12 characters each; the escaped ones are 12 characters as drawn too.
void BM_AsciiNoDevice(benchmark::State& state) { run(state, " ", "Hello, World", 0); }
void BM_AsciiPostScript(benchmark::State& state) { run(state, " ", "Hello, World", 2); }
void BM_AsciiEscapeSetNoDevice(benchmark::State& state) { run(state, "\\", "Hello, World", 0); }
void BM_EscapesNoDevice(benchmark::State& state) { run(state, "\\", "x\\u2\\d+\\ga=\\(0x3B2)-50 km", 0); }
void BM_Utf8NoDevice(benchmark::State& state) { run(state, " ", "20 \xC2\xB0" "C \xC2\xB1 1 \xC2\xB5m", 0); }

BENCHMARK(BM_AsciiNoDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiPostScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiEscapeSetNoDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EscapesNoDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8NoDevice)->Unit(benchmark::kMillisecond);

}  // namespace
