// Two plots of one program, each with its window open at once, through the
// public calls: each window shows its own plot's drawing, and a click in
// each window is read back by its own plot's cursor read, one read after
// the other and in two threads at once.
//
// Both plots open on 0.4 of the 1024 x 768 screen: 409 x 307 fitted to the
// page's 11 : 8.5 is 307 / (8.5 / 11) = 397.29, so 397 x 307, and the
// scale is 396 / 11 = 306 / 8.5 = 36 pixels per inch exactly.  Plot 1's
// window stays at the screen's corner; the user moves the later plot's to
// 500 pixels right of it and 30 down, so neither hides the other.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "screen_support.h"
#include "test_support.h"

namespace {

// The window a plot shows, read in that plot.
GwxWindow* window_of(int id) {
  GwxWindow* win = nullptr;
  plt_draw_on(id, [&win] { win = screen_window(); });
  return win;
}

unsigned long pixel_of(GwxWindow* win, bool window, int x, int y) {
  auto p = gwxReadPixels(win, window, x, y, 1, 1);
  return p.empty() ? 0xDEADBEEFul : p[0];
}

// A horizontal line at height y inches from x = 1 to 5 inches.
void line_at(float y) {
  PLOTABS(1.0f, y, 3);
  PLOTABS(5.0f, y, 2);
  PLFLUSH();
}

// Where each plot's click is made, in drawing-area pixels, and what its own
// cursor read gives.  A read turns pixel (px, py) of the 397 x 307 area
// into absolute inches (px / 36, (307 - py) / 36): (72, 199) is (2, 3) and
// (180, 235) is (5, 2), exact in single precision.  The later plot draws
// at factor 0.5, so its read in user units is twice its absolute one,
// (10, 4): a read through the other plot's transform would give (5, 2).
constexpr int FirstX = 72, FirstY = 199, LaterX = 180, LaterY = 235;
constexpr float FirstUserX = 2.0f, FirstUserY = 3.0f, LaterUserX = 10.0f, LaterUserY = 4.0f;

struct Read {
  float x = -1.0f, y = -1.0f;
  char key = '?';
  std::atomic<bool> done{false};
};

class TwoPlotWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    enter_scratch_dir("two_plot_windows");
    setenv("KESTREL_BACKGROUND", "white", 1);
    PLINITIALIZE();
    PLOPEN(0.4f, 0, 1);
    later = PLNEWPLOT();
    PLSELECT(later);
    PLOPEN(0.4f, 0, 1);
    NEWFACTOR(0.5f);
    PLSELECT(1);
    first_window = window_of(1);
    later_window = window_of(later);
    ASSERT_NE(first_window, nullptr);
    ASSERT_NE(later_window, nullptr);
    ASSERT_NE(gwxWindowId(first_window), gwxWindowId(later_window)) << "two windows of the window system";
    user_place(later_window, 500, 30);
    settle_window(first_window);
    int sx = 0, sy = 0;
    to_screen(later_window, 0, 0, sx, sy);
    ASSERT_EQ(sx, 500) << "the later plot's window was not moved";
    ASSERT_EQ(sy, 30) << "the later plot's window was not moved";
  }
  void TearDown() override {
    PLSELECT(1);
    PLFREEPLOT(later);
    PLCLOSE();
  }
  int later = 0;
  GwxWindow* first_window = nullptr;
  GwxWindow* later_window = nullptr;
};

