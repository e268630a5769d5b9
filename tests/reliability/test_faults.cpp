// Fault injection into the library: a full disk under the PostScript file
// and under the log file, a working directory that cannot take files, a
// truncated and a corrupted log file, and console input that ends or makes
// no sense in the library's dialogues.  Each case runs in a forked child, so
// that its file-size limit, its console and a designed end of the program
// stay out of the test program; the parent judges what the child left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "ps_check.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

struct ChildResult {
  bool exited = false;  // ended by exit, not by a signal
  int status = -1;      // its exit status
  std::string console;  // standard output
};

// Runs `body` in a child with the given console input and, when `fsize`
// is not 0, a limit on the size of any file it writes (the signal that the
// limit raises is ignored, so writes just fail, as on a full disk).
ChildResult run_child(const std::function<void()>& body, const std::string& input = "",
                      rlim_t fsize = 0) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    feed_stdin(input);
    if (!std::freopen("console.txt", "w", stdout)) ::_exit(90);
    if (fsize != 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{fsize, fsize};
      if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(91);
    }
    body();
    std::fflush(nullptr);
    ::_exit(0);
  }
  ChildResult r;
  int st = 0;
  if (pid > 0 && ::waitpid(pid, &st, 0) == pid) {
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -WTERMSIG(st);
  }
  r.console = read_file("console.txt");
  return r;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = enter_scratch_dir(std::string("faults_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ::unsetenv("DISPLAY");
  }
  std::string dir_;
};

// Many short lines on one page: about 28 bytes of file each.
void many_lines(int n) {
  for (int k = 0; k < n; ++k) {
    const float y = 0.5f + 0.001f * static_cast<float>(k % 7000);
    PLOTABS(1.0f, y, 3);
    PLOTABS(2.0f, y, 2);
  }
}

void plot_of_lines() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  many_lines(3000);
  PLCLOSE();
}

// ---- A full disk ------------------------------------------------------------------

// The file stops where the disk filled up: what was written before is the
// same as in a file written in full, the write error is reported once, and
// the program goes on to its end.
TEST_F(Faults, PostScriptFileOnFullDisk) {
  ChildResult full = run_child(plot_of_lines);
  ASSERT_TRUE(full.exited && full.status == 0);
  const std::string complete = read_file("plot.ps");
  ASSERT_GT(complete.size(), 60000u);
  EXPECT_EQ(pltfuzz::check_ps_text(complete), "");
  fs::remove("plot.ps");

  for (rlim_t limit : {rlim_t{100}, rlim_t{4096}, rlim_t{50000}}) {
    SCOPED_TRACE(limit);
    ChildResult r = run_child(
        [] {
          plot_of_lines();
          console_free("program went on");
        },
        "", limit);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.console, " *** Write error on file plot.ps\n"), 1) << r.console;
    EXPECT_NE(r.console.find(" program went on\n"), std::string::npos);
    const std::string cut = read_file("plot.ps");
    EXPECT_LE(cut.size(), limit);
    // A buffered file may stop short of the limit, never beyond what it holds.
    EXPECT_EQ(complete.compare(0, cut.size(), cut), 0) << "the part written is intact";
    fs::remove("plot.ps");
  }
}

// Primitives a replay delivers, written by the child to count.txt.
void count_replay() {
  int status = -1, code = 0, operand = 0, n = 0;
  float x = 0.0f, y = 0.0f;
  for (GETPRIM(status, code, operand, x, y); status >= 0; GETPRIM(status, code, operand, x, y)) ++n;
  std::ofstream("count.txt") << n;
}

int counted() { return std::atoi(read_file("count.txt").c_str()); }

// Pen moves only (no device), so only the log file grows.
void record_moves(int n) {
  for (int k = 0; k < n; ++k) PLOTABS(static_cast<float>(k % 11), 1.0f, 3);
}

// A log block is three records of 4-byte values, each framed by its length
// before and after: 12 + 2 * (8 + 800000) bytes for 100000 primitives.
constexpr rlim_t LogBlockBytes = 12 + 2 * (8 + 8 * 100000);

