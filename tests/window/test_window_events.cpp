// The window layer's window, thread and event queue, driven by synthetic
// input from a second X connection: keys, buttons, the close box, size
// changes by hand and by request, and the cursor wait.
#include <cmath>
#include <vector>

#include "screen_support.h"
#ifndef _WIN32
// After gtest (inside the support header): Xlib's macros clash with its names.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

// Event records come from nothrow new; a test makes it fail for a while.
std::atomic<bool> fail_nothrow_new{false};

namespace {

struct Ev {
  int type, x, y, state;
  bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Ev& e) {
  return o << "(" << e.type << "," << e.x << "," << e.y << "," << e.state << ")";
}

class ScreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    open_test_window();
    ASSERT_TRUE(PL_XWINL.lwinopen);
    settle();
    drain();
  }
  void TearDown() override { GW_CLOSE(); }

  // Every queued event, expose events left out unless asked for.
  std::vector<Ev> drain(bool exposes = false) {
    std::vector<Ev> out;
    while (GWXNUMEVENTS(screen_window())) {
      Ev e{};
      GWXEVENT(screen_window(), e.type, e.x, e.y, e.state);
      if (exposes || e.type != 12) out.push_back(e);
    }
    return out;
  }
  void send_close_request() {
#ifdef _WIN32
    user_close_request();
#else
    Display* d = user_display();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = gwxWindowId(screen_window());
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, gwxWindowId(screen_window()), False, NoEventMask, &ev);
    XSync(d, False);
#endif
  }
#ifdef _WIN32
  // Where the drawing area lies inside the outer rectangle.
  static void frame_offset(int& fx, int& fy) {
    RECT r;
    POINT p{0, 0};
    GetWindowRect(plot_window(), &r);
    ClientToScreen(plot_window(), &p);
    fx = p.x - r.left;
    fy = p.y - r.top;
  }
#endif
};

TEST_F(ScreenWindow, ClassAndTitle) {
#ifdef _WIN32
  char name[64] = {};
  ASSERT_GT(GetClassNameA(plot_window(), name, sizeof name), 0);
  EXPECT_STREQ(name, "PltLib");
  ASSERT_GT(GetWindowTextA(plot_window(), name, sizeof name), 0);
  EXPECT_STREQ(name, "PltLib");
#else
  Display* d = user_display();
  char* name = nullptr;
  ASSERT_TRUE(XFetchName(d, gwxWindowId(screen_window()), &name));
  EXPECT_STREQ(name, "PltLib");
  XFree(name);
  XClassHint cls;
  ASSERT_TRUE(XGetClassHint(d, gwxWindowId(screen_window()), &cls));
  EXPECT_STREQ(cls.res_name, "PltLib");
  EXPECT_STREQ(cls.res_class, "PltLib");
  XFree(cls.res_name);
  XFree(cls.res_class);
#endif
}

TEST_F(ScreenWindow, KeysQueueTheirCodes) {
  user_move(40, 50);
  settle();
  user_key(XK_a);
  user_key(XK_Escape);  // ignored
  user_key(XK_F10);     // the menu key
  user_key(XK_7);
  settle();
  std::vector<Ev> want = {{2, 40, 50, 97}, {2, 40, 50, 377}, {2, 40, 50, 55}};
  EXPECT_EQ(drain(), want);
}

#ifdef _WIN32
// The console the user types the answers in keeps the keyboard while the
// pointer passes over the plot; a click brings the plot forward with it.
TEST_F(ScreenWindow, FocusOnlyOnClick) {
  HWND other = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "other", WS_POPUP | WS_VISIBLE, 800, 600, 100, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(other);
  SetFocus(other);
  user_move(300, 300);
  user_move(10, 10);
  settle();
  EXPECT_EQ(GetForegroundWindow(), other) << "a pointer passing over takes nothing";
  user_button(1, true);
  user_button(1, false);
  settle();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(plot_window(), nullptr), &info);
  EXPECT_EQ(GetForegroundWindow(), plot_window());
  EXPECT_EQ(info.hwndFocus, plot_window());
  DestroyWindow(other);
}
#else
TEST_F(ScreenWindow, FocusFollowsPointer) {
  Display* d = user_display();
  XSetInputFocus(d, DefaultRootWindow(d), RevertToNone, CurrentTime);
  user_move(500, 500);
  user_move(10, 10);
  settle();
  Window focus;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  EXPECT_EQ(focus, gwxWindowId(screen_window()));
}
#endif

