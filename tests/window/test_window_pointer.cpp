// The pointer query and the erase call against a real plot window.  The
// user is played by a second X connection that sends the window its
// button and key presses.  Needs an X server (the test command starts one).
#include "screen_support.h"
#include "test_support.h"

namespace {

class GridWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server";
    screen_take_turn();
    enter_scratch_dir("grid_window");
    fresh_screen_state();
    PLINITIALIZE();
    PLOPEN(0.7f, 0, 1);
    ASSERT_TRUE(PL_XWINL.lwinopen);
    settle();
  }
  void TearDown() override { PLCLOSE(); }
};

// A press the way the server delivers it, at a drawing-area pixel.  (On
// Windows the user moves the pointer there and presses.)
void send_press(bool button, int px, int py, KeySym sym = 0) {
#ifdef _WIN32
  user_move(px, py);
  if (button) {
    user_button(1, true);
    user_button(1, false);
  } else {
    user_key(sym);
  }
#else
  Display* d = user_display();
  XEvent ev{};
  if (button) {
    ev.xbutton.type = ButtonPress;
    ev.xbutton.window = gwxWindowId(screen_window());
    ev.xbutton.root = DefaultRootWindow(d);
    ev.xbutton.x = px;
    ev.xbutton.y = py;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    XSendEvent(d, gwxWindowId(screen_window()), False, ButtonPressMask, &ev);
  } else {
    ev.xkey.type = KeyPress;
    ev.xkey.window = gwxWindowId(screen_window());
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.x = px;
    ev.xkey.y = py;
    ev.xkey.keycode = XKeysymToKeycode(d, sym);
    ev.xkey.same_screen = True;
    XSendEvent(d, gwxWindowId(screen_window()), False, KeyPressMask, &ev);
  }
  XSync(d, False);
#endif
}

// A 694 x 537 window at 63.058823 pixels per inch (a 1024 x 768 screen at
// 0.7).  Pixel (346, 269) reads back as zoom (346, 537 - 269 = 268) / 63.058823
// = (5.486940, 4.25); under zoom factor 2 that is absolute (2.743470, 2.125),
// and with user factors 0.5 and origin (0.5, 0.125) user (4.486940, 4.0).
TEST_F(GridWindowTest, PointerThroughZoomAndUserTransform) {
  ASSERT_EQ(PL_XWINI.nxwin, 694);
  ASSERT_EQ(PL_XWINI.nywin, 537);
  NEWZOOMABS(0.0f, 0.0f, 2.0f, 2.0f);
  struct Case {
    bool button;
    KeySym sym;
    char key;
  } cases[] = {{true, 0, '\1'}, {false, XK_a, 'a'}};
  for (const Case& c : cases) {
    float x = -1, y = -1;
    char key = '?';
    {
      Repeater r([&c] { send_press(c.button, 346, 269, c.sym); });
      GETCURSORXYABS(x, y, key);
    }
    EXPECT_EQ(key, c.key);
    EXPECT_NEAR(x, 2.743470f, 1e-5);
    EXPECT_NEAR(y, 2.125f, 1e-5);
  }
  NEWUSERTRANS(0.5f, 0.125f, 0.5f, 0.5f);
  float x = -1, y = -1;
  char key = '?';
  {
    Repeater r([] { send_press(true, 346, 269); });
    GETCURSORXY(x, y, key);
  }
  EXPECT_EQ(key, '\1');
  EXPECT_NEAR(x, 4.486940f, 1e-5);
  EXPECT_NEAR(y, 4.0f, 1e-5);
}

// Once the window is closed the query returns the last mark again.
TEST_F(GridWindowTest, LastMarkStandsWithoutWindow) {
  float x0 = -1, y0 = -1, x = -2, y = -2;
  char key0 = '?', key = '?';
  {
    Repeater r([] { send_press(true, 100, 200); });
    GETCURSORXYABS(x0, y0, key0);
  }
  GW_CLOSE();
  GETCURSORXYABS(x, y, key);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
  EXPECT_EQ(key, key0);
}

// WINERASE clears the window but not the store: a replay draws the line
// again.  The line at absolute y = 1 lies on pixel row 537 - 63 - 1 = 473.
TEST_F(GridWindowTest, EraseKeepsTheStore) {
  const unsigned long background = surface_pixel(600, 100);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
  PLFLUSH();
  EXPECT_NE(surface_pixel(200, 473), background);
  const int nprim = PL_PRIMI.nprim;
  WINERASE();
  PLFLUSH();
  EXPECT_EQ(surface_pixel(200, 473), background);
  EXPECT_EQ(PL_PRIMI.nprim, nprim);
  REPLOT(1);
  EXPECT_NE(surface_pixel(200, 473), background);
}

// Without the screen among the devices WINERASE leaves the window alone.
TEST_F(GridWindowTest, EraseOnlyWhenTheScreenIsActive) {
  const unsigned long background = surface_pixel(600, 100);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
  PLFLUSH();
  PL_XWINL.lscreen = false;
  WINERASE();
  PL_XWINL.lscreen = true;
  EXPECT_NE(surface_pixel(200, 473), background);
}

}  // namespace
