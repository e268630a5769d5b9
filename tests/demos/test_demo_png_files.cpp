// The four demos, unchanged, drawn into PNG files as well: KESTREL_OUTPUT
// names a PNG file and a PostScript file, so every page a demo draws goes
// into both, and each PNG page must agree with Ghostscript's rendering of
// the same PostScript page.  The demos open their window: these cases take
// the X server in turn with the other window tests.
#include <gtest/gtest.h>

#ifdef PLT_WITH_PNG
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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "plt_internal.h"
#include "test_png_support.h"
#include "demo_window.h"
#include "test_support.h"

extern char** environ;
#endif

namespace {

#ifdef PLT_WITH_PNG

using Clock = std::chrono::steady_clock;

// A click at pixel (x, y) of the plot window.
void click_in_plot_window(int x, int y) {
  Display* d = user_display();
  const Window w = find_named(d, DefaultRootWindow(d), "PltLib");
  ASSERT_NE(w, 0u);
  click_window(w, x, y);
}

// A demo program running in a scratch directory, its console in stdout.txt.
struct Demo {
  pid_t pid = -1;
  int input = -1;
  std::string dir;

  void send(const std::string& text) const {
    if (input >= 0) {
      EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
  }
  bool wait_for(const std::string& text) const {
    for (auto end = Clock::now() + std::chrono::seconds(30); Clock::now() < end;) {
      if (read_file(dir + "/stdout.txt").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Ends the input and waits for the end; -2 after 60 s (then killed).
  int finish() {
    if (input >= 0) close(input);
    input = -1;
    int status = 0;
    for (auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }
};

Demo start_demo(const std::string& program) {
  signal(SIGPIPE, SIG_IGN);
  Demo demo;
  demo.dir = enter_scratch_dir("png_demo_" + program);
  setenv("KESTREL_OUTPUT", "demo.png,demo.ps", 1);
  setenv("KESTREL_BACKGROUND", "white", 1);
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

// demo000.png, demo001.png, ...: one file a page.
std::vector<std::string> numbered_pages(int n) {
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back(numbered_file_name("demo.png", k));
  return names;
}

class PngDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !user_display()) GTEST_SKIP() << "needs an X server";
    take_screen_turn();
  }
};

// Three passes of the graph, each a page of its own.
TEST_F(PngDemo, Voltage) {
  Demo demo = start_demo("demo_voltage");
  demo.send("\n\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stdout.txt");
  pngtest::expect_like_ghostscript(numbered_pages(3), "demo.ps");
}

// No PostScript of its own, default file choice, 32 colours: four pages.
TEST_F(PngDemo, Fonts) {
  Demo demo = start_demo("demo_fonts");
  demo.send("-1\n0\n\n\n\n\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stdout.txt");
  pngtest::expect_like_ghostscript(numbered_pages(4), "demo.ps");
}

// Double buffered, 3 colours: 2 * 3 + 1 frames, a page each.
TEST_F(PngDemo, Squares) {
  Demo demo = start_demo("demo_squares");
  demo.send("\n3\n\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stdout.txt");
  pngtest::expect_like_ghostscript(numbered_pages(7), "demo.ps");
}

// One pass at 100 % saturation, ended by a click far outside the triangle
// (the window's top-left corner): one page.
TEST_F(PngDemo, Colormap) {
  Demo demo = start_demo("demo_colormap");
  demo.send("100\n");
  ASSERT_TRUE(demo.wait_for("Click on colors..."));
  click_in_plot_window(2, 2);
  ASSERT_TRUE(demo.wait_for(" R G B  ="));
  demo.send("0\n");
  ASSERT_EQ(demo.finish(), 0) << read_file(demo.dir + "/stdout.txt");
  pngtest::expect_like_ghostscript({"demo.png"}, "demo.ps");
}

#endif

}  // namespace
