// PLSTATUS: the outcome of the plot's last call that can fail, which a
// program reads instead of hearing the messages: a failed PLSAVE, a file
// that could not be written, a closed plot.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
// writes just fail): the write error while drawing shows at once, and
// PLCLOSE, which cannot put the file in place, says 2 itself.  The child
// exits with the two statuses.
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
