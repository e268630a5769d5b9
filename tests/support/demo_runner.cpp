/*
 * Runs a demo as a child process, fed through a pipe and watched through files and an X
 * connection. start_demo hands back a DemoRun that owns the child's pid and the pipe's write end.
 * play_dialogue waits on the growing console file and writes or clicks step by step, then finish
 * closes the input and collects the status. Since the console is a file, it can be searched from
 * its start at any time, even after the child has ended. The window functions share one display
 * connection, opened on first use.
 */
#include "demo_runner.h"

#include <gtest/gtest.h>
// gtest first: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "plt_internal.h"
#include "screen_turn.h"
#include "test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

DemoStep answer_at(const std::string& prompt, int times, const std::string& answer) {
  DemoStep step;
  step.prompt = prompt;
  step.times = times;
  step.answer = answer;
  return step;
}

// The answer stays empty, so a click step writes nothing to the program's input; `reply` must be
// text the click itself brings out, as it is the only sign that the click arrived.
DemoStep click_at(const std::string& prompt, int times, int x, int y, const std::string& reply) {
  DemoStep step;
  step.prompt = prompt;
  step.times = times;
  step.click = true;
  step.x = x;
  step.y = y;
  step.reply = reply;
  return step;
}

std::vector<DemoEntry> make_table() {
  std::vector<DemoEntry> table;
  // Three passes of the graph, each a page of its own, each ended by an
  // empty answer; black-and-white PostScript into plot.ps besides.
  table.push_back({"demo_voltage",
                   {answer_at("<cr> to cycle colors", 1, "\n"), answer_at("<cr> to cycle colors", 2, "\n"),
                    answer_at("<cr> to cycle colors", 3, "\n")},
                   3,
                   {"plot.ps"}});
  // Blank answers take the defaults: no PostScript of its own (-1), the
  // default file (0), 32 colours; then an empty answer after each of the
  // four pages, one a stroke-text routine.
  DemoEntry fonts{"demo_fonts",
                  {answer_at("Enter -1 for no PS, 0 for B&W PS, 1 for color PS", 1, "\n"),
                   answer_at("Enter -1 for separate PSfiles", 1, "\n"),
                   answer_at("Enter # colors (0 or 1 gives no colors)", 1, "\n")},
                  4,
                  {}};
  // The prompt is the same on each page and counts run from the start of the console, so page 3
  // waits for its third showing.
  for (int page = 1; page <= 4; ++page) fonts.dialogue.push_back(answer_at("Hit return to proceed...", page, "\n"));
  table.push_back(fonts);
  // Double buffered (blank), 3 colours: 2 * 3 + 1 frames, each a PLOPEN
  // and so a page of its own; an empty answer at the recycle prompt ends.
  // (The default 64 colours would be 129 pages.)
  table.push_back({"demo_squares",
                   {answer_at("Double buffer? (Y/n)", 1, "\n"),
                    answer_at("Enter # colors (0 or 1 gives no colors)", 1, "3\n"),
                    answer_at("Hit return to end test, R to recycle", 1, "\n")},
                   7,
                   {}});
  // One pass at 100 % saturation: one page; a click at the window's
  // top-left corner, far outside the triangle, prints its values and ends
  // the pass; a saturation of 0 ends the program.
  table.push_back({"demo_colormap",
                   {answer_at("Enter % saturation (0..300) : ", 1, "100\n"),
                    click_at("Click on colors...", 1, 2, 2, " R G B  = "),
                    answer_at("Enter % saturation (0..300) : ", 2, "0\n")},
                   1,
                   {}});
  return table;
}

// One connection serves every window function and stays open. After about a second of failed tries
// (50 times 20 ms) the result is null, and the next call tries again.
Display* user_display() {
  static Display* d = nullptr;
  if (!d && std::getenv("DISPLAY")) {
    // A busy server may turn a connection away for a moment (EAGAIN).
    for (int i = 0; i < 50 && !d; ++i) {
      d = XOpenDisplay(nullptr);
      if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return d;
}

// The window named `name` at or below w (0 when there is none).
Window find_named(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    const bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) return w;
  }
  // A window manager may wrap the window in a frame of its own, so the search goes down through
  // all children, depth first, and stops at the first match.
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_named(d, kids[i], name);
    if (kids) XFree(kids);
  }
  return found;
}

// The test's environment without KESTREL_BACKGROUND and KESTREL_OUTPUT,
// then the program's own values of them.
std::vector<std::string> child_environment(Background background, const std::string& outputs) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    // The equals sign is part of the comparison, so a variable whose name merely begins the same
    // way is passed on.
    if (var.rfind("KESTREL_BACKGROUND=", 0) == 0 || var.rfind("KESTREL_OUTPUT=", 0) == 0) continue;
    env.push_back(var);
  }
  if (background == Background::white) env.push_back("KESTREL_BACKGROUND=white");
  if (!outputs.empty()) env.push_back("KESTREL_OUTPUT=" + outputs);
  return env;
}

