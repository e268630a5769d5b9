// Helpers of the window tests: one screen test at a time on the X server
// (screen_turn.h),
// a second X connection that plays the user (synthetic pointer, keys and
// buttons through XTest, a resize by hand), and pixel reads of the surface.
// On Windows the user is played through the X server Wine draws on
// (windows/screen_user_win32.h).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "window/gwx_window.h"
#include "plt_internal.h"
#include "plt_records.h"
#include "screen_turn.h"
#include "test_platform.h"

#ifdef _WIN32
#include "windows/screen_user_win32.h"
#else
// gtest first: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// The plot window as the user sees it, from any thread: the screen's
// window record, without handing it the lines that wait (which is the
// drawing thread's business).
inline GwxWindow* users_window() { return screen_state().window; }

// The user's own connection to the server.
inline Display* user_display() {
  static Display* d = nullptr;
  if (!d) {
    XInitThreads();
    // A busy server may turn a connection away for a moment (EAGAIN).
    for (int i = 0; i < 50 && !d; ++i) {
      d = XOpenDisplay(nullptr);
      if (!d) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return d;
}

// Screen position of a drawing-area pixel of the plot window.
inline void window_to_root(int x, int y, int& rx, int& ry) {
  Display* d = user_display();
  Window child;
  XTranslateCoordinates(d, gwxWindowId(users_window()), DefaultRootWindow(d), x, y, &rx, &ry, &child);
}

// A property the test puts on the plot window: a window that lacks it is a
// new one, even when the server hands the new window the old one's id.
inline void mark_window() {
  Display* d = user_display();
  Atom mark = XInternAtom(d, "PLT_TEST_MARK", False);
  unsigned char one = 1;
  XChangeProperty(d, gwxWindowId(users_window()), mark, XA_INTEGER, 8, PropModeReplace, &one, 1);
  XSync(d, False);
}
inline bool window_marked() {
  Display* d = user_display();
  Atom mark = XInternAtom(d, "PLT_TEST_MARK", False);
  int n = 0;
  Atom* props = XListProperties(d, gwxWindowId(users_window()), &n);
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || props[i] == mark;
  if (props) XFree(props);
  return found;
}

inline void user_move(int x, int y) {
  Display* d = user_display();
  int rx, ry;
  window_to_root(x, y, rx, ry);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XSync(d, False);
}

inline void user_button(unsigned button, bool press) {
  Display* d = user_display();
  XTestFakeButtonEvent(d, button, press ? True : False, CurrentTime);
  XSync(d, False);
}

inline void user_key(KeySym sym) {
  Display* d = user_display();
  KeyCode code = XKeysymToKeycode(d, sym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XSync(d, False);
}

// Lets the window thread take in what the server has sent: once both
// connections are synced, every event the test's actions caused is on its
// way to the window thread, which reads up to a reply that comes behind
// them and handles what it read before it answers.  The bound only stops
// a broken layer from hanging the test.
inline void settle() {
  gwxSync(screen_window());
  if (user_display()) XSync(user_display(), False);
  EXPECT_TRUE(gwxSettle(screen_window(), 10000)) << "the window thread did not take in its events";
}
#endif

// Helpers for a window named by the test rather than the plot in hand
// (several windows open at once).

// Screen position of a drawing-area pixel of win.
inline void to_screen(GwxWindow* win, int x, int y, int& sx, int& sy) {
#ifdef _WIN32
  POINT p{x, y};
  ClientToScreen(reinterpret_cast<HWND>(gwxWindowId(win)), &p);
  sx = p.x;
  sy = p.y;
#else
  Display* d = user_display();
  Window child;
  XTranslateCoordinates(d, gwxWindowId(win), DefaultRootWindow(d), x, y, &sx, &sy, &child);
#endif
}

// Everything the user's actions caused has been taken in by win.
inline void settle_window(GwxWindow* win) {
  gwxSync(win);
#ifndef _WIN32
  XSync(user_display(), False);
#endif
  EXPECT_TRUE(gwxSettle(win, 10000)) << "the window thread did not take in its events";
}

// The user clicks button 1 at the drawing-area pixel (x, y) of win.
inline void click(GwxWindow* win, int x, int y) {
  int sx = 0, sy = 0;
  to_screen(win, x, y, sx, sy);
#ifdef _WIN32
  run_on_host("xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
#else
  Display* d = user_display();
  XTestFakeMotionEvent(d, DefaultScreen(d), sx, sy, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
#endif
}

// The user moves win by hand so that its drawing area's corner is at the
// screen position (x, y).
inline void user_place(GwxWindow* win, int x, int y) {
#ifdef _WIN32
  const HWND hwnd = reinterpret_cast<HWND>(gwxWindowId(win));
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE, 0);
  SetWindowPos(hwnd, nullptr, x + r.left, y + r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
#else
  Display* d = user_display();
  XMoveWindow(d, gwxWindowId(win), x, y);
  XSync(d, False);
#endif
  settle_window(win);
}

// Waits, a bounded time, until the window thread has queued an event.
inline bool wait_for_events(int millis = 2000) {
  for (int i = 0; i < millis / 5; ++i) {
    if (GWXNUMEVENTS(screen_window())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return GWXNUMEVENTS(screen_window()) != 0;
}

// Repeats a user action from another thread until stopped, so that a call
// which first discards the queue and then waits is sure to see one.
struct Repeater {
  std::atomic<bool> stop{false};
  std::thread worker;
  template <class F>
  explicit Repeater(F action) {
    worker = std::thread([this, action] {
      while (!stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        if (!stop.load()) action();
      }
    });
  }
  ~Repeater() {
    stop.store(true);
    worker.join();
  }
};

// The device table may hold the end of a run of segments for thinning
// until the next operation; a read-back sees everything drawn, so it is
// handed on first.
inline unsigned long surface_pixel(int x, int y) {
  devices_settle();
  auto p = gwxReadPixels(screen_window(), false, x, y, 1, 1);
  return p.empty() ? 0xDEADBEEFul : p[0];
}
inline unsigned long window_pixel(int x, int y) {
  devices_settle();
  auto p = gwxReadPixels(screen_window(), true, x, y, 1, 1);
  return p.empty() ? 0xDEADBEEFul : p[0];
}

// Screen state as the library leaves it before the first plot, with a
// white background unless a test asks for reverse video.
inline void fresh_screen_state(bool reverse = false) {
  if (reverse)
    unsetenv("KESTREL_BACKGROUND");
  else
    setenv("KESTREL_BACKGROUND", "white", 1);
  GW_CLOSE();
  PL_XWINI.nxwin = 1;
  PL_XWINI.nywin = 1;
  PL_XWINL.lwinopen = false;
  GW_REVFLAG();
}

// A colour table of the given packed values (index 1 first).
inline void set_color_table(std::initializer_list<int> values) {
  int k = 0;
  for (int v : values) {
    ++k;
    PL_COLORI.irgb[k] = v;
    PL_XWINI.icolpix[k] = -1;
  }
  PL_COLORI.ncolors = k;
}

// The window most window tests start from: a fresh driver state, white and
// black as colours 1 and 2, and a window on 0.7 of the screen.
inline void open_test_window() {
  screen_take_turn();
  fresh_screen_state();
  set_color_table({0xFFFFFF, 0x000000});
  GW_SETUP(0.7f);
  GW_INIT();
}

// What a call writes on standard output and on the error stream.
template <class F>
std::pair<std::string, std::string> streams_of(F call) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  call();
  std::fflush(stdout);
  std::string out = ::testing::internal::GetCapturedStdout();
  return {out, ::testing::internal::GetCapturedStderr()};
}
