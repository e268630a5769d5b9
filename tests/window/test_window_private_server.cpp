// Programs on an X server of their own: the server killed while the
// program draws or waits for a mark, the window's connection killed by
// another client (XKillClient), and a PseudoColor colormap that must get
// its cells back when a new window drops the colour table.  Each run is a
// child process (this program again, or a Fortran program) on a private
// Xvfb that the test starts and kills; a child that does not end within
// the bound is a hang and fails the run.
#include <gtest/gtest.h>

#include <fstream>
// gtest first: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "window/gwx_window.h"
#include "devices/screen.h"
#include "libPlt.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a child under ThreadSanitizer on a busy machine is slow, and
// only a hang takes this long.
constexpr int ChildBoundMillis = 60000;

int millis_left(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// ---- A private X server ---------------------------------------------------------------
struct Server {
  pid_t pid = -1;
  int number = -1;
  std::string name() const { return ":" + std::to_string(number); }
};

// Xvfb picks a free display number itself and writes it to -displayfd once
// it accepts connections.
Server start_server(const char* screen) {
  Server s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  auto until = Clock::now() + std::chrono::seconds(20);
  while (text.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, millis_left(until)) <= 0) break;
    char buf[32];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  s.pid = pid;
  if (text.find('\n') != std::string::npos) s.number = std::atoi(text.c_str());
  return s;
}

void end_server(Server& s, int sig) {
  if (s.pid < 0) return;
  kill(s.pid, sig);
  waitpid(s.pid, nullptr, 0);
  // A killed server leaves its lock and socket behind.  They are removed
  // only while the lock still names it: a new server started meanwhile
  // may already have taken the number over (as a stale lock allows), and
  // its socket must stay.
  std::string n = std::to_string(s.number);
  std::ifstream lock("/tmp/.X" + n + "-lock");
  long owner = -1;
  if (lock >> owner && owner == static_cast<long>(s.pid)) {
    unlink(("/tmp/.X" + n + "-lock").c_str());
    unlink(("/tmp/.X11-unix/X" + n).c_str());
  }
  s.pid = -1;
}

// ---- A child program ------------------------------------------------------------------
struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output
  int in = -1;   // its standard input
  std::string dir;
  std::string output;  // what it wrote so far
  size_t seen = 0;     // lines of output already taken by next_line
};

// argv[0] is the program; `mode` tells this program's child test what to do.
Child start_child(const Server& s, const std::vector<std::string>& argv, const std::string& mode,
                  const std::string& dir) {
  // A child that died early must fail the run, not end this program with
  // SIGPIPE when the test answers it.
  signal(SIGPIPE, SIG_IGN);
  Child c;
  c.dir = dir;
  int out[2], in[2];
  if (pipe(out) != 0 || pipe(in) != 0) return c;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    for (int fd : {out[0], out[1], in[0], in[1], err}) close(fd);
    setenv("DISPLAY", s.name().c_str(), 1);
    setenv("PLT_CHILD_MODE", mode.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(in[0]);
  c.pid = pid;
  c.out = out[0];
  c.in = in[1];
  return c;
}

// Reads what the child writes, until `done` holds or the time is up.
template <class Done>
bool read_until(Child& c, Clock::time_point until, Done done) {
  while (!done()) {
    pollfd p{c.out, POLLIN, 0};
    if (poll(&p, 1, millis_left(until)) <= 0) return false;
    char buf[4096];
    ssize_t n = read(c.out, buf, sizeof buf);
    if (n <= 0) return done();
    c.output.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// The next line of the child's output that starts with `prefix`.
bool wait_line(Child& c, const std::string& prefix, int millis, std::string* line = nullptr) {
  auto until = Clock::now() + std::chrono::milliseconds(millis);
  size_t found = std::string::npos;
  bool ok = read_until(c, until, [&] {
    for (size_t at = c.seen; at < c.output.size();) {
      size_t end = c.output.find('\n', at);
      if (end == std::string::npos) return false;
      if (c.output.compare(at, prefix.size(), prefix) == 0) {
        found = at;
        c.seen = end + 1;
        return true;
      }
      at = end + 1;
    }
    return false;
  });
  if (ok && line) *line = c.output.substr(found, c.output.find('\n', found) - found);
  return ok;
}

// Waits for the child's end: false (and the child killed) for a hang.
bool wait_exit(Child& c, int& status, int millis = ChildBoundMillis) {
  auto until = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    read_until(c, Clock::now() + std::chrono::milliseconds(20), [] { return false; });
    if (waitpid(c.pid, &status, WNOHANG) == c.pid) break;
    if (Clock::now() >= until) {
      kill(c.pid, SIGKILL);
      waitpid(c.pid, &status, 0);
      close(c.out);
      close(c.in);
      c.out = c.in = -1;
      return false;
    }
  }
  read_until(c, Clock::now() + std::chrono::milliseconds(1000), [] { return false; });
  close(c.out);
  close(c.in);
  c.out = c.in = -1;  // later reads find only what was read
  return true;
}

int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, end - at, line) == 0 && end - at == line.size()) ++n;
    at = end + 1;
  }
  return n;
}

