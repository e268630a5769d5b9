// Several plots in one program: each plot owns its state and its files, so
// a plot drawn beside others (in other threads at once, or call by call in
// one thread) writes byte for byte what it writes drawn alone.
#include <gtest/gtest.h>

#ifdef __linux__
#include <malloc.h>  // mallinfo2: the heap in use
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <barrier>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const Endings[] = {".ps", ".pdf", ".svg", ".png"};

// An integer as every message writes it: right-aligned in 12 columns (I12).
std::string i12(int value) {
  const std::string digits = std::to_string(value);
  return std::string(12 - digits.size(), ' ') + digits;
}

// One step of a scene: lines, a fill, text and markers, each plot's a
// little different (pen, colour, place, marker), so that a file taken from
// the wrong plot, or a call that reached another plot, shows.
std::vector<std::function<void()>> scene_steps(int k) {
  std::vector<std::function<void()>> steps;
  steps.push_back([] { PLOPEN(0.0f, 0, 0); });
  steps.push_back([k] { NEWPEN(1 + k % 5); });
  for (int i = 0; i < 200; ++i) {
    steps.push_back([k, i] {
      const float x = 1.0f + 0.04f * static_cast<float>(i);
      const float y = 1.0f + 0.5f * static_cast<float>(k) + 0.3f * std::sin(0.1f * static_cast<float>(i));
      PLOTABS(x, y, i == 0 ? 3 : 2);
    });
  }
  steps.push_back([k] { NEWCOLOR(2 + k % 6); });
  steps.push_back([k] {
    const float x0 = 1.0f + 0.8f * static_cast<float>(k);
    const float bx[4] = {x0, x0 + 0.6f, x0 + 0.6f, x0}, by[4] = {6.0f, 6.0f, 6.8f, 6.8f};
    POLYLINEABS(bx, by, 4, 1);
  });
  steps.push_back([k] {
    const std::string text = "Plot " + std::to_string(k);
    PLCHARABS(1.0f, 7.6f, 0.3f, text, 0.0f, static_cast<int>(text.size()));
  });
  for (int m = 0; m < 5; ++m)
    steps.push_back([k, m] { PLSYMBABS(2.0f + static_cast<float>(m), 5.0f, 0.15f, (k + m) % 14, 0.0f, 0); });
  return steps;
}

void save_as(const std::string& name) {
  for (const char* ending : Endings) PLSAVE(name + ending);
}

// The scene of plot k drawn whole on the plot in hand, saved in every format.
void draw_and_save(int k) {
  for (const auto& step : scene_steps(k)) step();
  save_as("scene" + std::to_string(k));
}

// The files a drawing wrote, renamed with a prefix so that the same names
// can be written again; the endings the build writes.
std::vector<std::string> keep_as(const std::string& prefix, const std::string& name) {
  std::vector<std::string> kept;
  for (const char* ending : Endings) {
    if (!fs::exists(name + ending)) continue;
    fs::rename(name + ending, prefix + name + ending);
    kept.push_back(name + ending);
  }
  return kept;
}

void expect_same_files(const std::vector<std::string>& names, const std::string& prefix) {
  for (const std::string& name : names) {
    ASSERT_TRUE(fs::exists(name)) << name;
    EXPECT_EQ(read_bytes(name), read_bytes(prefix + name)) << name;
  }
}

}  // namespace

