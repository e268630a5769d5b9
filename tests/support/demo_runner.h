// The four demo programs run as a user runs them, for every test that runs
// one: the program started in a scratch directory of its own, its answers
// written to its standard input as its console asks for them, clicks sent
// into its plot window (XTest), and its console, files and window read
// back.  Linux only (posix_spawn and Xlib); the Windows build leaves the
// demo tests out (tests/windows/windows_tests.cmake).
//
// A test that runs a demo the way the suite always runs it plays the
// demo's entry of the table:
//
//   const DemoEntry& voltage = demo_entry("demo_voltage");
//   DemoRun demo = start_demo(voltage.program, "my_case", Background::reverse, "demo.png");
//   ASSERT_TRUE(play_dialogue(demo, voltage.dialogue));
//   ASSERT_EQ(demo.finish(), 0) << demo.errors();
//   ... voltage.pages pages in demo.png ...
//
// and a test of the dialogue itself gives its own answers:
//
//   const DemoResult r = run_demo("demo_fonts", "letter", "x\n", Background::reverse);
//   EXPECT_EQ(r.status, 0);  EXPECT_EQ(r.records, ...);
//
// Every demo opens the plot window: a run takes the X server's turn
// (screen_turn.h) before it starts one.  Without an X server (DISPLAY
// unset) a demo still runs up to its first plot, which is enough for the
// dialogues that end before it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <sys/types.h>

// ---- The table -------------------------------------------------------------------------

// One point of a demo's dialogue: when the console has shown `prompt`
// `times` times, write `answer` to the program's input, or, for a click,
// press and release the first button at pixel (x, y) of the plot window
// until the console shows `reply` once more (the demo throws away clicks
// that come before it waits for one).
struct DemoStep {
  std::string prompt;
  int times = 1;
  std::string answer;
  bool click = false;
  int x = 0, y = 0;
  std::string reply;
};

// A demo as the suite runs it.
struct DemoEntry {
  std::string program;             // built as demos/<program>
  std::vector<DemoStep> dialogue;  // the run the demo tests share
  int pages;                       // pages that run draws
  std::vector<std::string> files;  // files that run writes of its own accord
};

// A test over the table names its case by the program.
inline void PrintTo(const DemoEntry& entry, std::ostream* os) { *os << entry.program; }

// demo_voltage, demo_fonts, demo_squares and demo_colormap, in that order.
const std::vector<DemoEntry>& demo_table();
// The entry of one program (a test failure and the first entry when the
// program is not in the table).
const DemoEntry& demo_entry(const std::string& program);

// The PNG files of a plot of n pages: demo.png for one page, demo000.png,
// demo001.png, ... for more.
std::vector<std::string> page_files(int n);
// The answers of a dialogue in order, for a run that gives them all at once.
std::string answers_of(const std::vector<DemoStep>& dialogue);

// ---- A run -----------------------------------------------------------------------------

// KESTREL_BACKGROUND for the program: "white", or unset (reverse video).
enum class Background { white, reverse };

// A demo program running as a child of the test.  Its console goes to
// <dir>/stdout.txt, its error stream to <dir>/stderr.txt.  The program is
// killed when the run is dropped before it has ended.
struct DemoRun {
  pid_t pid = -1;
  int input = -1;  // the program's standard input
  std::string dir;

  DemoRun() = default;
  DemoRun(DemoRun&& other) noexcept;
  DemoRun& operator=(DemoRun&& other) noexcept;
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;
  ~DemoRun();

  std::string output() const;                // the console so far
  std::vector<std::string> records() const;  // the console, a record a line
  std::string errors() const;                // the error stream so far
  // How often `text` has shown on the console.
  int count(const std::string& text) const;
  // Waits, at most `seconds`, until `text` has shown `times` times.
  bool wait_for(const std::string& text, int times = 1, int seconds = 30) const;
  void send(const std::string& text) const;
  // Ends the input and waits for the program to end: its exit status, -1
  // when a signal ended it, -2 when it was still running after `seconds`
  // (it is then killed).
  int finish(int seconds = 60);
};

// Starts demos/<program> in the fresh scratch directory `scratch` (which
// becomes the test's current directory too), with the background given and
// KESTREL_OUTPUT set to `outputs` (unset when empty); every other variable
// comes from the test's environment, which is left as it is.
DemoRun start_demo(const std::string& program, const std::string& scratch, Background background,
                   const std::string& outputs = "");

// Plays the steps in order; false, with a test failure that names the
// step, when a prompt or a reply does not come.
bool play_dialogue(DemoRun& demo, const std::vector<DemoStep>& dialogue);

// A whole run with all the answers given at once, then the end of input.
struct DemoResult {
  int status;                        // as DemoRun::finish
  std::vector<std::string> records;  // the console
  std::string errors;                // the error stream
};
DemoResult run_demo(const std::string& program, const std::string& scratch, const std::string& answers,
                    Background background);

// ---- The plot window, as the user at the X server sees it --------------------------------

// True when DISPLAY names a server that takes a connection.
bool have_screen();

// The demo's plot window (title "PltLib"), its drawing-area size and the
// screen driver's scale for the 11 x 8.5 inch landscape page:
// max((w - 1) / 11, (h - 1) / 8.5) pixels per inch.  id 0: no such window.
struct PlotWindow {
  unsigned long id = 0;
  int w = 0, h = 0;
  float pixscale = 0.0f;
};
PlotWindow find_plot_window();

// A press and release of the first button at pixel (x, y) of the window.
void click_plot_window(const PlotWindow& window, int x, int y);

// Clicks at pixel (x, y) of the plot window until the console shows
// `reply` once more; false when it never does.
bool click_until(DemoRun& demo, int x, int y, const std::string& reply);

// Resizes the window as the user would by hand and waits, a bounded time,
// for the server to have done it; false when it has not.
bool resize_plot_window(const PlotWindow& window, int w, int h);

// What the window shows: 0xRRGGBB a pixel, rows from the top.
struct WindowPicture {
  int w = 0, h = 0;
  std::vector<unsigned long> px;
  // 0xDEADBEEF outside the picture.
  unsigned long at(int x, int y) const;
};
WindowPicture picture_of(const PlotWindow& window);
// Kept beside a case's files for a look (binary PPM).
void save_picture(const WindowPicture& picture, const std::string& path);