TEST_F(ScreenWindow, CloseBoxQueuesKeyAndWindowStays) {
  send_close_request();
  settle();
  std::vector<Ev> want = {{2, 0, 0, 283}};
  EXPECT_EQ(drain(), want);
  EXPECT_NE(gwxWindowId(screen_window()), 0ul);
  int x, y, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 694);
}

TEST_F(ScreenWindow, ButtonsPressesAndReleases) {
  user_move(100, 200);
  user_button(1, true);
  user_button(1, false);
  user_button(2, true);
  user_button(2, false);
  // Left click with the right button held reads as the middle button.
  user_button(3, true);
  user_button(1, true);
  user_button(1, false);
  user_button(3, false);
  settle();
  std::vector<Ev> want = {{4, 100, 200, 1}, {5, 100, 200, 1}, {4, 100, 200, 2}, {5, 100, 200, 2},
                          {4, 100, 200, 3}, {4, 100, 200, 2}, {5, 100, 200, 2}, {5, 100, 200, 3}};
  EXPECT_EQ(drain(), want);
}

TEST_F(ScreenWindow, QueueOperations) {
  EXPECT_EQ(GWXNUMEVENTS(screen_window()), 0);
  ::testing::internal::CaptureStdout();
  Ev e{7, 8, 9, 10};
  GWXEVENT(screen_window(), e.type, e.x, e.y, e.state);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: No Events to remove!\n");
  EXPECT_EQ(e, (Ev{7, 8, 9, 10}));
  EXPECT_EQ(GWXGETEVENT(screen_window(), 4, e.x, e.y, e.state), -1);
  EXPECT_EQ(e, (Ev{7, 8, 9, 10}));

  user_move(20, 30);
  user_button(1, true);
  user_button(1, false);
  user_key(XK_b);
  settle();
  EXPECT_EQ(GWXNUMEVENTS(screen_window()), 1);  // a flag, not a count
  // (4, 5, 2): taking the 5 leaves (4, 2), and a new event goes after the 2.
  Ev got{};
  EXPECT_EQ(GWXGETEVENT(screen_window(), 5, got.x, got.y, got.state), 0);
  EXPECT_EQ(got, (Ev{0, 20, 30, 1}));
  user_key(XK_c);
  settle();
  std::vector<Ev> want = {{4, 20, 30, 1}, {2, 20, 30, 98}, {2, 20, 30, 99}};
  EXPECT_EQ(drain(), want);
}

TEST_F(ScreenWindow, ExposeOnRepaint) {
  // Another window put over ours and taken away makes ours repaint.
#ifdef _WIN32
  // (A window system that keeps each window's picture, as Wine and the
  // desktop compositor do, repaints an uncovered window without asking it:
  // here the system is told that the window needs painting.)
  RedrawWindow(plot_window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
  settle();
#else
  Display* d = user_display();
  Window cover = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 300, 0, 0, 0);
  XSetWindowAttributes a;
  a.override_redirect = True;
  XChangeWindowAttributes(d, cover, CWOverrideRedirect, &a);
  XMapRaised(d, cover);
  XSync(d, False);
  settle();
  XDestroyWindow(d, cover);
  XSync(d, False);
  settle();
#endif
  std::vector<Ev> got = drain(true);
  ASSERT_FALSE(got.empty());
  for (const Ev& e : got) EXPECT_EQ(e, (Ev{12, 694, 537, 1}));
  // The repaint copied the surface back: the window is white again there.
  EXPECT_EQ(window_pixel(100, 100), 0xFFFFFFul);
}

TEST_F(ScreenWindow, ResizeByRequestAndByHand) {
  GWXRESIZE(screen_window(), 500, 400);
  int x, y, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 400);
  settle();
  // Only the repaint announces itself, with the new size.
  std::vector<Ev> got = drain(true);
  EXPECT_LE(got.size(), 1u);
  for (const Ev& e : got) EXPECT_EQ(e, (Ev{12, 500, 400, 1}));

#ifdef _WIN32
  user_resize(640, 480);
#else
  Display* d = user_display();
  XResizeWindow(d, gwxWindowId(screen_window()), 640, 480);
  XSync(d, False);
