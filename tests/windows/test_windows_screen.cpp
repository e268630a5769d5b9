// The Win32 window as the user sees it under Wine: what is on the X
// display right after a flush, with no pointer motion and no message to
// wake the window thread, and the GDI objects the layer leaves behind over
// many windows.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "libPlt.h"
#include "screen_support.h"
#include "test_support.h"

namespace {

// A picture read back: 0xRRGGBB a pixel, row by row.
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned long> px;
  unsigned long at(int x, int y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
};

// The whole X display as it is now, through xwd and ImageMagick's
// converter, as raw RGB bytes of the screen's size (Wine's screen is the X
// display's root window).
Picture screenshot() {
  const std::string file = "/tmp/plt_shot_" + std::to_string(process_id()) + ".rgb";
  Picture p;
  if (!run_on_host("xwd -root -silent | convert xwd:- -depth 8 rgb:" + file)) return p;
  const std::string bytes = read_bytes(file);
  std::remove(std::filesystem::path(file).make_preferred().string().c_str());
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (bytes.size() != 3u * static_cast<size_t>(w) * static_cast<size_t>(h)) return p;
  p.w = w;
  p.h = h;
  for (size_t i = 0; i < bytes.size(); i += 3)
    p.px.push_back((static_cast<unsigned long>(static_cast<unsigned char>(bytes[i])) << 16) |
                   (static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                   static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 2])));
  return p;
}

// Pixels of the drawing area that differ between the display and the surface.
int differences_from_surface(const Picture& shot) {
  const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
  const std::vector<unsigned long> surface = gwxReadPixels(screen_window(), false, 0, 0, w, h);
  int ox, oy;
  window_to_root(0, 0, ox, oy);
  int bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (shot.at(ox + x, oy + y) != surface[static_cast<size_t>(y) * static_cast<size_t>(w) + x]) ++bad;
  return bad;
}

// The scene of one flush: a filled box in the colour, a frame in black.
void draw_pass(int colour, float shift) {
  GW_COLOR(colour);
  const float bx[4] = {1.0f + shift, 4.0f + shift, 4.0f + shift, 1.0f + shift}, by[4] = {1.0f, 1.0f, 5.0f, 5.0f};
  GW_POLYLINE(bx, by, 4, 1);
  GW_COLOR(2);
  GW_LINE(0.5f, 0.5f, 10.5f, 0.5f);
  GW_LINE(10.5f, 0.5f, 10.5f, 8.0f);
}

// Every GDI object the process holds: Wine's GetGuiResources answers 0,
// and its handles are small numbers.
int gdi_objects() {
  int n = 0;
  for (std::uintptr_t h = 1; h <= 0xFFFF; ++h)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0) ++n;
  return n;
}

// A window is shown at once after the call that flushes it, each time:
// the window thread sleeps in GetMessage between flushes and nothing but
// the flush wakes it.  Three passes, each over the last, as a demo's
// passes are drawn.
TEST(ScreenOnDisplay, EveryFlushIsOnTheDisplayAtOnce) {
  open_test_window();
  set_color_table({0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF});
  ASSERT_TRUE(PL_XWINL.lwinopen);
  settle();
  Sleep(1500);  // long enough for the window thread to be asleep
  const int colours[] = {3, 4, 5};
  for (int pass = 0; pass < 3; ++pass) {
    GW_CLEAR();
    draw_pass(colours[pass], 1.5f * static_cast<float>(pass));
    GW_FLUSH();
    const Picture shot = screenshot();
    ASSERT_GT(shot.w, 0) << "xwd and convert read the display";
    EXPECT_EQ(differences_from_surface(shot), 0) << "pass " << pass + 1;
    Sleep(500);
  }
  GW_CLOSE();
}