// Eight threads, each on its own plot, draw and save in every format at
// once while the main thread draws plot 1 onto plot.ps: every file is the
// one the same plot writes drawn alone, one after the other in one thread.
TEST(Plots, EightThreadsDrawTheirOwnPlotsAsEachAlone) {
  enter_scratch_dir("plots_eight_threads");
  PLINITIALIZE();
  constexpr int Threads = 8;
  std::vector<std::string> files;
  for (int k = 1; k <= Threads; ++k) {
    const int id = PLNEWPLOT();
    PLSELECT(id);
    draw_and_save(k);
    PLSELECT(1);
    PLFREEPLOT(id);
    for (const std::string& f : keep_as("alone_", "scene" + std::to_string(k))) files.push_back(f);
  }
  output_of([] {
    PLOPEN(0.0f, 0, 2);
    for (const auto& step : scene_steps(0)) step();
    PLCLOSE();
  });
  fs::rename("plot.ps", "alone_plot.ps");
  ASSERT_GE(files.size(), 3u * Threads);

  output_of([] {
    std::vector<std::thread> threads;
    for (int k = 1; k <= Threads; ++k) {
      threads.emplace_back([k] {
        const int id = PLNEWPLOT();
        PLSELECT(id);
        EXPECT_EQ(PLCURRENTPLOT(), id);
        draw_and_save(k);
        PLFREEPLOT(id);
        EXPECT_EQ(PLCURRENTPLOT(), 1);
      });
    }
    PLOPEN(0.0f, 0, 2);
    for (const auto& step : scene_steps(0)) step();
    PLCLOSE();
    for (std::thread& t : threads) t.join();
  });
  expect_same_files(files, "alone_");
  expect_same_files({"plot.ps"}, "alone_");
}

// Two PlPlot objects drawn call by call in turn, in one thread whose
// current plot stays plot 1 throughout: each writes what it writes alone.
TEST(Plots, TwoPlotsDrawnInTurnAsEachAlone) {
  enter_scratch_dir("plots_in_turn");
  PLINITIALIZE();
  std::vector<std::string> files;
  for (int k : {1, 2}) {
    PlPlot alone;
    alone(draw_and_save, k);
    for (const std::string& f : keep_as("alone_", "scene" + std::to_string(k))) files.push_back(f);
  }
  {
    PlPlot a, b;
    const auto steps_a = scene_steps(1), steps_b = scene_steps(2);
    ASSERT_EQ(steps_a.size(), steps_b.size());
    for (std::size_t i = 0; i < steps_a.size(); ++i) {
      a([&] { steps_a[i](); });
      b([&] { steps_b[i](); });
      ASSERT_EQ(PLCURRENTPLOT(), 1);
    }
    a(save_as, std::string("scene1"));
    b(save_as, std::string("scene2"));
  }
  expect_same_files(files, "alone_");
  // Plot 1 was never drawn on: its records are as the program found them.
  EXPECT_EQ(PL_PRIMI.nprim, 0);
  EXPECT_FALSE(PL_PSL.lpsopen);
}

// A later plot writes files of its own: plot N's default PostScript file is
// plotN.ps, and KESTREL_OUTPUT's "run.ps" is runN.ps for it.
TEST(Plots, LaterPlotsWriteFilesOfTheirOwn) {
  enter_scratch_dir("plots_own_files");
  setenv("KESTREL_OUTPUT", "run.ps", 1);
  PLINITIALIZE();
  int id = 0;
  const std::string out = output_of([&id] {
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 2.0f, 2);
    id = PLNEWPLOT();
    PLSELECT(id);
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(3.0f, 2.0f, 2);
    PLFREEPLOT(id);
    PLCLOSE();
  });
  unsetenv("KESTREL_OUTPUT");
  const std::string n = std::to_string(id);
  for (const std::string& name : {std::string("plot.ps"), "plot" + n + ".ps", std::string("run.ps"), "run" + n + ".ps"})
    EXPECT_TRUE(fs::exists(name)) << name << out;
  // Each file names itself and holds its own plot's segment (in tenths of a
  // point: 72 * 2 + 10 = 154 for x = 2, 72 * 3 + 10 = 226 for x = 3).
  EXPECT_NE(read_file("plot.ps").find("%%Title: plot.ps "), std::string::npos);
  EXPECT_NE(read_file("plot" + n + ".ps").find("%%Title: plot" + n + ".ps "), std::string::npos);
  EXPECT_NE(read_file("plot.ps").find(" 1540  1540 L"), std::string::npos);
  EXPECT_NE(read_file("plot" + n + ".ps").find(" 2260  1540 L"), std::string::npos);
  EXPECT_EQ(read_file("plot" + n + ".ps").find(" 1540  1540 L"), std::string::npos);
}