// A program still running when its run is dropped (a test that stopped
// half way) is killed: it would keep its window on the server.
void end_child(DemoRun& run) {
  // Both fields go back to -1, so a second call does nothing and a pid already collected is never
  // signalled. The waitpid after the kill keeps a zombie from staying behind.
  if (run.input >= 0) close(run.input);
  run.input = -1;
  if (run.pid > 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
  }
  run.pid = -1;
}

}  // namespace

// ---- The table -------------------------------------------------------------------------

const std::vector<DemoEntry>& demo_table() {
  // Built on the first call and never changed, so references to its entries stay valid for the
  // rest of the program.
  static const std::vector<DemoEntry> table = make_table();
  return table;
}

const DemoEntry& demo_entry(const std::string& program) {
  for (const DemoEntry& e : demo_table())
    if (e.program == program) return e;
  ADD_FAILURE() << program << " is not a demo of the table";
  // The caller gets a reference and needs a real entry behind it, even after the failure.
  return demo_table().front();
}

std::string answers_of(const std::vector<DemoStep>& dialogue) {
  std::string answers;
  // Click steps add nothing. For demo_squares the result is an empty line, a line with 3 and
  // another empty line.
  for (const DemoStep& step : dialogue) answers += step.answer;
  return answers;
}

// ---- A run -----------------------------------------------------------------------------

DemoRun::DemoRun(DemoRun&& other) noexcept : pid(other.pid), input(other.input), dir(std::move(other.dir)) {
  // The source gives up the child here; otherwise its destructor would kill the program the new
  // object now owns.
  other.pid = -1;
  other.input = -1;
}

DemoRun& DemoRun::operator=(DemoRun&& other) noexcept {
  if (this != &other) {
    // The run held until now is killed before its fields are overwritten, or its pid and pipe
    // would be lost. The self check above keeps an object from killing its own child.
    end_child(*this);
    pid = other.pid;
    input = other.input;
    dir = std::move(other.dir);
    other.pid = -1;
    other.input = -1;
  }
  return *this;
}

DemoRun::~DemoRun() { end_child(*this); }

std::string DemoRun::output() const { return read_file(dir + "/stdout.txt"); }
std::vector<std::string> DemoRun::records() const { return read_lines(dir + "/stdout.txt"); }
std::string DemoRun::errors() const { return read_file(dir + "/stderr.txt"); }