// The log file fills the disk: at the first block the store stays in memory
// (its first 100000 primitives); at the second the store keeps the block
// that reached the file.  Either way the error is reported once, the replay
// delivers what was kept, and PLCLOSE leaves no log file behind.
TEST_F(Faults, LogFileOnFullDisk) {
  struct Case {
    rlim_t limit;
    int recorded;
    int delivered;
  };
  const Case cases[] = {
      {1000, 150000, 100000},
      {LogBlockBytes + 1000, 250000, 100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    ChildResult r = run_child(
        [&] {
          PLINITIALIZE();
          PLOPEN(0.0f, 0, 0);
          record_moves(c.recorded);
          count_replay();
          PLCLOSE();
        },
        "", c.limit);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.console, "*** Write error on file kestrel_logfile"), 1) << r.console;
    EXPECT_EQ(counted(), c.delivered);
    EXPECT_FALSE(fs::exists("kestrel_logfile"));
  }
}

// ---- A working directory that takes no files -----------------------------------------

// A directory in the way of the file, a link into a directory that does not
// exist, a working directory removed under the program: the file-name
// dialogue asks for another name and writes the plot there.
TEST_F(Faults, PostScriptFileCannotBeCreated) {
  struct Case {
    const char* what;
    std::function<void()> obstacle;
  };
  const Case cases[] = {
      {"directory in the way", [] { fs::create_directory("plot.ps"); }},
      {"dangling link", [] { fs::create_symlink("no_such_dir/plot.ps", "plot.ps"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("plot.ps");
    c.obstacle();
    // A blank answer repeats the prompt; leading blanks are dropped.
    ChildResult r = run_child(
        [] {
          PLINITIALIZE();
          PLOPEN(0.0f, 0, 2);
          PLOTABS(1.0f, 1.0f, 3);
          PLOTABS(2.0f, 1.0f, 2);
          PLCLOSE();
        },
        "\n   other.ps\n");
    EXPECT_TRUE(r.exited && r.status == 0);
    EXPECT_EQ(count_of(r.console, " Specify new output file: "), 2) << r.console;
    EXPECT_NE(r.console.find(" Writing   PostScript to file  other.ps ..."), std::string::npos) << r.console;
    EXPECT_EQ(pltfuzz::check_ps_file("other.ps"), "");
    EXPECT_NE(read_file("other.ps").find("  820   820 M  1540   820 L\n"), std::string::npos);
    fs::remove("other.ps");
  }
}

// With the console at its end the dialogue gives up: one message, no
// PostScript for the plot, and the program goes on (and can draw again).
TEST_F(Faults, FileDialogueAtEndOfInput) {
  fs::create_directory("plot.ps");
  ChildResult r = run_child([] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLEND();
    PLCLOSE();
    console_free("program went on");
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(count_of(r.console, " Specify new output file: "), 1) << r.console;
  EXPECT_NE(r.console.find("PS_OPEN: console input ended before a file name was given"), std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" program went on\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory("plot.ps"));
}

// Answers that are letters, overlong or names in missing directories are
// tried as names; an overlong line gives its first 80 characters.
TEST_F(Faults, FileDialogueOddAnswers) {
  fs::create_directory("plot.ps");
  const std::string longname = std::string(85, 'a');
  ChildResult r = run_child(
      [] {
        PLINITIALIZE();
        PLOPEN(0.0f, 0, 2);
        PLCLOSE();
      },
      "no_such_dir/x.ps\n" + longname + "\n");
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(count_of(r.console, " Specify new output file: "), 2) << r.console;
  EXPECT_TRUE(fs::exists(std::string(80, 'a')));
  EXPECT_EQ(pltfuzz::check_ps_file(std::string(80, 'a')), "");
}

// The working directory is gone: neither the PostScript file nor the log
// file can be made.  The store keeps its first 100000 primitives.
TEST_F(Faults, WorkingDirectoryRemoved) {
  fs::create_directory("gone");
  ChildResult r = run_child(
      [] {
        fs::current_path("gone");
        fs::remove(fs::current_path());
        PLINITIALIZE();
        PLOPEN(0.0f, 0, 2);
        record_moves(100005);
        PLCLOSE();
        PLOPEN(0.0f, 0, 0);
        record_moves(100005);
        fs::current_path("..");
        count_replay();
        PLCLOSE();
      },
      "");
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(count_of(r.console, " Specify new output file: "), 1) << r.console;
  EXPECT_EQ(count_of(r.console, " *** Open error on kestrel_logfile, logging disabled\n"), 2) << r.console;
  EXPECT_EQ(counted(), 100000);
}

// The log file's name is taken by a directory: the log file needs no name,
// so the plot is logged in full and the directory stays as it was.
TEST_F(Faults, LogFileNameTaken) {
  fs::create_directory("kestrel_logfile");
  ChildResult r = run_child([] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
    record_moves(150000);
    count_replay();
    PLCLOSE();
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(count_of(r.console, "*** Open error on kestrel_logfile"), 0) << r.console;
  EXPECT_EQ(counted(), 150000);
  EXPECT_TRUE(fs::is_directory("kestrel_logfile"));
  EXPECT_TRUE(fs::is_empty("kestrel_logfile"));
}

// ---- A damaged log file ------------------------------------------------------------------

// Records 150000 primitives (two blocks once a replay has flushed the rest),
// lets `damage` work on the file, then replays on PostScript.
ChildResult replay_after(const std::function<void()>& damage) {
  return run_child([&] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
    record_moves(149990);
    for (int k = 0; k < 5; ++k) {  // five visible lines at the end of the plot
      PLOTABS(1.0f, 1.0f + 0.1f * static_cast<float>(k), 3);
      PLOTABS(3.0f, 1.0f + 0.1f * static_cast<float>(k), 2);
    }
    count_replay();  // the first replay writes the second block
    damage();
    count_replay();
    REPLOT(2);
    PLCLOSE();
    console_free("program went on");
  });
}

// The log file as the child reaches it: it has no name.
std::string log_file() { return private_file_in(fs::current_path().string()); }

void overwrite(std::uintmax_t at, const std::string& bytes) {
  std::fstream f(log_file(), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(at));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string int_bytes(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A log file cut short or with a damaged frame: the read error is
// reported, the replay ends early (nothing from a damaged first block), the
// PostScript page is complete and the program goes on.
TEST_F(Faults, TruncatedOrCorruptedLogFile) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    int delivered;
    bool lines;  // the five lines at the end are drawn
  };
  const Case cases[] = {
      {"cut to 1000 bytes", [] { fs::resize_file(log_file(), 1000); }, 0, false},
      {"cut inside the second block", [] { fs::resize_file(log_file(), LogBlockBytes + 5000); },
       100000, false},
      {"cut to nothing", [] { fs::resize_file(log_file(), 0); }, 0, false},
      {"block count huge", [] { overwrite(4, int_bytes(0x7FFFFFFF)); }, 0, false},
      {"block count negative", [] { overwrite(4, int_bytes(-5)); }, 0, false},
      {"record length damaged", [] { overwrite(12, int_bytes(-1)); }, 0, false},
      {"end frame damaged", [] { overwrite(LogBlockBytes - 4, int_bytes(1)); }, 0, false},
      {"second block count beyond the plot", [] { overwrite(LogBlockBytes + 4, int_bytes(99999)); },
       100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult r = replay_after(c.damage);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.console.find(" ? Kestrel: Error on reading log file.\n"), std::string::npos) << r.console;
    EXPECT_NE(r.console.find(" program went on\n"), std::string::npos);
    EXPECT_EQ(counted(), c.delivered);
    const std::string ps = read_file("plot.ps");
    EXPECT_EQ(pltfuzz::check_ps_text(ps), "");
    EXPECT_EQ(ps.find(" 2260   820 L") != std::string::npos, c.lines);
    EXPECT_FALSE(fs::exists("kestrel_logfile"));
    fs::remove("plot.ps");
  }
}

// Damaged primitives inside an intact frame: an unknown code is skipped
// with its message; so is a clip corner without its partner, with its own
// message.  The replay draws all the rest and the program goes on.
TEST_F(Faults, DamagedPrimitivesInTheLogFile) {
  // Block 1: record 1 is bytes 0..11; record 2 holds the codes from byte 16.
  struct Case {
    const char* what;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"unknown code", 42, " ? REPLOT -- Illegal Command:          42\n"},
      {"upper clip corner alone", 10, " *** Error - no previous MinClip stored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult r = replay_after([&] { overwrite(16 + 4 * 5, int_bytes(c.code)); });
    EXPECT_TRUE(r.exited && r.status == 0);
    EXPECT_EQ(count_of(r.console, c.message), 1) << r.console;
    EXPECT_NE(r.console.find(" program went on\n"), std::string::npos) << r.console;
    EXPECT_EQ(counted(), 150000);
    // The five lines at the end of the plot are drawn by the replay too.
    EXPECT_NE(read_file("plot.ps").find(" 2260   820 L"), std::string::npos);
    EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
    fs::remove("plot.ps");
  }
}

// ---- After PLCLOSE ---------------------------------------------------------------------

// A plot on PostScript, with clip changes and, when `spilled`, enough pen
// moves for the log file; then PLCLOSE and replays on every kind of
// device code.  The finished file is kept whole: a replay after PLCLOSE
// is refused on PostScript with a message, and the store that PLCLOSE
// left empty replays nothing and ends no program.
TEST_F(Faults, ReplayAfterClose) {
  const std::string refused = " REPLOT: the plot is closed; no PostScript replay before the next PLOPEN\n";
  for (bool spilled : {false, true}) {
    SCOPED_TRACE(spilled ? "log file in use" : "store in memory");
    ChildResult r = run_child([&] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 2);
      NEWCLIPABS(1.0f, 1.0f, 9.0f, 7.0f);
      if (spilled) record_moves(150000);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(3.0f, 1.0f, 2);
      NEWCLIPABS(2.0f, 2.0f, 8.0f, 6.0f);
      PLCLOSE();
      std::filesystem::copy_file("plot.ps", "closed.ps");
      count_replay();
      for (int idev : {0, 2, 4, 7}) REPLOT(idev);
      PLOTABS(4.0f, 4.0f, 3);  // drawing after PLCLOSE reaches no device
      PLOTABS(5.0f, 4.0f, 2);
      REPLOT(2);
      console_free("program went on");
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count_of(r.console, refused), 5) << r.console;
    EXPECT_NE(r.console.find(" program went on\n"), std::string::npos) << r.console;
    EXPECT_EQ(counted(), 0);
    EXPECT_EQ(read_file("plot.ps"), read_file("closed.ps"));
    EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
    EXPECT_EQ(names_in("."), (std::vector<std::string>{"closed.ps", "console.txt", "count.txt", "plot.ps"}));
    for (const char* f : {"plot.ps", "closed.ps", "count.txt"}) fs::remove(f);
  }
}

// A new PLOPEN after PLCLOSE starts a new plot and document by its own
// rules (here the same selector: plot.ps again), and its replays go to
// PostScript as any plot's do.
TEST_F(Faults, ReplayAfterCloseAndNewPlot) {
  ChildResult r = run_child([] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(3.0f, 1.0f, 2);
    PLCLOSE();
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 2.0f, 3);
    PLOTABS(3.0f, 2.0f, 2);
    count_replay();
    REPLOT(2);
    PLCLOSE();
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(r.console.find("REPLOT"), std::string::npos) << r.console;
  EXPECT_EQ(counted(), 2);
  const std::string ps = read_file("plot.ps");
  EXPECT_EQ(pltfuzz::check_ps_text(ps), "");
  // The first plot's page, kept: the second plot adds its pages after it;
  // then the second plot's page and the replay's, each with its line from
  // (1, 2) to (3, 2): 72 points an inch plus 10, in tenths of a point.  The
  // replay does not bring back the first plot's line at y = 1 (820).
  EXPECT_EQ(count_of(ps, "%%Page: "), 3);
  EXPECT_EQ(count_of(ps, "  820  1540 M  2260  1540 L"), 2);
  EXPECT_EQ(count_of(ps, "  820   820 M  2260   820 L"), 1);
}

// ---- A program that ends without PLCLOSE --------------------------------------------------

// However the program ends short of PLCLOSE (a return from main, one of the
// library's messages that end the program), the PostScript document is
// finished at its end: the open page is ended and the trailer written.  A
// plain end gives exactly the file PLCLOSE would have.
TEST_F(Faults, DocumentFinishedAtProgramEnd) {
  auto plot = [] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
  };
  run_child([&] {
    plot();
    PLCLOSE();
  });
  const std::string closed = read_file("plot.ps");
  ASSERT_EQ(pltfuzz::check_ps_text(closed), "");
  fs::remove("plot.ps");

  struct End {
    const char* how;
    std::function<void()> end;
    int status;
    const char* file;
  };
  const End ends[] = {
      {"exit", [] { std::exit(0); }, 0, "plot.ps"},
      {"spectrum that cannot be built", [] {
         std::vector<int> base(3 * 257, 0);
         std::vector<float> width(257, 1.0f);
         COLORSPECTRUMTRP(10, 257, base.data(), width.data());
       }, 1, "plot.ps"},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.how);
    ChildResult r = run_child([&] {
      plot();
      e.end();
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, e.status);
    const std::string ps = read_file(e.file);
    EXPECT_EQ(pltfuzz::check_ps_text(ps), "");
    if (std::string(e.how) == "exit") {
      EXPECT_EQ(ps, closed);
    }
    fs::remove(e.file);
  }

  // The copies that KESTREL_OUTPUT asks for are finished and put in place
  // too, also for a plot drawn on no device of its own, and in a format
  // other than PostScript (a PNG file ends with its IEND chunk).
  for (const std::string copy : {"copy.ps", "copy.png"}) {
    SCOPED_TRACE(copy);
#ifndef PLT_WITH_PNG
    if (copy == "copy.png") continue;
#endif
    ChildResult r = run_child([&] {
      ::setenv("KESTREL_OUTPUT", copy.c_str(), 1);
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
      std::exit(0);
    });
    EXPECT_TRUE(r.exited && r.status == 0);
    const std::string bytes = read_file(copy);
    if (copy == "copy.ps") {
      EXPECT_EQ(pltfuzz::check_ps_text(bytes), "");
      EXPECT_NE(bytes.find("  820   820 M  1540   820 L"), std::string::npos);
    } else {
      ASSERT_GE(bytes.size(), 12u);
      EXPECT_EQ(bytes.compare(bytes.size() - 8, 4, "IEND"), 0);
    }
  }

  // A file the program opened on a unit of its own gets its trailer too.
  ChildResult r = run_child([] {
    UNIT_OPEN_TEXT(21, "mine.ps");
    PLINITIALIZE();
    PLOPEN(0.0f, 21, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    std::exit(0);
  });
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(pltfuzz::check_ps_file("mine.ps"), "");
}

// ---- The blow-up dialogue --------------------------------------------------------------

struct Zoom {
  float xoff, yoff, xfac, yfac;
};

// Runs USETZOOM with typed corners; the child writes the zoom to zoom.txt.
ChildResult blowup(const std::string& input) {
  return run_child(
      [] {
        PLINITIALIZE();
        PLOPEN(0.0f, 0, 0);
        USETZOOM(false, false);
        Zoom z{};
        GETZOOMABS(z.xoff, z.yoff, z.xfac, z.yfac);
        std::ofstream out("zoom.txt", std::ios::binary);
        out.write(reinterpret_cast<const char*>(&z), sizeof z);
        PLCLOSE();
        console_free("program went on");
      },
      input);
}

Zoom zoom_of_child() {
  Zoom z{NAN, NAN, NAN, NAN};
  std::ifstream in("zoom.txt", std::ios::binary);
  in.read(reinterpret_cast<char*>(&z), sizeof z);
  return z;
}

// Input that ends at either prompt leaves the zoom as it was; letters and
// numbers too large for a real repeat the prompt; corners far apart or on
// top of each other never give a zoom that loses the picture (a factor of
// zero, infinity or NaN).
TEST_F(Faults, BlowUpDialogueInput) {
  struct Case {
    const char* what;
    std::string input;
    int prompts;     // " point n: " prompts written
    bool unchanged;  // the zoom stays 0, 0, 1, 1
  };
  const std::string longline = std::string(300, '7') + " 1\n";
  const Case cases[] = {
      {"end at point 1", "", 1, true},
      {"end at point 2", "1 1\n", 2, true},
      {"letters, then end", "abc\nx y\n", 3, true},
      {"too large for a real", "1e39 1\n1 1e40\n", 3, true},
      {"overlong line", longline + "2 2\n", 3, true},
      {"corners far apart", "-3e38 -3e38\n3e38 3e38\n", 2, false},
      {"corners the same", "2 2\n2 2\n", 2, true},
      {"a normal blow-up", "1 1\n3 2\n", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("zoom.txt");
    ChildResult r = blowup(c.input);
    EXPECT_TRUE(r.exited && r.status == 0);
    EXPECT_NE(r.console.find(" program went on\n"), std::string::npos) << r.console;
    EXPECT_EQ(count_of(r.console, " point 1: ") + count_of(r.console, " point 2: "), c.prompts) << r.console;
    const Zoom z = zoom_of_child();
    for (float v : {z.xoff, z.yoff, z.xfac, z.yfac}) EXPECT_TRUE(std::isfinite(v)) << r.console;
    EXPECT_NE(z.xfac, 0.0f);
    EXPECT_NE(z.yfac, 0.0f);
    if (c.unchanged) {
      EXPECT_EQ(z.xoff, 0.0f);
      EXPECT_EQ(z.yoff, 0.0f);
      EXPECT_EQ(z.xfac, 1.0f);
      EXPECT_EQ(z.yfac, 1.0f);
    }
  }
}

}  // namespace