// A bad id is told once and changes nothing: the thread's current plot
// stays, and plot 1 is never freed.
TEST(Plots, BadIdsAreToldAndChangeNothing) {
  enter_scratch_dir("plots_bad_ids");
  PLINITIALIZE();
  const int freed = PLNEWPLOT();
  output_of([freed] { PLFREEPLOT(freed); });
  const int kept = PLNEWPLOT();
  PLSELECT(kept);
  struct Case {
    std::function<void()> call;
    std::string message;  // the id in I12, as every message writes an integer
  };
  const std::vector<Case> cases = {
      {[] { PLSELECT(0); }, " PLSELECT: no plot with id            0\n"},
      {[] { PLSELECT(-3); }, " PLSELECT: no plot with id           -3\n"},
      {[] { PLSELECT(123456); }, " PLSELECT: no plot with id       123456\n"},
      {[freed] { PLSELECT(freed); }, " PLSELECT: no plot with id " + i12(freed) + "\n"},
      {[] { PLFREEPLOT(1); }, " PLFREEPLOT: plot 1 cannot be freed\n"},
      {[] { PLFREEPLOT(0); }, " PLFREEPLOT: no plot with id            0\n"},
      {[freed] { PLFREEPLOT(freed); }, " PLFREEPLOT: no plot with id " + i12(freed) + "\n"},
      {[freed] { plt_draw_on(freed, PLCLOSE); }, " plt_draw_on: no plot with id " + i12(freed) + "\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(output_of(c.call), c.message);
    EXPECT_EQ(PLCURRENTPLOT(), kept);
  }
  PLFREEPLOT(kept);
  EXPECT_EQ(PLCURRENTPLOT(), 1);
}

// A plot another thread has selected is not freed under it.
TEST(Plots, PlotSelectedInAnotherThreadIsNotFreed) {
  enter_scratch_dir("plots_in_use");
  PLINITIALIZE();
  const int id = PLNEWPLOT();
  // A thread that ends gives its selection back.  (On Windows the run-time
  // ends a thread's own variables only a moment after the thread is joined:
  // there the thread selects plot 1 before it ends.)
#ifdef _WIN32
  std::thread([id] {
    PLSELECT(id);
    PLSELECT(1);
  }).join();
#else
  std::thread([id] { PLSELECT(id); }).join();
#endif
  const int busy = PLNEWPLOT();
  bool selected = false, go = false;
  std::mutex m;
  std::condition_variable cv;
  std::thread holder([&] {
    PLSELECT(busy);
    std::unique_lock<std::mutex> lock(m);
    selected = true;
    cv.notify_all();
    cv.wait(lock, [&] { return go; });
    PLSELECT(1);  // done with it
  });
  {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return selected; });
  }
  EXPECT_EQ(output_of([busy] { PLFREEPLOT(busy); }),
            " PLFREEPLOT: the plot is in use in another thread, not freed: " + i12(busy) + "\n");
  {
    std::lock_guard<std::mutex> lock(m);
    go = true;
  }
  cv.notify_all();
  holder.join();
  EXPECT_EQ(output_of([busy, id] {
              PLFREEPLOT(busy);
              PLFREEPLOT(id);
            }),
            "");
}

#ifdef __linux__
// Ten thousand plots made, drawn and freed leave the heap and the open
// descriptors as they found them.
TEST(Plots, TenThousandPlotsLeaveMemoryAndDescriptorsAsTheyWere) {
  enter_scratch_dir("plots_ten_thousand");
  PLINITIALIZE();
  const auto cycle = [] {
    const int id = PLNEWPLOT();
    plt_draw_on(id, [] {
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 2.0f, 2);
      PLCHARABS(1.0f, 3.0f, 0.2f, "kept", 0.0f, 4);
    });
    PLFREEPLOT(id);
  };
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  for (int i = 0; i < 10; ++i) cycle();  // what is made once (the first plot's slot) is made
  const std::size_t heap_before = mallinfo2().uordblks;
  const auto fds_before = descriptors();
  for (int i = 0; i < 10000; ++i) cycle();
  EXPECT_EQ(descriptors(), fds_before);
  // A single byte kept by each plot would show as 10,000.
  const std::size_t heap_after = mallinfo2().uordblks;
  EXPECT_LT(heap_after, heap_before + 10000) << heap_before << " -> " << heap_after;
}
#endif  // __linux__