#endif
  settle();
  got = drain(true);
  ASSERT_GE(got.size(), 1u);
  EXPECT_LE(got.size(), 2u);  // the size change and the repaint
  for (const Ev& e : got) EXPECT_EQ(e, (Ev{12, 640, 480, 1}));
}

TEST_F(ScreenWindow, CursorIgnoresEarlierClicks) {
  user_move(10, 10);
  for (int i = 0; i < 3; ++i) {
    user_button(1, true);
    user_button(1, false);
  }
  settle();
  int x = -1, y = -1, state = -1;
  {
    Repeater r([] {
      user_move(50, 60);
      user_button(3, true);
      user_button(3, false);
    });
    GWXCURS(screen_window(), x, y, state);
  }
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 60);
  EXPECT_EQ(state, 3);
}

TEST_F(ScreenWindow, CursorTakesKeys) {
  int x = -1, y = -1, state = -1;
  {
    Repeater r([] {
      user_move(70, 80);
      user_key(XK_q);
    });
    GWXCURS(screen_window(), x, y, state);
  }
  EXPECT_EQ(state, 113);
  EXPECT_EQ(x, 70);
  EXPECT_EQ(y, 80);
}

// GW_CURS reads pixel (px, py) of the 694 x 537 area back as (px, 537 - py)
// / 63.058823: (0, 536) as (0, 0.015858), one pixel above the page's corner,
// and (693, 1) as (10.989739, 536 / 63.058823 = 8.5).
TEST_F(ScreenWindow, DriverCursorPositions) {
  struct Case {
    int px, py;
    float x, y;
  } cases[] = {{0, 536, 0.0f, 0.015858f}, {693, 1, 10.989739f, 8.5f}};
  for (const Case& c : cases) {
    float x = -1.0f, y = -1.0f;
    int key = -1;
    {
      Repeater r([&c] {
        user_move(c.px, c.py);
        user_button(1, true);
        user_button(1, false);
      });
      GW_CURS(x, y, key);
    }
    EXPECT_EQ(key, 1);
    EXPECT_NEAR(x, c.x, 1e-5f) << c.px;
    EXPECT_NEAR(y, c.y, 1e-5f) << c.py;
    EXPECT_EQ(PL_XWINI.ixcur, c.px);
    EXPECT_EQ(PL_XWINI.iycur, 537 - c.py);
  }
}

// The user closes the window while the program waits for a mark: the
// request comes back as key 283 and the program goes on.
TEST_F(ScreenWindow, CloseWhileWaitingForMark) {
  float x = -1.0f, y = -1.0f;
  int key = -1;
  {
    Repeater r([this] { send_close_request(); });
    GW_CURS(x, y, key);
  }
  EXPECT_EQ(key, 283);
  EXPECT_EQ(x, 0.0f);
  EXPECT_FLOAT_EQ(y, 537.0f / 63.058823f);
  EXPECT_TRUE(PL_XWINL.lwinopen);
}

// A window destroyed by another client must not leave a mark wait hanging.
TEST_F(ScreenWindow, WindowDestroyedElsewhere) {
#ifdef _WIN32
  // Another program cannot destroy our window outright; it can end the
  // window's message loop, which takes the window with it.
  PostThreadMessageA(GetWindowThreadProcessId(plot_window(), nullptr), WM_QUIT, 0, 0);
#else
  Display* d = user_display();
  XDestroyWindow(d, gwxWindowId(screen_window()));
  XSync(d, False);
#endif
  int x = -1, y = -1, state = -1;
  GWXCURS(screen_window(), x, y, state);
  EXPECT_EQ(state, 283);
  // Drawing and flushing go on harmlessly into the surface.
  GW_LINE(1.0f, 1.0f, 2.0f, 2.0f);
  GW_FLUSH();
  GW_CLOSE();
  EXPECT_FALSE(PL_XWINL.lwinopen);
}

