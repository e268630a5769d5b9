// PLSTATUS: the outcome of the plot's last call that can fail, which a
// program reads instead of hearing the messages: a failed PLSAVE, a file
// that could not be written, a closed plot, a value or a name a call
// refuses, a plot id that names no plot, a pointer with no window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("status_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    PLINITIALIZE();
    output_of([] {
      PLOPEN(0.0f, 0, 0);
      PLCLOSE();
    });
  }
  void TearDown() override {
    unsetenv("KESTREL_OUTPUT");
    plt_throw_on_stop(false);
  }
};

void segment() {
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
}

// The free-format items of a message, as the console writes them: an
// integer right-aligned in 12 columns, a real in 15 (fixed point, seven
// significant digits, for 0.1 up to ten million; NaN spelt out).
std::string i12(int v) {
  std::string digits = std::to_string(v);
  return std::string(12 - digits.size(), ' ') + digits;
}
const std::string nan15 = "            NaN";
const std::string zero15 = "   0.000000    ";
const std::string one15 = "   1.000000    ";
const std::string two15 = "   2.000000    ";
const std::string twenty15 = "   20.00000    ";

// A call that succeeds and sets the status afresh: a zoom that changes nothing.
void good_call() { NEWZOOMABS(0.0f, 0.0f, 1.0f, 1.0f); }

// Each PLSAVE sets the status afresh, from the rules of what it refuses:
// a name it cannot write into is a file failure (2), a name it will not
// take is a refusal (1), a copy written and put in place is 0.
TEST_F(Status, EachSaveTellsItsOwnOutcome) {
  struct Case {
    const char* name;
    int status;
  };
  const Case cases[] = {
      {"fine.svg", PLT_OK},
      {"no/such/dir/fig.pdf", PLT_FILE_FAILED},  // the directory does not exist
      {"fig.doc", PLT_REFUSED},                  // no known ending
      {"   ", PLT_REFUSED},                      // no name at all
      {"plot.ps", PLT_REFUSED},                  // the file this plot is writing
      {"fine.pdf", PLT_OK},                      // after failures: afresh
  };
  std::vector<int> got;
  output_of([&] {
    PLOPEN(0.0f, 0, 2);
    segment();
    for (const Case& c : cases) {
      PLSAVE(c.name);
      got.push_back(PLSTATUS());
    }
    PLCLOSE();
  });
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(got[k], cases[k].status) << cases[k].name;
  EXPECT_EQ(PLSTATUS(), PLT_OK);  // PLCLOSE finished plot.ps
  EXPECT_EQ(files_here(), (std::vector<std::string>{"fine.pdf", "fine.svg", "plot.ps"}));
}

// After PLCLOSE the store is empty: PLSAVE says so once, as REPLOT does,
// writes nothing (before, blank pages), and refuses; a PLOPEN sets the
// status afresh.
TEST_F(Status, SaveAfterCloseIsToldAndWritesNothing) {
  int after_close = -1, after_open = -1;
  const std::string out = output_of([&] {
    PLOPEN(0.0f, 0, 0);
    segment();
    PLCLOSE();
    PLSAVE("late.pdf");
    PLSAVE("late.svg");
    after_close = PLSTATUS();
    PLOPEN(0.0f, 0, 0);
    after_open = PLSTATUS();
    PLCLOSE();
  });
  EXPECT_EQ(out,
            " PLSAVE: the plot is closed; nothing saved\n"
            " PLSAVE: the plot is closed; nothing saved\n");
  EXPECT_EQ(after_close, PLT_REFUSED);
  EXPECT_EQ(after_open, PLT_OK);
  EXPECT_EQ(files_here(), std::vector<std::string>{});
}