// One plot drawn from two threads at once: while a thread is inside one of
// the plot's long calls (here held open by the test, as PLSAVE holds it
// while it replays), another thread's drawing and long calls on the plot
// are refused with a message and change nothing.
TEST(Plots, CallsOfAnotherThreadInsideALongCallAreRefused) {
  enter_scratch_dir("plots_busy");
  PLINITIALIZE();
  const int id = PLNEWPLOT();
  plt_draw_on(id, [] { PLOPEN(0.0f, 0, 0); });
  Plot* plot = nullptr;
  plt_draw_on(id, [&] { plot = &this_plot(); });
  struct Case {
    std::function<void()> call;
    std::string name;
  };
  const std::vector<Case> cases = {
      {[] { PLOTABS(1.0f, 1.0f, 3); }, "PLOTABS"},
      {[] { const float x[2] = {1, 2}, y[2] = {1, 2}; POLYLINEABS(x, y, 2, 0); }, "POLYLINEABS"},
      {[] { PLOT(1.0f, 1.0f, 2); }, "PLOTABS"},  // the user-coordinate call takes the same road
      {[] { PLSAVE("busy.pdf"); }, "PLSAVE"},
      {[] { REPLOT(2); }, "REPLOT"},
      {[] { PLEND(); }, "PLEND"},
      {[] { PLOPEN(0.0f, 0, 2); }, "PLOPEN"},
      {[] { PLCLOSE(); }, "PLCLOSE"},
  };
  std::vector<std::string> heard;
  int nprim_before = -1, nprim_after = -1;
  {
    std::mutex m;
    std::condition_variable cv;
    bool inside = false, done = false;
    std::thread long_call([&] {
      PLSELECT(id);
      const PlotBusy busy("PLSAVE");
      std::unique_lock<std::mutex> lock(m);
      inside = true;
      cv.notify_all();
      cv.wait(lock, [&] { return done; });
    });
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return inside; });
    }
    nprim_before = plot->store.i.nprim;
    PLSELECT(id);
    for (const Case& c : cases) heard.push_back(output_of(c.call));
    nprim_after = plot->store.i.nprim;
    PLSELECT(1);
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    long_call.join();
  }
  // The plot's id in I12, as every message writes an integer.
  const std::string id_field = i12(id), digits = std::to_string(id);
  for (std::size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(heard[k], " " + cases[k].name + ": plot" + id_field + " is in a call of another thread; nothing done\n");
  EXPECT_EQ(nprim_after, nprim_before);
  EXPECT_FALSE(fs::exists("busy.pdf"));
  EXPECT_FALSE(fs::exists("plot" + digits + ".ps"));
  // Once the long call is over, the same thread draws on it again.
  PLSELECT(id);
  EXPECT_EQ(output_of([] { PLOTABS(1.0f, 1.0f, 3); }), "");
  EXPECT_EQ(plot->store.i.nprim, nprim_before + 1);
  PLSELECT(1);
  PLFREEPLOT(id);
}

// Two plots never write one file: the second plot to name a file that the
// first is writing is told, and writes nothing there; once the first has
// finished it, the file may be written again.
TEST(Plots, TwoPlotsNamingOneFileAreRefused) {
  enter_scratch_dir("plots_one_file");
  PLINITIALIZE();
  PlPlot first, second;
  std::string id_field(12, ' ');
  const std::string digits = std::to_string(first.id());
  id_field.replace(12 - digits.size(), digits.size(), digits);
  output_of([&] {
    second(PLOPEN, 0.0f, 0, 0);
    second(PLOTABS, 1.0f, 2.0f, 3);
    second(PLOTABS, 3.0f, 2.0f, 2);
  });
  // The first plot's main PostScript file is open as it draws on device 2.
  const std::string refused = output_of([&] {
    first(PLOPEN, 0.0f, 0, 2);  // plotN.ps, held by the first plot
    first(PLOTABS, 1.0f, 1.0f, 3);
    first(PLOTABS, 2.0f, 1.0f, 2);
    second(PLSAVE, "plot" + digits + ".ps");
  });
  EXPECT_NE(refused.find(" PLSAVE: the file is written by plot" + id_field + ", nothing written: plot" + digits +
                         ".ps\n"),
            std::string::npos)
      << refused;
  const std::string after = output_of([&] {
    first(PLCLOSE);
    second(PLSAVE, "plot" + digits + ".ps");  // free again: the second plot's picture
  });
  EXPECT_EQ(after.find("nothing written"), std::string::npos) << after;
  // The second plot's segment, (1, 2) to (3, 2) inches: 72 * 3 + 10 = 226
  // points, 2260 tenths, at 72 * 2 + 10 = 154.
  EXPECT_NE(read_file("plot" + digits + ".ps").find(" 2260  1540 L"), std::string::npos);
}