int DemoRun::count(const std::string& text) const {
  const std::string out = output();
  int n = 0;
  // The search moves on by one character, so overlapping matches count too: "aa" is found twice in
  // "aaa".
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// `times` is a total since the program started, not since this call. The file is read afresh every
// 5 ms.
bool DemoRun::wait_for(const std::string& text, int times, int seconds) const {
  for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    if (count(text) >= times) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look catches text that came during the final sleep, and gives a wait of 0 seconds one
  // real check.
  return count(text) >= times;
}

void DemoRun::send(const std::string& text) const {
  if (input >= 0) {
    // A short write counts as a failure too, since the program would then see only part of its
    // answer.
    EXPECT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
}

int DemoRun::finish(int seconds) {
  // The input is closed before the wait, so a program still reading gets end of file instead of
  // blocking until the time is up.
  if (input >= 0) close(input);
  input = -1;
  if (pid <= 0) return -2;
  int status = 0;
  // The value -2 also marks a child not yet collected. Exit statuses run from 0 to 255, so neither
  // -1 nor -2 can be mistaken for one.
  int result = -2;
  for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (result == -2) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
  return result;
}

DemoRun start_demo(const std::string& program, const std::string& scratch, Background background,
                   const std::string& outputs) {
  signal(SIGPIPE, SIG_IGN);  // a demo that has ended must not end the test
  screen_take_turn();
  DemoRun demo;
  demo.dir = enter_scratch_dir(scratch);
  int fds[2];
  // Close-on-exec: a later demo must not hold this one's input open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for " << program;
    return demo;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made on descriptor 0 loses the close-on-exec flag, while both original pipe ends
  // close when the demo starts.
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, (demo.dir + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (demo.dir + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string path = std::string(PLT_BINARY_DIR) + "/demos/" + program;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  std::vector<std::string> env = child_environment(background, outputs);
  std::vector<char*> envp;
  // The pointers are taken once `env` is complete, because a later push_back could move the
  // strings; `env` must outlive the spawn call.
  for (std::string& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  if (posix_spawn(&demo.pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
    // A failed spawn leaves the pid unspecified, and end_child would signal whatever it held.
    demo.pid = -1;
    ADD_FAILURE() << "cannot start " << path;
  }
  posix_spawn_file_actions_destroy(&actions);
  // With the test's copy of the read end closed, writing to a demo that has ended fails at once
  // instead of filling the pipe.
  close(fds[0]);
  demo.input = fds[1];
  return demo;
}

bool play_dialogue(DemoRun& demo, const std::vector<DemoStep>& dialogue) {
  for (const DemoStep& step : dialogue) {
    if (!demo.wait_for(step.prompt, step.times)) {
      ADD_FAILURE() << "the console never showed \"" << step.prompt << "\" " << step.times << " times:\n"
                    << demo.output() << demo.errors();
      return false;
    }
    if (!step.click) {
      demo.send(step.answer);
    } else if (!click_until(demo, step.x, step.y, step.reply)) {
      ADD_FAILURE() << "no \"" << step.reply << "\" after clicks at (" << step.x << ", " << step.y << "):\n"
                    << demo.output() << demo.errors();
      return false;
    }
  }
  return true;
}

DemoResult run_demo(const std::string& program, const std::string& scratch, const std::string& answers,
                    Background background) {
  DemoRun demo = start_demo(program, scratch, background);
  demo.send(answers);
  // Answers already in the pipe stay readable after finish closes it. The files are read only
  // afterwards, when the output is complete.
  const int status = demo.finish();
  return {status, demo.records(), demo.errors()};
}

// ---- The plot window -------------------------------------------------------------------

bool have_screen() { return std::getenv("DISPLAY") && user_display(); }

PlotWindow find_plot_window() {
  PlotWindow pw;
  Display* d = user_display();
  if (!d) return pw;
  pw.id = find_named(d, DefaultRootWindow(d), "PltLib");
  if (!pw.id) return pw;
  XWindowAttributes a;
  XGetWindowAttributes(d, pw.id, &a);
  pw.w = a.width;
  pw.h = a.height;
  // The larger of the two scales wins: 1101 x 851 gives 100 both ways, while 2201 x 851 gives 200
  // from the width.
  pw.pixscale = std::max(static_cast<float>(pw.w - 1) / 11.0f, static_cast<float>(pw.h - 1) / 8.5f);
  return pw;
}

void click_plot_window(const PlotWindow& window, int x, int y) {
  Display* d = user_display();
  if (!d || !window.id) return;
  int rx, ry;
  Window child;
  // XTest moves the pointer in screen coordinates, so the window's pixel is translated to the root
  // window first.
  XTranslateCoordinates(d, window.id, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}

bool click_until(DemoRun& demo, int x, int y, const std::string& reply) {
  // Taken before the first click, so that an earlier showing of the same reply does not pass for a
  // new one.
  const int before = demo.count(reply);
  for (int attempt = 0; attempt < 50 && demo.count(reply) == before; ++attempt) {
    // Looked up again each time: the window may be mapped only now.
    click_plot_window(find_plot_window(), x, y);
    // Up to a second for the reply before clicking again, at most 50 clicks in all; the loop
    // condition counts the reply itself.
    demo.wait_for(reply, before + 1, 1);
  }
  return demo.count(reply) > before;
}

bool resize_plot_window(const PlotWindow& window, int w, int h) {
  Display* d = user_display();
  if (!d || !window.id) return false;
  XResizeWindow(d, window.id, w, h);
  XSync(d, False);
  // XSync only shows that the request was handled; a window manager may apply the size later or
  // choose another, hence the polling.
  for (auto end = Clock::now() + std::chrono::seconds(3); Clock::now() < end;) {
    XWindowAttributes a;
    XGetWindowAttributes(d, window.id, &a);
    if (a.width == w && a.height == h) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

unsigned long WindowPicture::at(int x, int y) const {
  // No pixel from picture_of can equal this value, as those are masked to 24 bits.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEFul;
  return px[static_cast<size_t>(y) * w + x];
}

WindowPicture picture_of(const PlotWindow& window) {
  WindowPicture p;
  Display* d = user_display();
  if (!d || !window.id) return p;
  XSync(d, False);
  // The size comes from `window`, not from the server, so after a resize the caller needs a new
  // find_plot_window first.
  XImage* im = XGetImage(d, window.id, 0, 0, window.w, window.h, AllPlanes, ZPixmap);
  if (!im) return p;
  p.w = window.w;
  p.h = window.h;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) p.px[static_cast<size_t>(y) * p.w + x] = XGetPixel(im, x, y) & 0xFFFFFFul;
  XDestroyImage(im);
  return p;
}

void save_picture(const WindowPicture& picture, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", picture.w, picture.h);
  // Red, green and blue go out in that order, one byte each: 0xFF8000 becomes 255, 128, 0.
  for (unsigned long v : picture.px) {
    std::fputc(static_cast<int>((v >> 16) & 255), f);
    std::fputc(static_cast<int>((v >> 8) & 255), f);
    std::fputc(static_cast<int>(v & 255), f);
  }
  std::fclose(f);
}

// Numbering starts at 0, so three pages use 0, 1 and 2; no pages give an empty list.
std::vector<std::string> page_files(int n) {
  if (n == 1) return {"demo.png"};
  std::vector<std::string> names;
  for (int k = 0; k < n; ++k) names.push_back(numbered_file_name("demo.png", k));
  return names;
}