// The message the window layer writes, once, when its connection goes.
std::string loss_message(const Server& s) {
  return "Kestrel.gwxioerror: connection to display \"" + s.name() + "\" lost; plot window closed";
}

// A PostScript file that PLCLOSE finished: its last two records are the trailer.
bool ends_with_trailer(const std::string& ps) {
  size_t t = ps.rfind("%%Trailer\n%%Pages: ");
  return t != std::string::npos && ps.find('\n', t + 10) == ps.size() - 1;
}

// The plot window on a server, found by its name (0 if there is none).
Window plot_window(Display* d) {
  Window root, parent, *children = nullptr, found = 0;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    char* name = nullptr;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
        XFetchName(d, children[i], &name) && name && std::string(name) == "PltLib")
      found = children[i];
    if (name) XFree(name);
  }
  if (children) XFree(children);
  return found;
}

std::vector<std::string> this_program_as_child() {
  return {"/proc/self/exe", "--gtest_filter=PrivateServerChild.DISABLED_Run",
          "--gtest_also_run_disabled_tests"};
}

#ifdef PLT_FORTRAN_X_LOSS
const char* const FortranProgram = PLT_FORTRAN_X_LOSS;
#else
const char* const FortranProgram = nullptr;
#endif

enum class Loss { Server, Client };

// One run: the child draws (mode "draw") or waits for a mark ("cursor");
// after `delay` the server dies or another client kills the window's
// connection.  The program must end by itself with status 0, say once on
// each stream that the window went, and finish plot.ps with PLCLOSE.
// When only the window's client was killed, a further PLOPEN on device 3
// must show a new window.
void lose_connection(Server& s, const std::vector<std::string>& program, const std::string& mode, Loss loss,
                     int delay, const std::string& dir) {
  SCOPED_TRACE(mode + (loss == Loss::Server ? ", server killed" : ", client killed") + " after " +
               std::to_string(delay) + " ms");
  Child c = start_child(s, program, mode, dir);
  ASSERT_TRUE(wait_line(c, "ready", ChildBoundMillis)) << c.output;
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::string key;
  Display* d = nullptr;
  if (loss == Loss::Server) {
    end_server(s, SIGKILL);
  } else {
    d = XOpenDisplay(s.name().c_str());
    ASSERT_NE(d, nullptr);
    Window w = plot_window(d);
    ASSERT_NE(w, 0u);
    XKillClient(d, w);
    XSync(d, False);
    // The program goes on and, asked for a window again, opens one.
    if (mode == "cursor") {
      EXPECT_TRUE(wait_line(c, "key", ChildBoundMillis, &key)) << c.output;
    }
    EXPECT_TRUE(wait_line(c, "reopened", ChildBoundMillis)) << c.output;
    EXPECT_NE(plot_window(d), 0u);
    [[maybe_unused]] ssize_t n = write(c.in, "\n", 1);
  }
  int status = 0;
  bool ended = wait_exit(c, status);
  if (d) XCloseDisplay(d);
  ASSERT_TRUE(ended) << "the program hung\n" << c.output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << c.output;
  // The wait ends as for a close request: key 283, of which a one-character
  // key keeps the low byte, 27.
  if (mode == "cursor" && key.empty()) wait_line(c, "key", 0, &key);
  if (mode == "cursor") {
    EXPECT_EQ(key, "key 27");
  }
  std::string err = read_file(dir + "/stderr.txt");
  EXPECT_EQ(count_lines(err, loss_message(s)), 1) << err;
  EXPECT_EQ(count_lines(c.output, loss_message(s)), 1) << c.output;
  EXPECT_TRUE(ends_with_trailer(read_file(dir + "/plot.ps")));
}

// Delays spread over the part of the run where the program draws (about
// 600 ms) or waits, from a seed the failure message shows.
std::vector<int> delays(int runs, int most, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, most);
  std::vector<int> out;
  for (int i = 0; i < runs; ++i) out.push_back(pick(gen));
  return out;
}

