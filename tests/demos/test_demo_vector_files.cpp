// The four demos, unchanged, drawn into PostScript, PDF and SVG files as
// well as their window: KESTREL_OUTPUT names the three files, and each
// reader's pages of the PDF and SVG must agree with Ghostscript's pages of
// the PostScript.  The demos open their window, so these runs need an X
// server; demo_colormap also waits for a click in it (XTest).
#include <gtest/gtest.h>
// gtest first: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "render_compare.h"
#include "demo_window.h"
#include "test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Demo {
  pid_t pid = -1;
  int input = -1;
  std::string dir;

  std::string output() const { return read_file(dir + "/stdout.txt"); }
  void send(const std::string& text) const {
    if (input >= 0) {
      EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
  }
  bool wait_for(const std::string& text, int n, int seconds = 30) const {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      if (count_of(output(), text) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Ends the input and waits for the program's end: its status, -2 when it
  // had to be killed.
  int finish(int seconds = 60) {
    if (input >= 0) close(input);
    input = -1;
    int status = 0;
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
};

// demos/<program> in a scratch directory of its own, drawing also into
// demo.ps, demo.pdf and demo.svg.
Demo start_demo(const std::string& program) {
  signal(SIGPIPE, SIG_IGN);
  Demo demo;
  demo.dir = enter_scratch_dir("vector_demo_" + program);
  setenv("KESTREL_OUTPUT", "demo.ps,demo.pdf,demo.svg", 1);
  unsetenv("KESTREL_BACKGROUND");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return demo;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, (demo.dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (demo.dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string path = std::string(PLT_BINARY_DIR) + "/demos/" + program;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  if (posix_spawn(&demo.pid, path.c_str(), &actions, nullptr, argv, environ) != 0) demo.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  demo.input = fds[1];
  unsetenv("KESTREL_OUTPUT");
  return demo;
}

// A click near the plot window's top left corner, until the demo answers
// with a colour record: a click that comes before the demo waits for it
// is discarded.
void click_corner_until(Demo& demo, const std::string& answer) {
  Display* d = user_display();
  const int before = count_of(demo.output(), answer);
  for (int attempt = 0; attempt < 50 && count_of(demo.output(), answer) == before; ++attempt) {
    const Window w = find_named(d, DefaultRootWindow(d), "PltLib");
    if (w) click_window(w, 2, 2);
    demo.wait_for(answer, before + 1, 1);
  }
}

class VectorDemos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !user_display()) GTEST_SKIP() << "needs an X server";
    const std::string missing = missing_readers();
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    take_screen_turn();
  }
};

// Three passes of the graph, one page each; all answers at once.
TEST_F(VectorDemos, Voltage) {
  Demo demo = start_demo("demo_voltage");
  demo.send("\n\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stderr.txt");
  expect_readers_agree("demo", 3);
}

// Screen only, the default file choice, 32 colours: four pages of glyphs.
TEST_F(VectorDemos, Fonts) {
  Demo demo = start_demo("demo_fonts");
  demo.send("\n\n\n\n\n\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stderr.txt");
  expect_readers_agree("demo", 4);
}

// Two colours: 2 * 2 + 1 frames, each a PLOPEN and so a page of its own.
TEST_F(VectorDemos, Squares) {
  Demo demo = start_demo("demo_squares");
  demo.send("\n2\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stderr.txt");
  expect_readers_agree("demo", 5);
}

// One pass at 100 per cent, ended by a click outside the triangle, then a
// saturation of 0.
TEST_F(VectorDemos, Colormap) {
  Demo demo = start_demo("demo_colormap");
  demo.send("100\n");
  ASSERT_TRUE(demo.wait_for(" Click on colors...", 1));
  click_corner_until(demo, " R G B  = ");
  ASSERT_TRUE(demo.wait_for(" Enter % saturation (0..300) : ", 2)) << demo.output();
  demo.send("0\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stderr.txt");
  expect_readers_agree("demo", 1);
}

}  // namespace