// 500 windows of 20 colours each: after the first, the process holds no
// more GDI objects than it did (the brushes of a table's colours go with
// the table, the pens with their window, the surface with its window).
// Wine's own window code keeps a few objects of its own for a while (on a
// loaded machine 3 more were seen once at the end); one object left
// behind a window would be 499 more, a brush a colour 10,000.
TEST(ScreenOnDisplay, GdiObjectsDoNotGrowOverManyWindows) {
  fresh_screen_state();
  std::vector<int> table = {0xFFFFFF, 0x000000};
  for (int k = 0; k < 20; ++k) table.push_back(0x010203 * (k + 1) + 0x400000);
  for (size_t k = 0; k < table.size(); ++k) {
    PL_COLORI.irgb[k + 1] = table[k];
    PL_XWINI.icolpix[k + 1] = -1;
  }
  PL_COLORI.ncolors = static_cast<int>(table.size());
  GW_SETUP(0.3f);
  auto cycle = [] {
    GW_INIT();
    for (int c = 3; c <= 22; ++c) {
      GW_COLOR(c);
      GW_PEN(c % 5 + 1);
      GW_LINE(0.5f, 0.2f * static_cast<float>(c), 5.0f, 0.2f * static_cast<float>(c));
    }
    GW_FLUSH();
    GW_CLOSE();
  };
  cycle();
  const int after_first = gdi_objects();
  for (int i = 1; i < 500; ++i) cycle();
  constexpr int WinesOwn = 5;
  EXPECT_LE(gdi_objects(), after_first + WinesOwn) << "after the first cycle: " << after_first;
}

// A program may ask for a window wider than the screen; the system gives
// it up to the screen and its frame, a few pixels more than the surface
// (a surface of the largest monitor's size).  There the window shows the
// background, not what lay there before.
TEST(ScreenOnDisplay, AWindowWiderThanTheSurfaceShowsTheBackgroundBeyondIt) {
  open_test_window();
  ASSERT_TRUE(PL_XWINL.lwinopen);
  GWXRESIZE(screen_window(), PL_XWINI.nxscr + 200, 300);
  settle();
  int x = 0, y = 0, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  if (w <= PL_XWINI.nxscr) GTEST_SKIP() << "the system kept the window within the surface";
  // Moved left, so that its right edge is on the screen to be read.
  SetWindowPos(plot_window(), nullptr, -200, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  settle();
  GW_FLUSH();
  for (int px = PL_XWINI.nxscr; px < w; ++px) EXPECT_EQ(window_pixel(px, 100), 0xFFFFFFul) << "x " << px;
  EXPECT_EQ(window_pixel(PL_XWINI.nxscr - 10, 100), 0xFFFFFFul) << "the surface itself, in the background";
  GW_CLOSE();
}

// The user's minimise and restore boxes.
void user_minimise() {
  PostMessageW(plot_window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  settle();
}
void user_restore() {
  PostMessageW(plot_window(), WM_SYSCOMMAND, SC_RESTORE, 0);
  settle();
}

// A plot opened and drawn while the window is minimised is drawn for the
// window's own drawing area, not the icon's, and is on the display once
// the window is restored.  On the 1024 x 768 screen PLOPEN(0.7) gives 694
// x 537 at 63.058823 pixels per inch; the line at y = 1 inch from x = 1 to
// 5 lies on row 537 - trunc(63.058823) - 1 = 473, columns 63 to 315 (GDI
// leaves out the last).
TEST(ScreenOnDisplay, APlotDrawnWhileMinimisedIsThereAfterRestore) {
  screen_take_turn();
  enter_scratch_dir("screen_minimised");
  setenv("KESTREL_BACKGROUND", "white", 1);
  PLINITIALIZE();
  PLOPEN(0.7f, 0, 1);
  ASSERT_TRUE(PL_XWINL.lwinopen);
  ASSERT_EQ(PL_XWINI.nxscr, 1024);
  ASSERT_EQ(PL_XWINI.nyscr, 768);
  settle();
  int x0 = 0, y0 = 0, w0 = 0, h0 = 0;
  GWXSTATUS(screen_window(), x0, y0, w0, h0);
  user_minimise();
  ASSERT_TRUE(IsIconic(plot_window()));
  int x = 0, y = 0, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
  EXPECT_EQ(w, 694);
  EXPECT_EQ(h, 537);
  // The next pass: no size change to report, the same scale.
  EXPECT_EQ(output_of([] { PLOPEN(0.7f, 0, 1); }), "");
  EXPECT_FALSE(PL_XWINL.lresized);
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 63.058823f);
  EXPECT_FLOAT_EQ(PL_PLOTR.ywind, 8.5f);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(5.0f, 1.0f, 2);
  PLFLUSH();
  user_restore();
  ASSERT_FALSE(IsIconic(plot_window()));
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 694);
  EXPECT_EQ(h, 537);
  const Picture shot = screenshot();
  ASSERT_GT(shot.w, 0) << "xwd and convert read the display";
  int ox, oy;
  window_to_root(0, 0, ox, oy);
  for (int column : {63, 200, 314}) EXPECT_EQ(shot.at(ox + column, oy + 473), 0x000000ul) << "column " << column;
  EXPECT_EQ(shot.at(ox + 200, oy + 472), 0xFFFFFFul);
  EXPECT_EQ(differences_from_surface(shot), 0);
  PLCLOSE();
}