void server_killed_runs(const std::vector<std::string>& program, const std::string& mode, int runs,
                        int most) {
  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  int k = 0;
  for (int delay : delays(runs, most, seed)) {
    Server s = start_server("640x480x24");
    ASSERT_GE(s.number, 0) << "no private Xvfb";
    std::string dir = enter_scratch_dir("private_server_" + mode + std::to_string(k++));
    lose_connection(s, program, mode, Loss::Server, delay, dir);
    end_server(s, SIGKILL);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void client_killed_runs(const std::vector<std::string>& program, const std::string& mode, int runs,
                        int most) {
  unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  Server s = start_server("640x480x24");
  ASSERT_GE(s.number, 0) << "no private Xvfb";
  int k = 0;
  for (int delay : delays(runs, most, seed)) {
    std::string dir = enter_scratch_dir("private_client_" + mode + std::to_string(k++));
    setenv("PLT_CHILD_REOPEN", "1", 1);
    lose_connection(s, program, mode, Loss::Client, delay, dir);
    unsetenv("PLT_CHILD_REOPEN");
    if (::testing::Test::HasFatalFailure()) break;
  }
  end_server(s, SIGTERM);
}

// An X server resets when its last client leaves (the default, as on this
// private Xvfb) and turns away a connection that comes meanwhile; a program
// started just then must still get its window.  Each run makes that
// moment: the child leaves the server as its only client, then opens.
TEST(PrivateServer, ServerResettingAfterItsLastClientStillGivesTheWindow) {
  Server s = start_server("640x480x24");
  ASSERT_GE(s.number, 0) << "no private Xvfb";
  int without = 0;
  for (int k = 0; k < 100; ++k) {
    Child c = start_child(s, this_program_as_child(), "reset", enter_scratch_dir("private_reset"));
    int status = 0;
    ASSERT_TRUE(wait_exit(c, status)) << "the program hung\n" << c.output;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << c.output;
    if (c.output.find("no window") != std::string::npos) ++without;
  }
  end_server(s, SIGTERM);
  EXPECT_EQ(without, 0) << "programs of 100 that found no window";
}

TEST(PrivateServer, ServerKilledWhileDrawing) { server_killed_runs(this_program_as_child(), "draw", 8, 500); }
TEST(PrivateServer, ServerKilledWhileWaitingForMark) {
  server_killed_runs(this_program_as_child(), "cursor", 8, 200);
}
TEST(PrivateServer, ClientKilledWhileDrawing) { client_killed_runs(this_program_as_child(), "draw", 8, 500); }
TEST(PrivateServer, ClientKilledWhileWaitingForMark) {
  client_killed_runs(this_program_as_child(), "cursor", 8, 200);
}
// The same through the Fortran entry points, from gfortran's run-time.
TEST(PrivateServer, FortranProgramLosesItsServer) {
  if (!FortranProgram) GTEST_SKIP() << "built without Fortran";
  server_killed_runs({FortranProgram, "draw"}, "draw", 3, 500);
  server_killed_runs({FortranProgram, "cursor"}, "cursor", 3, 200);
}
TEST(PrivateServer, FortranProgramLosesItsWindow) {
  if (!FortranProgram) GTEST_SKIP() << "built without Fortran";
  client_killed_runs({FortranProgram, "cursor"}, "cursor", 3, 200);
}

// On a PseudoColor screen every colour of the table holds a colormap cell;
// Xvfb's 8-bit default colormap has 183 cells free.  Two windows one after
// the other each take 120: the second gets all its colours only if the
// first window's cells came back when its table was dropped.
TEST(PrivateServer, ColourCellsComeBackAtANewWindow) {
  Server s = start_server("640x480x8");
  ASSERT_GE(s.number, 0) << "no private Xvfb";
  std::string dir = enter_scratch_dir("private_cells");
  Child c = start_child(s, this_program_as_child(), "cells", dir);
  int status = 0;
  bool ended = wait_exit(c, status);
  end_server(s, SIGTERM);
  ASSERT_TRUE(ended) << "the program hung\n" << c.output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.output << read_file(dir + "/stderr.txt");
}

// A host program with its own X connection and its own error handler,
// set before libPlt's: errors of the host's connection still reach it,
// errors of the library's own connection do not.
TEST(PrivateServer, HostErrorHandlerKeepsItsErrors) {
  Server s = start_server("640x480x24");
  ASSERT_GE(s.number, 0) << "no private Xvfb";
  std::string dir = enter_scratch_dir("private_host");
  Child c = start_child(s, this_program_as_child(), "host", dir);
  int status = 0;
  bool ended = wait_exit(c, status);
  end_server(s, SIGTERM);
  ASSERT_TRUE(ended) << "the program hung\n" << c.output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.output << read_file(dir + "/stderr.txt");
}

// ---- The child's side ------------------------------------------------------------------
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Lines across the page, flushed every 20, for about 600 ms; a new page
// (PLOPEN) every 2,000 lines keeps the store in memory.
void draw_for_a_while() {
  auto until = Clock::now() + std::chrono::milliseconds(600);
  int n = 0;
  while (Clock::now() < until) {
    for (int i = 0; i < 20; ++i, ++n) {
      float x = 0.5f + static_cast<float>(n % 100) * 0.1f;
      PLOTABS(x, 0.5f, 3);
      PLOTABS(10.5f - x, 8.0f, 2);
    }
    PLFLUSH();
    if (n % 2000 == 0) PLOPEN(0.5f, 0, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void plot_child(bool cursor) {
  PLINITIALIZE();
  PLOPEN(0.5f, 0, 3);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 2.0f, 2);
  PLFLUSH();
  say("ready");
  if (cursor) {
    float x = 0.0f, y = 0.0f;
    char key = 0;
    GETCURSORXY(x, y, key);
    say("key " + std::to_string(static_cast<int>(key)));
    PLOTABS(3.0f, 3.0f, 2);
  } else {
    draw_for_a_while();
  }
  if (std::getenv("PLT_CHILD_REOPEN")) {
    PLOPEN(0.5f, 0, 3);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 2.0f, 2);
    PLFLUSH();
    say("reopened");
    char go;
    [[maybe_unused]] ssize_t n = read(0, &go, 1);
  }
  PLCLOSE();
}

void cells_child() {
  int w, h, depth;
  GwxWindow* win = GWXOPEN(w, h, depth);
  GWXWINOPEN(win, 0, 0, 200, 40);
  for (int i = 0; i < 120; ++i) {
    int handle = -1;
    GWXALLOCRGBCOLOR(win, i, 0, 100, handle);
  }
  GWXCLOSE(win);
  win = GWXOPEN(w, h, depth);
  GWXWINOPEN(win, 0, 0, 200, 40);
  for (int i = 0; i < 120; ++i) {
    int handle = -1;
    GWXALLOCRGBCOLOR(win, i, 200, 50, handle);
    GWXSETCOLOR(win, handle);
    GWXLINE(win, i, 10, i, 20);
  }
  std::vector<unsigned long> row = gwxReadPixels(win, false, 0, 15, 120, 1);
  ASSERT_EQ(row.size(), 120u);
  int wrong = 0;
  for (int i = 0; i < 120; ++i) wrong += row[i] != static_cast<unsigned long>((i << 16) | (200 << 8) | 50);
  EXPECT_EQ(wrong, 0) << "colours of the second window that found no cell";
  GWXCLOSE(win);
}

int host_errors = 0;
int host_error_handler(Display*, XErrorEvent*) {
  ++host_errors;
  return 0;
}

void host_child() {
  XSetErrorHandler(host_error_handler);
  Display* own = XOpenDisplay(nullptr);
  ASSERT_NE(own, nullptr);
  PLINITIALIZE();
  PLOPEN(0.5f, 0, 1);
  ASSERT_NE(gwxWindowId(screen_window()), 0u);
  Window root;
  int x, y;
  unsigned w, h, border, depth;
  XGetGeometry(own, 0x7FFFFFF, &root, &x, &y, &w, &h, &border, &depth);  // no such drawable
  EXPECT_EQ(host_errors, 1);
  XDestroyWindow(own, gwxWindowId(screen_window()));
  XSync(own, False);
  gwxReadPixels(screen_window(), true, 0, 0, 1, 1);  // a read of the window that is no more
  gwxSync(screen_window());
  EXPECT_EQ(host_errors, 1);
  PLCLOSE();
  XCloseDisplay(own);
}

// The program is the server's only client and leaves it, so the server
// resets, and opens its window at once: its connection comes during the
// reset.
void reset_child() {
  if (Display* d = XOpenDisplay(nullptr)) XCloseDisplay(d);
  PLINITIALIZE();
  PLOPEN(0.5f, 0, 1);
  say(gwxWindowId(screen_window()) != 0 ? "window" : "no window");
  PLCLOSE();
}

TEST(PrivateServerChild, DISABLED_Run) {
  const char* mode = std::getenv("PLT_CHILD_MODE");
  ASSERT_NE(mode, nullptr);
  if (std::string(mode) == "cells")
    cells_child();
  else if (std::string(mode) == "host")
    host_child();
  else if (std::string(mode) == "reset")
    reset_child();
  else
    plot_child(std::string(mode) == "cursor");
  std::fflush(stdout);
  std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

}  // namespace