// How often `what` is in `text`.
int count_in(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two plots handed one unit never write their documents into each other:
// a plot given a unit whose file another plot writes (a unit that plot
// opened itself, or one the program opened and handed it) is told, and
// writes its own default file.  Once the first
// plot has finished, a unit of the program's is the second's to write.
TEST(Plots, TwoPlotsHandedOneUnitWriteFilesOfTheirOwn) {
  struct Case {
    const char* what;
    int first_unit, second_unit;  // as the plots hand them to PLOPEN
    const char* program_file;     // the file the program opens the unit on, or null
    const char* unit_file;        // the file the first plot writes
  } cases[] = {
      {"a unit the first plot opened", 21, 21, nullptr, "plotunit021.ps"},
      {"a unit the program opened", 22, 22, "mine.ps", "mine.ps"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter_scratch_dir("plots_one_unit_" + std::to_string(++k));
    PLINITIALIZE();
    if (c.program_file) {
      ASSERT_TRUE(UNIT_OPEN_TEXT(c.second_unit, c.program_file));
    }
    PlPlot second;
    const std::string n = std::to_string(second.id());
    PLOPEN(0.0f, c.first_unit, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(3.0f, 1.0f, 2);
    const std::string said = output_of([&] {
      second(PLOPEN, 0.0f, c.second_unit, 2);
      second(PLOTABS, 1.0f, 2.0f, 3);
      second(PLOTABS, 3.0f, 2.0f, 2);
    });
    // The second plot's own unit: 80 moved into its range (slot 1 for the
    // first plot made after plot 1).
    EXPECT_EQ(said, " PS_OPEN: PS file unit" + i12(c.second_unit) + " is written by plot" + i12(1) + "\n" +
                        "           Using default unit " + i12(1001080) + "\n" +
                        "           Using default file \"plot" + n + ".ps\"\n" +
                        " Writing   PostScript to file  plot" + n + ".ps ...\n");
    EXPECT_EQ(second(PLSTATUS), PLT_REFUSED);
    output_of([&] {
      second(PLCLOSE);
      PLCLOSE();
    });
    if (c.program_file) {
      // The program's unit, free of the first plot now, takes a plot's
      // next document after the first's.
      PlPlot third;
      EXPECT_EQ(output_of([&] {
                  third(PLOPEN, 0.0f, c.second_unit, 2);
                  third(PLCLOSE);
                }),
                " Writing   PostScript to external file ...\n");
      UNIT_CLOSE(c.second_unit, true);
    }
    // One document in each file (two in the program's), each plot's own
    // line in it: (1, y) to (3, y) inches ends at 72 * 3 + 10 = 226 points,
    // 2260 tenths, and y = 1 and 2 are 820 and 1540.
    const std::string first_file = read_file(c.unit_file), second_file = read_file("plot" + n + ".ps");
    const int documents = c.program_file ? 2 : 1;
    EXPECT_EQ(count_in(first_file, "%!PS-Adobe-2.0"), documents);
    EXPECT_EQ(count_in(first_file, "%%Trailer"), documents);
    EXPECT_EQ(count_in(second_file, "%!PS-Adobe-2.0"), 1);
    EXPECT_EQ(count_in(second_file, "%%Trailer"), 1);
    EXPECT_NE(first_file.find(" 2260   820 L"), std::string::npos);
    EXPECT_EQ(first_file.find(" 2260  1540 L"), std::string::npos);
    EXPECT_NE(second_file.find(" 2260  1540 L"), std::string::npos);
  }
}

// Unit 80 is plot 1's own PostScript unit: a later plot handed it, while
// plot 1 is closed, is told and writes its own default file, so plot 1's
// next PLOPEN on its default unit takes nothing from under it.
TEST(Plots, PlotOnesUnitIsNoLaterPlots) {
  enter_scratch_dir("plots_unit_80");
  PLINITIALIZE();
  PlPlot later;
  const std::string n = std::to_string(later.id());
  const std::string said = output_of([&] {
    later(PLOPEN, 0.0f, 80, 2);
    later(PLOTABS, 1.0f, 2.0f, 3);
    later(PLOTABS, 3.0f, 2.0f, 2);
  });
  EXPECT_EQ(said, " PS_SETUP: PS file unit is plot 1's own: " + i12(80) + "\n" +
                      "           Using default unit " + i12(1001080) + "\n" +
                      "           Using default file \"plot" + n + ".ps\"\n" +
                      " Writing   PostScript to file  plot" + n + ".ps ...\n");
  EXPECT_EQ(later(PLSTATUS), PLT_REFUSED);
  EXPECT_EQ(output_of([] { PLOPEN(0.0f, 0, 2); }), " Writing   PostScript to file  plot.ps ...\n");
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(3.0f, 1.0f, 2);
  output_of([&] {
    PLCLOSE();
    later(PLCLOSE);
  });
  // Each file one whole document with its plot's line, (1, 1) to (3, 1)
  // and (1, 2) to (3, 2) inches: 2260 tenths of a point across, 820 and
  // 1540 up.
  const std::string first = read_file("plot.ps"), second = read_file("plot" + n + ".ps");
  for (const std::string* f : {&first, &second}) {
    EXPECT_EQ(count_in(*f, "%!PS-Adobe-2.0"), 1);
    EXPECT_EQ(count_in(*f, "%%Trailer"), 1);
  }
  EXPECT_NE(first.find(" 2260   820 L"), std::string::npos);
  EXPECT_NE(second.find(" 2260  1540 L"), std::string::npos);
  EXPECT_FALSE(fs::exists("plotunit080.ps"));
}

// The files PLCLOSE finished and kept for a later plot of the same plot
// (KESTREL_OUTPUT's) are let go when that plot is freed: another plot may
// then write them, and is not told of a plot that no longer exists.
TEST(Plots, FreedPlotLetsGoOfTheFilesItKeptForALaterPlot) {
  enter_scratch_dir("plots_freed_keeps_nothing");
  PLINITIALIZE();
  int id = 0;
  setenv("KESTREL_OUTPUT", "kept.svg", 1);
  output_of([&id] {
    id = PLNEWPLOT();
    PLSELECT(id);
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLCLOSE();
    PLSELECT(1);
    PLFREEPLOT(id);
  });
  unsetenv("KESTREL_OUTPUT");
  const std::string kept = "kept" + std::to_string(id) + ".svg";
  ASSERT_TRUE(fs::exists(kept));
  const std::string said = output_of([&kept] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(3.0f, 2.0f, 2);
    PLSAVE(kept);
    PLCLOSE();
  });
  EXPECT_EQ(said.find("nothing written"), std::string::npos) << said;
  // Plot 1's copy replaced the freed plot's file: its segment from (1, 1)
  // to (3, 2) inches, in tenths of a point 1440 across and 720 up (the
  // freed plot's went 720 across and none up).
  EXPECT_NE(read_file(kept).find("l1440 720"), std::string::npos) << read_file(kept);
}

#ifdef __linux__
// The end of the program finishes every plot's files, each in the plot
// itself, but leaves alone a plot another thread is inside a long call of
// at that moment: its new file is not put in place, and the older file of
// that name stays as it was.  Run in a child that ends by exit() while the
// other thread is still inside the call.
TEST(Plots, ExitFinishesEveryPlotButOneInACallOfAnotherThread) {
  enter_scratch_dir("plots_exit");
  {
    std::FILE* older = std::fopen("run3.pdf", "wb");
    ASSERT_NE(older, nullptr);
    std::fputs("the older file\n", older);
    std::fclose(older);
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    reset_library();  // the child starts as a program does: its plots are 2 and 3
    setenv("KESTREL_OUTPUT", "run.pdf", 1);
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);  // plot 1: plot.ps and run.pdf
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    const int idle = PLNEWPLOT();  // plot 2, open and idle: run2.pdf, plot2.ps
    plt_draw_on(idle, [] {
      PLOPEN(0.0f, 0, 2);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(1.0f, 2.0f, 2);
    });
    const int busy = PLNEWPLOT();  // plot 3: inside a long call in another thread at exit
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    std::thread([&] {
      PLSELECT(busy);
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(3.0f, 3.0f, 2);
      const PlotBusy in_call("PLSAVE");
      {
        std::lock_guard<std::mutex> lock(m);
        inside = true;
      }
      cv.notify_all();
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }).detach();
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return inside; });
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Plots 1 and 2 finished: the PostScript trailer, the PDF whole.
  for (const char* ps : {"plot.ps", "plot2.ps"}) {
    const std::string text = read_file(ps);
    EXPECT_NE(text.find("%%Trailer"), std::string::npos) << ps;
  }
  for (const char* pdf : {"run.pdf", "run2.pdf"}) {
    const std::string bytes = read_bytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u) << pdf;
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos) << pdf;
  }
  // Plot 3's file was not put in place: the older one is there, unchanged.
  EXPECT_EQ(read_file("run3.pdf"), "the older file\n");
}
#endif  // __linux__