// Every call that can fail, given what it refuses: its message, and the
// status it leaves (a refusal 1, a file that cannot be made 2), each from
// a plot whose last call succeeded.  Id 99 names no plot here (no plot
// was made); colour 99 lies beyond the table; a zoom factor of zero
// would lose the picture; NaN is no clip corner; the marker sizes, axis
// codes, corners and looks lie outside the ranges each call names.  The
// road's PLOTABS is no call that sets the status, but its refusal makes
// it worse, so from 0 it too shows 1.
TEST_F(Status, EveryCallThatCanFailTellsItsRefusal) {
  float x = 0.0f, y = 0.0f;
  char key = ' ';
  int r = 0, g = 0, b = 0;
  char name[8];
  struct Case {
    const char* call;
    std::function<void()> bad;
    int status;
    std::string message;  // the console's first lines
  };
  const std::vector<Case> cases = {
      {"PLSELECT", [] { PLSELECT(99); }, PLT_REFUSED, " PLSELECT: no plot with id " + i12(99) + "\n"},
      {"PLFREEPLOT 1", [] { PLFREEPLOT(1); }, PLT_REFUSED, " PLFREEPLOT: plot 1 cannot be freed\n"},
      {"PLFREEPLOT", [] { PLFREEPLOT(99); }, PLT_REFUSED, " PLFREEPLOT: no plot with id " + i12(99) + "\n"},
      {"plt_hold_plot", [] { EXPECT_EQ(plt_hold_plot(99), nullptr); }, PLT_REFUSED,
       " plt_draw_on: no plot with id " + i12(99) + "\n"},
      {"GETCURSORXYABS", [&] { GETCURSORXYABS(x, y, key); }, PLT_REFUSED,
       " GETCURSORXY: no window to point in; the last position given again\n"},
      {"GETCURSORXY", [&] { GETCURSORXY(x, y, key); }, PLT_REFUSED,
       " GETCURSORXY: no window to point in; the last position given again\n"},
      {"NEWCOLOR", [] { NEWCOLOR(99); }, PLT_REFUSED, ""},
      {"NEWCOLORNAME", [] { NEWCOLORNAME("nosuchcolour"); }, PLT_REFUSED,
       " NEWCOLORNAME: Color not found nosuchcolour\n"},
      {"GETCOLORRGB", [&] { GETCOLORRGB(99, r, g, b, name); }, PLT_REFUSED, ""},
      {"COLORSPECTRUMHUES", [] { COLORSPECTRUMHUES(8, "RYGCBMRY"); }, PLT_REFUSED,
       " COLORSPECTRUMHUES: More than 7 hue letters; the rest are ignored.\n"},
      {"NEWCLIPABS", [] { NEWCLIPABS(NAN, 2.0f, 0.0f, 1.0f); }, PLT_REFUSED,
       " NEWCLIPABS: clip window not a number, not changed:" + nan15 + two15 + zero15 + one15 + "\n"},
      {"NEWZOOMABS", [] { NEWZOOMABS(0.0f, 0.0f, 0.0f, 1.0f); }, PLT_REFUSED,
       " NEWZOOMABS: invalid zoom, not changed:" + zero15 + zero15 + zero15 + one15 + "\n"},
      {"PLNUMBABS", [] { PLNUMBABS(1.0f, 1.0f, 0.2f, NAN, 0.0f, 2); }, PLT_REFUSED,
       " PLNUMBABS: value is not a finite number, nothing drawn\n"},
      {"PLESCAPE", [] { PLESCAPE("a"); }, PLT_REFUSED,
       " PLESCAPE: the escape character must be a sign of ASCII, not a letter or digit; escapes left as they "
       "were:" + i12('a') + "\n"},
      {"PLGRAPH", [] { PLGRAPH(0.0f, 1.0f, 0.0f, 1.0f, 7, "x", "y", "t"); }, PLT_REFUSED,
       " PLGRAPH: axis code must be 0 (linear), 1 (log x), 2 (log y) or 3 (both), nothing drawn:" + i12(7) + "\n"},
      {"PLLOOK", [] { PLLOOK(2); }, PLT_REFUSED,
       " PLLOOK: look must be 0 (classic) or 1 (modern), look unchanged:" + i12(2) + "\n"},
      {"PLSTYLE", [] { PLSTYLE(0, 0, 1, 20.0f, 0); }, PLT_REFUSED,
       " PLSTYLE: marker size must lie from 0 to 10 inches, style unchanged:" + twenty15 + "\n"},
      {"PLLEGEND", [] { PLLEGEND(9); }, PLT_REFUSED,
       " PLLEGEND: corner must be 0 (where the data leave room) or 1 to 4, nothing drawn:" + i12(9) + "\n"},
      {"PLLEGEND unnamed", [] { PLLEGEND(1); }, PLT_REFUSED,
       " PLLEGEND: no series of this graph has a name (PLLABEL), nothing drawn\n"},
      {"PLSAVE", [] { PLSAVE("fig.doc"); }, PLT_REFUSED, " PLSAVE: unknown file type, nothing written: fig.doc\n"},
      {"PLSAVE no directory", [] { PLSAVE("no/such/dir/fig.pdf"); }, PLT_FILE_FAILED, ""},
      {"PLOTABS", [] { PLOTABS(1.0f, 1.0f, 7); }, PLT_REFUSED, " PLOTABS: Unknown function code: " + i12(7) + "\n"},
  };
  for (const Case& c : cases) {
    output_of([] {
      PLOPEN(0.0f, 0, 2);
      segment();
      good_call();
    });
    const int before = PLSTATUS();
    const std::string out = output_of(c.bad);
    const int after = PLSTATUS();
    output_of(PLCLOSE);
    EXPECT_EQ(before, PLT_OK) << c.call;
    EXPECT_EQ(after, c.status) << c.call << "\n" << out;
    // Every refusal is told: the console has a message (an id that names
    // no plot is told by its call's own words, checked above).
    EXPECT_FALSE(out.empty()) << c.call;
    EXPECT_EQ(out.substr(0, c.message.size()), c.message) << c.call;
  }
}