// With no memory for an event record a press is dropped from the queue,
// but a waiting GWXCURS still gets it: the wait is bounded here, so a
// press that never wakes the waiter fails the test instead of hanging it.
TEST_F(ScreenWindow, PressWithoutMemoryStillEndsTheWait) {
  user_move(40, 50);
  settle();
  int x = -1, y = -1, state = -1;
  std::atomic<bool> returned{false};
  GwxWindow* win = screen_window();
  std::thread waiter([&] {
    GWXCURS(win, x, y, state);
    returned.store(true);
  });
  fail_nothrow_new.store(true);
  {
    Repeater r([] {
      user_button(1, true);
      user_button(1, false);
    });
    for (int i = 0; i < 1000 && !returned.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  fail_nothrow_new.store(false);
  bool woke = returned.load();
  if (!woke) GW_CLOSE();  // ends the wait, so the test can finish
  waiter.join();
  ASSERT_TRUE(woke) << "GWXCURS slept through a press it had no record for";
  EXPECT_EQ(state, 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
}

TEST_F(ScreenWindow, CloseEndsWindowAndThread) {
#ifdef _WIN32
  HWND old = plot_window();
  GW_CLOSE();
  EXPECT_FALSE(IsWindow(old));
  EXPECT_EQ(FindWindowA("PltLib", nullptr), nullptr);
#else
  Window old = gwxWindowId(screen_window());
  GW_CLOSE();
  Display* d = user_display();
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
  for (unsigned i = 0; i < n; ++i) EXPECT_NE(children[i], old);
  if (children) XFree(children);
#endif
  // A wait with no window returns at once as a close.
  int x = 5, y = 5, state = 0;
  GWXCURS(screen_window(), x, y, state);
  EXPECT_EQ(state, 283);
}

// (Wine answers the buttons-down query from a copy of the state it renews
// at most every 50 ms: on Windows each read waits that long first.)
void pointer_now(int& x, int& y, int& state) {
#ifdef _WIN32
  Sleep(60);
#endif
  GWXCURS2(screen_window(), x, y, state);
}

TEST_F(ScreenWindow, PointerAndModifiersNow) {
  user_move(120, 130);
  int x = 0, y = 0, state = -1;
  pointer_now(x, y, state);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 130);
  EXPECT_EQ(state, 0);
  user_button(1, true);
  pointer_now(x, y, state);
  EXPECT_EQ(state, 256);
  user_button(3, true);  // left and right together read as the middle button
  pointer_now(x, y, state);
  EXPECT_EQ(state, 512);
  user_button(1, false);
  pointer_now(x, y, state);
  EXPECT_EQ(state, 1024);
  user_button(3, false);
  settle();
}

// Positions relative to the outer top-left corner, which on Windows lies a
// frame away from the drawing area's.
TEST_F(ScreenWindow, CurrentPointerAndSetPointer) {
  int fx = 0, fy = 0;
#ifdef _WIN32
  frame_offset(fx, fy);
#endif
  user_move(15, 25);
  int x = 0, y = 0;
  GwxHandle win = GWXCURRENTPOINTER(screen_window(), x, y);
  EXPECT_EQ(win, gwxWindowId(screen_window()));
  EXPECT_EQ(x, 15 + fx);
  EXPECT_EQ(y, 25 + fy);
#ifdef _WIN32
  // The window is brought forward with the keyboard from another window,
  // although its thread is not the caller's.
  HWND other = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "other", WS_POPUP | WS_VISIBLE, 800, 600, 100, 100,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetForegroundWindow(other);
  SetFocus(other);
#endif
  GWXSETPOINTER(screen_window(), gwxWindowId(screen_window()), 33 + fx, 44 + fy);
  int state;
  GWXCURS2(screen_window(), x, y, state);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
#ifdef _WIN32
  settle();
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(plot_window(), nullptr), &info);
  EXPECT_EQ(GetForegroundWindow(), plot_window());
  EXPECT_EQ(info.hwndFocus, plot_window());
  DestroyWindow(other);
#endif
}

}  // namespace

// A program that ends with its window still open (no PLCLOSE: a return
// from main, a Fortran STOP) ends normally: the window thread is stopped
// on the way out rather than destroyed while it runs.
TEST(ScreenExit, ProgramEndingWithTheWindowOpenExitsNormally) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        PLINITIALIZE();
        PLOPEN(0.3f, 0, 1);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(2.0f, 2.0f, 2);
        PLFLUSH();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Only the nothrow form is replaced; it hands out what the ordinary form
// does, so every delete still matches its new.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  if (fail_nothrow_new.load()) return nullptr;
  try {
    return ::operator new(n);
  } catch (...) {
    return nullptr;
  }
}