// The console is the process's: two plots' blow-up dialogues, begun at once
// in two threads, each read their two corners from consecutive lines and
// write their lines whole, one dialogue after the other.
TEST(Plots, TwoPlotsDialoguesNeverInterleave) {
  enter_scratch_dir("plots_dialogues");
  {
    std::FILE* answers = std::fopen("answers.txt", "wb");
    ASSERT_NE(answers, nullptr);
    std::fputs("1 1\n3 3\n2 2\n6 6\n", answers);
    std::fclose(answers);
  }
  ASSERT_NE(std::freopen("answers.txt", "rb", stdin), nullptr);
  PLINITIALIZE();
  PlPlot p, q;
  float zoom[2][4] = {};
  const std::string out = output_of([&] {
    std::barrier start(2);
    const auto dialogue = [&](const PlPlot& plot, float* z) {
      plot(PLOPEN, 0.0f, 0, 0);  // no window: the page (11 x 8.5) stands in for it
      start.arrive_and_wait();
      plot(USETZOOM, false, false);
      plot(GETZOOMABS, z[0], z[1], z[2], z[3]);
    };
    std::thread a(dialogue, std::cref(p), zoom[0]), b(dialogue, std::cref(q), zoom[1]);
    a.join();
    b.join();
  });
  const std::string one =
      "\n Enter x,y  coordinates of blowup area corners\n (2 identical points default to current area)\n"
      " (default is     user coords, use input \"x y\")\n (to specify absolute coords, use input \"abs x y\")\n"
      " point 1:  point 2: ";
  EXPECT_EQ(out, one + one);
  // Corners (1, 1), (3, 3): offsets -1, factors 11 / 2 and 8.5 / 2; corners
  // (2, 2), (6, 6): offsets -2, factors 11 / 4 and 8.5 / 4.  Either plot may
  // have asked first.
  const std::vector<float> first = {-1.0f, -1.0f, 5.5f, 4.25f}, second = {-2.0f, -2.0f, 2.75f, 2.125f};
  const std::vector<float> zp(zoom[0], zoom[0] + 4), zq(zoom[1], zoom[1] + 4);
  EXPECT_TRUE((zp == first && zq == second) || (zp == second && zq == first))
      << zp[0] << " " << zp[2] << " / " << zq[0] << " " << zq[2];
}