// The rule's edges on one plot: a later good call that can fail sets the
// status afresh; a call that cannot fail (NEWPEN, a query) leaves it; a
// call under another that can fail is part of it (PLAUTOGRAPH's PLGRAPH,
// PLCHAR's PLCHARABS); the plot-table calls leave it when they succeed.
TEST_F(Status, AGoodCallSetsItAfreshAndOneThatCannotFailLeavesIt) {
  std::vector<int> got;
  output_of([&] {
    PLOPEN(0.0f, 0, 2);
    NEWCOLOR(99);
    got.push_back(PLSTATUS());  // refused
    NEWPEN(2);
    int pen = 0;
    GETPEN(pen);
    PLOTABS(3.0f, 3.0f, 3);
    PLOTABS(4.0f, 3.0f, 2);
    got.push_back(PLSTATUS());  // still refused: none of these can fail
    NEWCOLOR(2);
    got.push_back(PLSTATUS());  // afresh: done
    const float xs[2] = {1.0f, 2.0f}, ys[2] = {1.0f, 2.0f};
    PLAUTOGRAPH(xs, ys, 2, 5, "x", "y", "t");
    got.push_back(PLSTATUS());  // the axis code its PLGRAPH refuses
    PLCHAR(1.0f, 1.0f, 0.2f, "ok", 0.0f, 2);
    got.push_back(PLSTATUS());  // afresh through PLCHARABS
    PLSELECT(1);
    got.push_back(PLSTATUS());  // a selection that succeeds says nothing
    PLCLOSE();
  });
  EXPECT_EQ(got, (std::vector<int>{PLT_REFUSED, PLT_REFUSED, PLT_OK, PLT_REFUSED, PLT_OK, PLT_OK}));
}

// A refused selection leaves the thread on its plot and the refusal there;
// a successful one leaves the selected plot's own last outcome, so each of
// two plots keeps its own status.
TEST_F(Status, TwoPlotsKeepTheirOwnStatus) {
  int own1 = -1, own2 = -1, refused = -1, after_good_on_2 = -1, back_on_1 = -1;
  output_of([&] {
    PLOPEN(0.0f, 0, 2);
    const int two = PLNEWPLOT();
    PLSAVE("fig.doc");  // plot 1: refused
    PLSELECT(two);
    PLOPEN(0.0f, 0, 2);
    own2 = PLSTATUS();  // plot 2's PLOPEN: done
    PLSELECT(1);
    own1 = PLSTATUS();
    PLSELECT(two);
    PLSELECT(two + 100);  // no such plot: told on plot 2, where the thread stays
    refused = PLSTATUS();
    NEWCLIPABS(0.0f, 5.0f, 0.0f, 5.0f);
    after_good_on_2 = PLSTATUS();
    PLSELECT(1);
    back_on_1 = PLSTATUS();
    PLSELECT(two);
    PLCLOSE();
    PLSELECT(1);
    PLFREEPLOT(two);
    PLCLOSE();
  });
  EXPECT_EQ(own2, PLT_OK);
  EXPECT_EQ(own1, PLT_REFUSED);
  EXPECT_EQ(refused, PLT_REFUSED);
  EXPECT_EQ(after_good_on_2, PLT_OK);
  EXPECT_EQ(back_on_1, PLT_REFUSED);
}

// Two threads, each on a plot of its own (a PlPlot each), one refused
// and one done many times over: each reads its own plot's outcome, and a
// call on a PlPlot leaves the thread's current plot alone.
TEST_F(Status, TwoThreadsReadTheirOwnPlots) {
  int plot1_before = -1, plot1_after = -1;
  output_of([&] {
    PLOPEN(0.0f, 0, 2);
    PLSAVE("fig.doc");
    plot1_before = PLSTATUS();
    std::vector<int> refused(200, -1), done(200, -1);
    std::thread a([&] {
      PlPlot p;
      p(PLOPEN, 0.0f, 0, 0);
      for (int& s : refused) {
        p(NEWZOOMABS, 0.0f, 0.0f, 0.0f, 1.0f);
        s = p(PLSTATUS);
      }
      p(PLCLOSE);
    });
    std::thread b([&] {
      PlPlot p;
      p(PLOPEN, 0.0f, 0, 0);
      for (int& s : done) {
        p(NEWZOOMABS, 0.0f, 0.0f, 1.0f, 1.0f);
        s = p(PLSTATUS);
      }
      p(PLCLOSE);
    });
    a.join();
    b.join();
    EXPECT_EQ(refused, std::vector<int>(200, PLT_REFUSED));
    EXPECT_EQ(done, std::vector<int>(200, PLT_OK));
    plot1_after = PLSTATUS();
    PLCLOSE();
  });
  EXPECT_EQ(plot1_before, PLT_REFUSED);
  EXPECT_EQ(plot1_after, PLT_REFUSED);
}