// Plot 1 draws its line at y = 1 inch, the later plot at y = 2 inches:
// rows 307 - 36 - 1 = 270 and 307 - 72 - 1 = 234, columns 36 to 180.
// Each plot's size and scale are its own records, read in the plot.
TEST_F(TwoPlotWindows, EachWindowShowsItsOwnPlot) {
  line_at(1.0f);
  plt_draw_on(later, line_at, 2.0f);
  for (int id : {1, later}) {
    plt_draw_on(id, [id] {
      EXPECT_EQ(PL_XWINI.nxwin, 397) << "plot " << id;
      EXPECT_EQ(PL_XWINI.nywin, 307) << "plot " << id;
      EXPECT_EQ(PL_XWINR.pixscale, 36.0f) << "plot " << id;
    });
  }
  struct Case {
    const char* where;
    bool in_first;
    int x, y;
    unsigned long want;
  } cases[] = {
      {"plot 1's line", true, 100, 270, 0x000000},
      {"plot 1 where the later plot has its line", true, 100, 234, 0xFFFFFF},
      {"the later plot's line", false, 100, 234, 0x000000},
      {"the later plot where plot 1 has its line", false, 100, 270, 0xFFFFFF},
      {"past the end of plot 1's line", true, 190, 270, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    GwxWindow* win = c.in_first ? first_window : later_window;
    EXPECT_EQ(pixel_of(win, false, c.x, c.y), c.want) << c.where << ", the surface";
    EXPECT_EQ(pixel_of(win, true, c.x, c.y), c.want) << c.where << ", the window";
  }
}

// The user clicks in both windows while one plot reads its cursor: the
// read gives its own window's click, through its own transform.  Plot 1
// reads as the thread's current plot, the later plot through a hold
// (plt_draw_on), as a PlPlot object reads.
TEST_F(TwoPlotWindows, AClickInEachIsReadByItsOwnPlot) {
  float x = -1.0f, y = -1.0f;
  char key = '?';
  {
    // A read drops what was queued before it waits: the clicks are made
    // again until it has returned.
    Repeater user([this] {
      click(later_window, LaterX, LaterY);
      click(first_window, FirstX, FirstY);
    });
    GETCURSORXY(x, y, key);
  }
  EXPECT_EQ(key, '\1');
  EXPECT_EQ(x, FirstUserX);
  EXPECT_EQ(y, FirstUserY);
  x = y = -1.0f;
  key = '?';
  {
    Repeater user([this] {
      click(first_window, FirstX, FirstY);
      click(later_window, LaterX, LaterY);
    });
    plt_draw_on(later, GETCURSORXY, x, y, key);
  }
  EXPECT_EQ(key, '\1');
  EXPECT_EQ(x, LaterUserX);
  EXPECT_EQ(y, LaterUserY);
  EXPECT_EQ(PLCURRENTPLOT(), 1);
}

// Two threads wait at once, each in the cursor read of its own plot (a new
// thread starts on plot 1; the other selects the later plot), while the
// user clicks in both windows: each read gives its own plot's click.
TEST_F(TwoPlotWindows, CursorReadsInTwoThreadsEachGetTheirOwnPlot) {
  Read first, second;
  const int id = later;
  std::thread reads_first([&first] {
    GETCURSORXY(first.x, first.y, first.key);
    first.done.store(true);
  });
  std::thread reads_later([&second, id] {
    PLSELECT(id);
    GETCURSORXY(second.x, second.y, second.key);
    second.done.store(true);
  });
  {
    Repeater user([&] {
      if (!second.done.load()) click(later_window, LaterX, LaterY);
      if (!first.done.load()) click(first_window, FirstX, FirstY);
    });
    for (int i = 0; i < 2000 && !(first.done.load() && second.done.load()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!(first.done.load() && second.done.load())) {
    // A read that slept through its clicks cannot be woken from here: the
    // case ends with the failure told.
    std::fprintf(stderr, "a cursor read slept through the clicks in its window (plot 1 %s, plot %d %s)\n",
                 first.done.load() ? "read" : "waiting", id, second.done.load() ? "read" : "waiting");
    std::fflush(stderr);
    std::_Exit(1);
  }
  reads_first.join();
  reads_later.join();
  EXPECT_EQ(first.key, '\1');
  EXPECT_EQ(first.x, FirstUserX);
  EXPECT_EQ(first.y, FirstUserY);
  EXPECT_EQ(second.key, '\1');
  EXPECT_EQ(second.x, LaterUserX);
  EXPECT_EQ(second.y, LaterUserY);
}

}  // namespace
