// Several windows open at once, each a record of its own: each draws its
// own picture with its own colour table, and a click in one is an event of
// that window only, read back by its own cursor read, also while another
// thread waits on the other window.
#include <thread>
#include <vector>

#include "screen_support.h"

namespace {

// The presses (type 4) queued in a window, in order; the rest is dropped.
struct Press {
  int x, y, button;
  bool operator==(const Press&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Press& p) {
  return o << "(" << p.x << "," << p.y << "," << p.button << ")";
}
std::vector<Press> presses(GwxWindow* win) {
  std::vector<Press> out;
  while (GWXNUMEVENTS(win)) {
    int type = 0, x = 0, y = 0, state = 0;
    GWXEVENT(win, type, x, y, state);
    if (type == 4) out.push_back({x, y, state});
  }
  return out;
}

unsigned long pixel_of(GwxWindow* win, bool window, int x, int y) {
  auto p = gwxReadPixels(win, window, x, y, 1, 1);
  return p.empty() ? 0xDEADBEEFul : p[0];
}

// Two windows side by side, on a white background: A at the screen's left
// edge, B 400 pixels to its right, each 300 x 200.
class SeveralWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    setenv("KESTREL_BACKGROUND", "white", 1);
    int w = 0, h = 0, depth = 0;
    a = GWXOPEN(w, h, depth);
    GWXWINOPEN(a, 0, 0, 300, 200);
    b = GWXOPEN(w, h, depth);
    GWXWINOPEN(b, 400, 0, 300, 200);
    ASSERT_NE(gwxWindowId(a), 0u);
    ASSERT_NE(gwxWindowId(b), 0u);
    ASSERT_NE(gwxWindowId(a), gwxWindowId(b)) << "two windows of the window system";
    settle_window(a);
    settle_window(b);
    presses(a);
    presses(b);
  }
  void TearDown() override {
    if (a) GWXCLOSE(a);
    if (b) GWXCLOSE(b);
  }
  GwxWindow* a = nullptr;
  GwxWindow* b = nullptr;
};

// A draws a red line along row 50; B a blue run of two connected segments,
// (20, 20) to (120, 20) to (120, 120), handed over at once (GWXLINES).
// Each window's colour table starts empty, so each colour is handle 1 of
// its own window.  The pixels of one picture are background in the other.
TEST_F(SeveralWindows, EachShowsItsOwnPicture) {
  int red = -1, blue = -1;
  GWXALLOCRGBCOLOR(a, 255, 0, 0, red);
  GWXALLOCRGBCOLOR(b, 0, 0, 255, blue);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(gwxColorCount(a), 1);
  EXPECT_EQ(gwxColorCount(b), 1);
  GWXSETCOLOR(a, red);
  GWXSETCOLOR(b, blue);
  GWXLINE(a, 10, 50, 200, 50);
  const int xs[] = {20, 120, 120}, ys[] = {20, 20, 120}, runs[] = {3};
  GWXLINES(b, xs, ys, runs, 1);
  GWXFLUSH(a);
  GWXFLUSH(b);
  struct Case {
    const char* where;
    bool in_a;
    int x, y;
    unsigned long want;
  } cases[] = {
      {"A's line", true, 100, 50, 0xFF0000},
      {"beside A's line", true, 100, 51, 0xFFFFFF},
      {"A where B has its first segment", true, 70, 20, 0xFFFFFF},
      {"A where B has its second segment", true, 120, 70, 0xFFFFFF},
      {"B's first segment", false, 70, 20, 0x0000FF},
      {"B's second segment", false, 120, 70, 0x0000FF},
      {"inside B's corner", false, 70, 70, 0xFFFFFF},
      {"B where A has its line", false, 100, 50, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    GwxWindow* win = c.in_a ? a : b;
    EXPECT_EQ(pixel_of(win, false, c.x, c.y), c.want) << c.where << ", the surface";
    EXPECT_EQ(pixel_of(win, true, c.x, c.y), c.want) << c.where << ", the window";
  }
}

// A click in each window is queued in that window only, at its own
// drawing-area position.
TEST_F(SeveralWindows, EachQueuesItsOwnClicks) {
  click(b, 50, 60);
  click(a, 30, 40);
  settle_window(a);
  settle_window(b);
  EXPECT_EQ(presses(a), (std::vector<Press>{{30, 40, 1}}));
  EXPECT_EQ(presses(b), (std::vector<Press>{{50, 60, 1}}));
}

// Two threads wait at once, each in a cursor read of its own window, while
// the user clicks in both: each read gives its own window's click.
TEST_F(SeveralWindows, CursorReadsInTwoThreadsEachGetTheirOwnWindow) {
  struct Read {
    int x = -1, y = -1, state = -1;
    std::atomic<bool> done{false};
  } ra, rb;
  std::thread ta([&] {
    GWXCURS(a, ra.x, ra.y, ra.state);
    ra.done.store(true);
  });
  std::thread tb([&] {
    GWXCURS(b, rb.x, rb.y, rb.state);
    rb.done.store(true);
  });
  {
    // A read drops what was queued before it waits: the clicks are made
    // again until both have returned.
    Repeater user([&] {
      if (!ra.done.load()) click(a, 30, 40);
      if (!rb.done.load()) click(b, 50, 60);
    });
    for (int i = 0; i < 1000 && !(ra.done.load() && rb.done.load()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool both = ra.done.load() && rb.done.load();
  // A read still waiting ends when its window closes.
  if (!ra.done.load()) {
    GWXCLOSE(a);
    a = nullptr;
  }
  if (!rb.done.load()) {
    GWXCLOSE(b);
    b = nullptr;
  }
  ta.join();
  tb.join();
  ASSERT_TRUE(both) << "a cursor read slept through the click in its window";
  EXPECT_EQ(ra.x, 30);
  EXPECT_EQ(ra.y, 40);
  EXPECT_EQ(ra.state, 1);
  EXPECT_EQ(rb.x, 50);
  EXPECT_EQ(rb.y, 60);
  EXPECT_EQ(rb.state, 1);
}

// Closing one window leaves the other open and drawing: the records share
// nothing a close takes away.
TEST_F(SeveralWindows, ClosingOneLeavesTheOther) {
  GWXCLOSE(a);
  a = nullptr;
  int black = -1;
  GWXALLOCRGBCOLOR(b, 0, 0, 0, black);
  GWXSETCOLOR(b, black);
  GWXLINE(b, 10, 100, 200, 100);
  GWXFLUSH(b);
  EXPECT_NE(gwxWindowId(b), 0u);
  EXPECT_EQ(GWXGONE(b), 0);
  EXPECT_EQ(pixel_of(b, true, 100, 100), 0x000000ul);
  click(b, 50, 60);
  settle_window(b);
  EXPECT_EQ(presses(b), (std::vector<Press>{{50, 60, 1}}));
}

}  // namespace