// A size the program asks for while the window is minimised is the size
// it is restored to, and the driver is told it was given.
TEST(ScreenOnDisplay, AResizeWhileMinimisedIsTheRestoredSize) {
  open_test_window();
  ASSERT_TRUE(PL_XWINL.lwinopen);
  settle();
  user_minimise();
  ASSERT_TRUE(IsIconic(plot_window()));
  EXPECT_EQ(output_of([] { GW_SETSIZE(800, 400); }), "");
  EXPECT_EQ(PL_XWINI.nxwin, 800);
  EXPECT_EQ(PL_XWINI.nywin, 400);
  // 799 / 11 = 72.636360 > 399 / 8.5 = 46.941177.
  EXPECT_FLOAT_EQ(PL_XWINR.pixscale, 72.63636f);
  user_restore();
  RECT area{};
  ASSERT_TRUE(GetClientRect(plot_window(), &area));
  EXPECT_EQ(area.right, 800);
  EXPECT_EQ(area.bottom, 400);
  int x = 0, y = 0, w = 0, h = 0;
  GWXSTATUS(screen_window(), x, y, w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 400);
  GW_CLOSE();
}

// Windows would otherwise stretch the window on a scaled display and blur
// it: by the first window the program is per-monitor aware (the second
// form where the system has it), and the screen size the driver is told is
// the monitor's own pixels.
TEST(ScreenOnDisplay, ThePlotIsPerMonitorDpiAware) {
  open_test_window();
  ASSERT_TRUE(PL_XWINL.lwinopen);
  using GetContext = HANDLE(WINAPI*)(HWND);
  using GetAwareness = int(WINAPI*)(HANDLE);
  HMODULE user = GetModuleHandleW(L"user32.dll");
  auto window_context =
      reinterpret_cast<GetContext>(reinterpret_cast<void*>(GetProcAddress(user, "GetWindowDpiAwarenessContext")));
  auto awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user, "GetAwarenessFromDpiAwarenessContext")));
  if (!window_context || !awareness) GTEST_SKIP() << "this Windows has no DPI awareness contexts";
  const int per_monitor = 2;  // DPI_AWARENESS_PER_MONITOR_AWARE
  EXPECT_EQ(awareness(window_context(plot_window())), per_monitor);
  HMONITOR monitor = MonitorFromWindow(plot_window(), MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
  EXPECT_EQ(PL_XWINI.nxscr, info.rcMonitor.right - info.rcMonitor.left);
  EXPECT_EQ(PL_XWINI.nyscr, info.rcMonitor.bottom - info.rcMonitor.top);
  GW_CLOSE();
}

}  // namespace