// The blow-up dialogue when console input ends before the second corner:
// the zoom is left as it was, and the call says so.
TEST_F(Status, BlowUpAtTheEndOfInputIsRefused) {
  int status = -1;
  feed_stdin("1 1\n");
  const std::string out = output_of([&] {
    PLOPEN(0.0f, 0, 2);
    good_call();
    USETZOOM(false, false);
    status = PLSTATUS();
    PLCLOSE();
  });
  EXPECT_EQ(status, PLT_REFUSED);
  EXPECT_NE(out.find(" USETZOOM: console input ended before both corners were given; zoom not changed\n"),
            std::string::npos)
      << out;
}

// A condition that would end the program, heard by a program that goes on,
// leaves PLT_STOPPED; the next call that can fail starts afresh.
TEST_F(Status, ConditionThatEndsTheProgramIsStopped) {
  plt_throw_on_stop(true);
  int stopped = -1;
  output_of([&] {
    PLOPEN(0.0f, 0, 0);
    // Band centres that do not increase: the spectrum cannot be made.
    const int rgb[6] = {255, 0, 0, 0, 0, 255};
    const float width[2] = {0.5f, -0.5f};
    EXPECT_THROW(COLORSPECTRUMTRP(10, 2, rgb, width), PltError);
    stopped = PLSTATUS();
    PLCLOSE();
  });
  EXPECT_EQ(stopped, PLT_STOPPED);
  EXPECT_EQ(PLSTATUS(), PLT_OK);
}

#ifndef _WIN32
// A full disk (a file-size limit in a forked child; its signal ignored, so
// writes just fail): the write error while drawing shows at once and
// stands through NEWPEN, which cannot fail, and PLCLOSE, which cannot put
// the file in place, says 2 itself.  The child exits with the two statuses.
TEST_F(Status, WriteErrorIsAFileFailure) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("console.txt", "w", stdout)) ::_exit(90);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{4000, 4000};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(91);
    PLOPEN(0.0f, 0, 2);
    for (int k = 0; k < 4000; ++k) {
      PLOTABS(1.0f, 1.0f + 0.001f * static_cast<float>(k), 3);
      PLOTABS(2.0f, 1.0f, 2);
    }
    PLFLUSH();
    NEWPEN(2);
    const int drawing = PLSTATUS();
    PLCLOSE();
    const int closing = PLSTATUS();
    std::fflush(nullptr);
    ::_exit(drawing * 10 + closing);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), PLT_FILE_FAILED * 10 + PLT_FILE_FAILED) << read_file("console.txt");
  EXPECT_NE(read_file("console.txt").find("*** Write error on file plot.ps"), std::string::npos);
}

// A store whose log file cannot be made (the working directory is gone)
// keeps its first 100000 primitives: a copy of a plot of 150000 segments
// holds only part of it, and PLSAVE says so (before, it said nothing).
TEST_F(Status, CopyOfAStoreThatLostPrimitivesIsToldIncomplete) {
  const std::string copy = (fs::current_path() / "copy.ps").string();
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::current_path());
  int status = -1;
  const std::string out = output_of([&] {
    PLOPEN(0.0f, 0, 0);
    for (int k = 0; k < 75000; ++k) {
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
    }
    PLSAVE(copy);
    status = PLSTATUS();
    PLCLOSE();
  });
  fs::current_path(fs::path(copy).parent_path());
  EXPECT_NE(out.find(" PLSAVE: the store holds only part of the plot (its log file failed); " + copy +
                     " is incomplete\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(status, PLT_FILE_FAILED);
  EXPECT_TRUE(fs::exists(copy));
}

// The same on a full disk (a file-size limit in a forked child, its signal
// ignored): the log file's first block of 100000 primitives (well over the
// 400000 bytes allowed) cannot be written, while the PNG copy of the page
// (some ten thousand bytes) can.  The child exits with the status.
TEST_F(Status, CopyOfAStoreWhoseLogFileFilledTheDiskIsToldIncomplete) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("console.txt", "w", stdout)) ::_exit(90);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lim{400000, 400000};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(91);
    PLOPEN(0.0f, 0, 0);
    for (int k = 0; k < 100000; ++k) {
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
    }
    PLSAVE("copy.png");
    const int status = PLSTATUS();
    PLCLOSE();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string console = read_file("console.txt");
  EXPECT_EQ(WEXITSTATUS(status), PLT_FILE_FAILED) << console;
  EXPECT_NE(console.find(" PLSAVE: the store holds only part of the plot (its log file failed); copy.png is incomplete\n"),
            std::string::npos)
      << console;
  EXPECT_TRUE(fs::exists("copy.png"));
}
#endif

}  // namespace
