// The window layer over Win32.  One plot window of the class "PltLib",
// served by a window thread that creates it, runs its message loop and
// turns its messages into records of an input queue.  The caller's thread
// draws into a memory device context holding a bitmap of the screen's
// size; a flush or a repaint copies it into the window.
//
// Who owns what:
//   window thread   the window, its message loop and procedure, the
//                   window's device context gwxHDC (got and released there)
//   queue lock      the queue record gwxQueue (window/platform_shared.h): the event queue,
//                   the hand-off to GWXCURS, the recorded drawing-area size
//                   and ready flag, the window-gone flag, the settle counts
//   surface lock    gwxmemHDC and its bitmap, the graphics context, the pen
//                   state; held by every drawing operation and by the copy
//                   in the paint handler, never while waiting for the
//                   window thread (a resize, the start-up hand-shake)
//   caller's thread everything else, the colour table (window/platform_shared.h) and the
//                   brushes of its handles included
//
// The caller never polls: the start-up hand-shake and the cursor wait sleep
// on condition variables, and the window thread sleeps in GetMessage.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "window/platform_shared.h"
#include "console/console.h"

namespace {

constexpr int MaxSurfacePoints = 1000;  // points of one polyline or polygon
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT SettleMessage = WM_APP + 1;  // the window thread arms the settle timer
constexpr UINT_PTR SettleTimer = 1;
const char* const ClassName = "PltLib";

// ---- Window, class and metrics (caller's thread, read by the window thread) ----
HWND gwxWin = nullptr;
HDC gwxHDC = nullptr;  // window thread
HINSTANCE gwxInstance = nullptr;
WNDCLASSEXA gwxWndClass{};
ATOM gwxRegister = 0;
HCURSOR gwxNormalC = nullptr, gwxWaitC = nullptr, gwxCurrentC = nullptr;

int xrootsize = 0, yrootsize = 0;
int rootdepth = 8;
int gwxXmatte = 0, gwxYmatte = 0, gwxYbar = 0;
int wxstart = 0, wystart = 0, wxsize = 1, wysize = 1;
int reversevideo = 1;

// Caller-side: a window is open and its thread is running.
bool gwxOpen = false;
std::thread gwxThread;
DWORD gwxThreadId = 0;
std::atomic<int> initthread{0};  // 0 starting, 1 ready, -1 no window, -2 no device context
std::mutex gwxInitLock;
std::condition_variable gwxInitCond;
MSG Message;  // window thread

// ---- Surface, graphics context and pen (surface lock) ------------------------------
struct GwxGC {
  HWND win;
  HPEN pen;
  HBRUSH fgbrush;  // selected into the surface: fills polygons
  HBRUSH bgbrush;  // erases
  COLORREF fgcolor, bgcolor;  // 0x00BBGGRR
  int font;
  int function;
  // Brushes the context made itself (not a colour entry's), deleted with it.
  bool fgowned, bgowned;
};
std::mutex gwxSurfaceLock;
HDC gwxmemHDC = nullptr;
HBITMAP gwxBMAP = nullptr;
HGDIOBJ gwxOldBitmap = nullptr;
GwxGC gwxGC{};
int penwidth = 0;
int penpattern = -1;
int ndash = 0;
int pendash[16] = {};
POINT gwxPoints[MaxSurfacePoints + 1];

// ---- Drawing objects of the colour handles (caller's thread) ------------------------
// The table itself (window/platform_shared.h) is emptied by the window thread at start-up.
struct ColorCell {
  HPEN pen;      // always empty; released on free if set
  HBRUSH brush;  // solid brush of the colour
};
ColorCell gwxCells[MaxRGBmap + 1];  // by handle

// ---- Small helpers --------------------------------------------------------------------
void both_streams(const std::string& text) { console_window_message(text); }

// 0xRRGGBB to the platform's 0x00BBGGRR, and back (the swap is its own inverse).
int rgb2winrgb(int rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

int to_rgb(COLORREF c) { return rgb2winrgb(static_cast<int>(c)); }

// The frame around a drawing area of the window's style: the sizing frame
// on the left, right and bottom, and caption plus frame on top, as the
// system lays them out.
void frame_metrics() {
  RECT r{0, 0, 0, 0};
  if (AdjustWindowRectEx(&r, WindowStyle, FALSE, 0)) {
    gwxXmatte = -r.left;
    gwxYmatte = r.bottom;
    gwxYbar = -r.top - r.bottom;
  } else {
    gwxXmatte = GetSystemMetrics(SM_CXSIZEFRAME);
    gwxYmatte = GetSystemMetrics(SM_CYSIZEFRAME);
    gwxYbar = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  }
}

int outer_width(int w) { return w + 2 * gwxXmatte; }
int outer_height(int h) { return h + 2 * gwxYmatte + gwxYbar; }

// ---- Surface helpers (surface lock held) --------------------------------------------

// Dotted pens are the system's cosmetic dots, one pixel wide, whatever the
// pattern: the run table only tells solid from dotted.
HPEN makenewpen() {
  if (ndash != 0) return CreatePen(PS_DOT, 0, gwxGC.fgcolor);
  return CreatePen(PS_SOLID, penwidth, penpattern == 0 ? gwxGC.bgcolor : gwxGC.fgcolor);
}

void select_new_pen() {
  HPEN pen = makenewpen();
  if (!pen) return;
  HGDIOBJ old = SelectObject(gwxmemHDC, pen);
  if (old && old == gwxGC.pen) DeleteObject(old);
  gwxGC.pen = pen;
}

// The graphics context of a new window: white on black in reverse video.
void gwxgc(HWND win, int font) {
  gwxGC.win = win;
  gwxGC.fgcolor = reversevideo ? RGB(255, 255, 255) : RGB(0, 0, 0);
  gwxGC.bgcolor = reversevideo ? RGB(0, 0, 0) : RGB(255, 255, 255);
  gwxGC.pen = CreatePen(PS_SOLID, penwidth, gwxGC.fgcolor);
  gwxGC.fgbrush = CreateSolidBrush(gwxGC.fgcolor);
  gwxGC.bgbrush = CreateSolidBrush(gwxGC.bgcolor);
  gwxGC.fgowned = gwxGC.bgowned = true;
  gwxGC.font = font;
  gwxGC.function = 3;
}

void gwxfreegc() {
  if (gwxmemHDC) {
    SelectObject(gwxmemHDC, GetStockObject(BLACK_PEN));
    SelectObject(gwxmemHDC, GetStockObject(NULL_BRUSH));
  }
  if (gwxGC.pen) DeleteObject(gwxGC.pen);
  if (gwxGC.fgowned && gwxGC.fgbrush) DeleteObject(gwxGC.fgbrush);
  if (gwxGC.bgowned && gwxGC.bgbrush) DeleteObject(gwxGC.bgbrush);
  gwxGC = GwxGC{};
}

[[maybe_unused]] void gwxgcfun(int code) { gwxGC.function = code; }

// ---- Window procedure (window thread) ----------------------------------------------------

// The pointer in drawing-area pixels, worked out from the outer rectangle.
void pointer_in_area(HWND win, int& x, int& y) {
  POINT p{0, 0};
  RECT r{0, 0, 0, 0};
  GetCursorPos(&p);
  GetWindowRect(win, &r);
  x = p.x - r.left - gwxXmatte;
  y = p.y - r.top - gwxYmatte - gwxYbar;
}

void take_focus(HWND win) {
  if (GetActiveWindow() != win) {
    SetForegroundWindow(win);
    SetActiveWindow(win);
  }
  if (GetFocus() != win) SetFocus(win);
}

void on_size(HWND win, WPARAM kind, LPARAM lp) {
  if (kind == SIZE_MINIMIZED) return;  // an icon has no drawing area to record
  int w = GET_X_LPARAM(lp), h = GET_Y_LPARAM(lp);
  int keepw, keeph;
  gwx_report_size(w, h, keepw, keeph);
  // A window not yet ready is put back to the size it is being made with.
  if (keepw != w || keeph != h)
    SetWindowPos(win, nullptr, 0, 0, outer_width(keepw), outer_height(keeph),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void on_paint(HWND win) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(win, &ps);
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    if (dc && gwxmemHDC) BitBlt(dc, 0, 0, xrootsize, yrootsize, gwxmemHDC, 0, 0, SRCCOPY);
  }
  EndPaint(win, &ps);
  gwx_queue_expose();
}

// The button of a press or release: the left and right buttons together
// read as the middle one.
int button_number(UINT msg, WPARAM keys) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return (keys & MK_RBUTTON) ? 2 : 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return (keys & MK_LBUTTON) ? 2 : 3;
    default: return 2;
  }
}

LRESULT CALLBACK gwxWndProc(HWND win, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_MOVE: gwx_record_position(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
    case WM_SIZE: on_size(win, wp, lp); return 0;
    case WM_PAINT: on_paint(win); return 0;
    case WM_CLOSE: gwxAddEvent(2, 0, 0, 283); return 0;  // the close box: the window stays open
    case WM_KEYDOWN:
    case WM_KEYUP: return 0;
    case WM_CHAR: {
      int c = static_cast<int>(wp);
      if (c == 27) return 0;
      int x, y;
      pointer_in_area(win, x, y);
      gwxAddEvent(2, x, y, c);
      return 0;
    }
    case WM_SYSCOMMAND:
      // F10, or Alt pressed and released alone: the keyboard menu with no letter.
      if ((wp & 0xFFF0) == SC_KEYMENU && lp == 0) {
        int x, y;
        pointer_in_area(win, x, y);
        gwxAddEvent(2, x, y, 377);
        return 0;
      }
      return DefWindowProcA(win, msg, wp, lp);
    case WM_MOUSEMOVE: take_focus(win); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      gwxAddEvent(4, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      gwxAddEvent(5, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_PALETTECHANGED: console_record("WM_PALETTECHANGED"); return 0;
    // A timer message comes only when no input, posted message or repaint
    // is waiting: every event that had reached the window is taken in.
    case SettleMessage: SetTimer(win, SettleTimer, USER_TIMER_MINIMUM, nullptr); return 0;
    case WM_TIMER:
      if (wp != SettleTimer) return DefWindowProcA(win, msg, wp, lp);
      KillTimer(win, SettleTimer);
      {
        std::lock_guard<std::mutex> hold(gwxQueueLock);
        gwxQueue.settleDone = gwxQueue.settleAsked;
      }
      gwxQueueCond.notify_all();
      return 0;
    case WM_USER: return 0;
    default: return DefWindowProcA(win, msg, wp, lp);
  }
}

// ---- Window thread ---------------------------------------------------------------------------

// The off-screen surface: a screen-sized bitmap in a memory context, set
// up for text on its baseline with a transparent background.
bool create_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxmemHDC = CreateCompatibleDC(gwxHDC);
  if (!gwxmemHDC) return false;
  gwxBMAP = CreateCompatibleBitmap(gwxHDC, xrootsize, yrootsize);
  if (!gwxBMAP) {
    DeleteDC(gwxmemHDC);
    gwxmemHDC = nullptr;
    return false;
  }
  gwxOldBitmap = SelectObject(gwxmemHDC, gwxBMAP);
  SelectObject(gwxmemHDC, GetStockObject(ANSI_VAR_FONT));
  SetTextAlign(gwxmemHDC, TA_BASELINE | TA_LEFT);
  SetBkMode(gwxmemHDC, TRANSPARENT);
  SetPolyFillMode(gwxmemHDC, ALTERNATE);
  return true;
}

// A new window's drawing state: thin solid pen, the context's colours,
// the whole surface in the background, an empty colour table.
void ready_drawing() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  penwidth = 0;
  penpattern = -1;
  ndash = 0;
  gwxgc(gwxWin, 1);
  SelectObject(gwxmemHDC, gwxGC.pen);
  SelectObject(gwxmemHDC, gwxGC.bgbrush);
  PatBlt(gwxmemHDC, 0, 0, xrootsize, yrootsize, PATCOPY);
  SelectObject(gwxmemHDC, gwxGC.fgbrush);
  nRGBmap = 0;
}

void release_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxfreegc();
  if (gwxmemHDC) {
    if (gwxOldBitmap) SelectObject(gwxmemHDC, gwxOldBitmap);
    DeleteDC(gwxmemHDC);
  }
  if (gwxBMAP) DeleteObject(gwxBMAP);
  gwxmemHDC = nullptr;
  gwxBMAP = nullptr;
  gwxOldBitmap = nullptr;
}

void signal_init(int value) {
  {
    std::lock_guard<std::mutex> hold(gwxInitLock);
    initthread.store(value);
  }
  gwxInitCond.notify_all();
}

void Thread1() {
  gwxThreadId = GetCurrentThreadId();
  // Sizes reported while the window is being made are put back to this.
  gwx_set_recorded_size(wxsize, wysize);
  HWND win = CreateWindowExA(0, ClassName, ClassName, WindowStyle, wxstart, wystart, outer_width(wxsize),
                             outer_height(wysize), nullptr, nullptr, gwxInstance, nullptr);
  if (!win) {
    signal_init(-1);
    return;
  }
  gwxWin = win;
  gwx_queue_window(reinterpret_cast<GwxHandle>(win));
  ShowWindow(win, SW_SHOWDEFAULT);
  UpdateWindow(win);
  gwxHDC = GetDC(win);
  if (!gwxHDC || !create_surface()) {
    if (gwxHDC) ReleaseDC(win, gwxHDC);
    gwxHDC = nullptr;
    DestroyWindow(win);
    gwxWin = nullptr;
    signal_init(-2);
    return;
  }
  // The drawing area lies one frame width in from the outer corner.
  gwx_queue_ready(wxsize, wysize, wxstart + gwxXmatte, wystart + gwxYmatte + gwxYbar);
  SetWindowPos(win, nullptr, 0, 0, outer_width(wxsize), outer_height(wysize),
               SWP_NOMOVE | SWP_NOZORDER);
  SetForegroundWindow(win);
  ready_drawing();
  InvalidateRect(win, nullptr, FALSE);
  signal_init(1);

  // GetMessage sleeps until there is something to do; it returns 0 for
  // the quit message, which GWXCLOSE or the destroy handler posts.
  while (GetMessageA(&Message, nullptr, 0, 0) > 0) {
    TranslateMessage(&Message);
    DispatchMessageA(&Message);
  }

  ReleaseDC(win, gwxHDC);
  gwxHDC = nullptr;
  if (IsWindow(win)) DestroyWindow(win);
  gwx_mark_gone();
  gwx_mark_closed();
}

bool window_alive() { return gwxOpen && !gwx_window_gone(); }

// A program may end (return from main, a Fortran STOP, a fatal message)
// with the window still open: the window thread is then ended first, as
// GWXCLOSE does, instead of being cut off while it runs.
void close_at_exit() { GWXCLOSE(); }

}  // namespace

// ---- Window, thread and events ------------------------------------------------------

void GWXOPEN(int& w, int& h, int& depth) {
  rootdepth = 8;
  xrootsize = GetSystemMetrics(SM_CXSCREEN);
  yrootsize = GetSystemMetrics(SM_CYSCREEN);
  w = xrootsize;
  h = yrootsize;
  depth = rootdepth;
  frame_metrics();
  GWXREVFLAG(reversevideo);
  if (!gwxInstance) gwxInstance = GetModuleHandleA(nullptr);
  if (!gwxWaitC) gwxWaitC = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
  if (!gwxNormalC) gwxNormalC = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_CROSS));
  gwxCurrentC = gwxNormalC;
  // The class stays registered until GWXCLOSE; the background follows the
  // reverse-video choice of the window that registered it.
  if (!gwxRegister) {
    gwxWndClass = WNDCLASSEXA{};
    gwxWndClass.cbSize = sizeof gwxWndClass;
    gwxWndClass.style = CS_HREDRAW | CS_VREDRAW;
    gwxWndClass.lpfnWndProc = gwxWndProc;
    gwxWndClass.hInstance = gwxInstance;
    gwxWndClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    gwxWndClass.hIconSm = gwxWndClass.hIcon;
    gwxWndClass.hCursor = gwxNormalC;
    gwxWndClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(reversevideo ? BLACK_BRUSH : WHITE_BRUSH));
    gwxWndClass.lpszMenuName = nullptr;
    gwxWndClass.lpszClassName = ClassName;
    gwxRegister = RegisterClassExA(&gwxWndClass);
    if (!gwxRegister) {
      stop_program("Failed to register window class", 1, console_record);
    }
  }
  if (!gwxOpen) gwx_empty_queue();
}

void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h) {
  if (!gwxRegister || gwxOpen) return;
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  wxstart = x;
  wystart = y;
  // The system takes sizes up to 16 bits; an empty area is one pixel.
  wxsize = std::clamp(w, 1, 32767);
  wysize = std::clamp(h, 1, 32767);
  gwx_queue_opening();
  initthread.store(0);
  gwxThread = std::thread(Thread1);
  {
    std::unique_lock<std::mutex> hold(gwxInitLock);
    gwxInitCond.wait(hold, [] { return initthread.load() != 0; });
  }
  int result = initthread.load();
  if (result < 0) {
    gwxThread.join();
    stop_program(result == -1 ? "Error: NULL window handle." : "Error: NULL window DC.", 1, console_window_message);
  }
  gwxOpen = true;
}

void GWXSTATUS(int& x, int& y, int& w, int& h) {
  if (!window_alive()) return;
  RECT r;
  if (!GetWindowRect(gwxWin, &r)) return;
  x = r.left;
  y = r.top;
  w = (r.right - r.left) - 2 * gwxXmatte;
  h = (r.bottom - r.top) - 2 * gwxYmatte - gwxYbar;
}

// The size message that follows finds the recorded size and queues no
// expose.  No lock is held across SetWindowPos: it waits for the window
// thread to handle the size messages.
void GWXRESIZE(const int& w, const int& h) {
  if (!window_alive()) return;
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;  // not a size the system takes
  gwx_set_recorded_size(w, h);
  SetWindowPos(gwxWin, nullptr, 0, 0, outer_width(w), outer_height(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A size the system would not give is recorded as the one it gave.
  RECT r;
  if (GetWindowRect(gwxWin, &r))
    gwx_set_recorded_size((r.right - r.left) - 2 * gwxXmatte, (r.bottom - r.top) - 2 * gwxYmatte - gwxYbar);
}

// The quit message goes to the window thread, which leaves its loop and
// destroys the window; once it has ended the class can be unregistered.
void GWXCLOSE() {
  if (gwxOpen) {
    PostThreadMessageA(gwxThreadId, WM_QUIT, 0, 0);
    gwxThread.join();
    gwxOpen = false;
    gwxWin = nullptr;
    release_surface();
    gwx_mark_closed();
  }
  if (gwxRegister) {
    UnregisterClassA(ClassName, gwxInstance);
    gwxRegister = 0;
  }
}

// The window's own context belongs to the window thread, which releases
// it when the window ends; the surface's context can go at once, and
// drawing after that does nothing.
void GWXDESTROY() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  gwxfreegc();
  if (gwxOldBitmap) SelectObject(gwxmemHDC, gwxOldBitmap);
  DeleteDC(gwxmemHDC);
  DeleteObject(gwxBMAP);
  gwxmemHDC = nullptr;
  gwxBMAP = nullptr;
  gwxOldBitmap = nullptr;
}

int GWXGONE() {
  if (!gwxOpen) return 0;
  return gwx_window_gone() ? 1 : 0;
}

// What was drawn reaches the surface before the user is asked.  A window
// that is gone reads as a close.
void GWXCURS(int& x, int& y, int& state) {
  GdiFlush();
  gwx_wait_press(x, y, state);
}

void GWXCURS2(int& x, int& y, int& state) {
  if (!gwxOpen) return;
  POINT p{0, 0};
  GetCursorPos(&p);
  auto down = [](int key) { return (GetAsyncKeyState(key) & 0x8000) != 0; };
  int s = 0;
  if (down(VK_SHIFT)) s += 1;
  if (down(VK_CONTROL)) s += 4;
  if (down(VK_MENU)) s += 8;
  bool left = down(VK_LBUTTON), right = down(VK_RBUTTON);
  if (left) s += 256;
  if (down(VK_MBUTTON)) s += 512;
  if (right) s += 1024;
  if (left && right) s -= 768;
  int ax, ay;
  gwx_recorded_position(ax, ay);
  x = p.x - ax;
  y = p.y - ay;
  state = s;
}

GwxHandle GWXCURRENTPOINTER(int& x, int& y) {
  POINT p{0, 0};
  GetCursorPos(&p);
  HWND win = WindowFromPoint(p);
  RECT r{0, 0, 0, 0};
  if (win) GetWindowRect(win, &r);
  x = p.x - r.left;
  y = p.y - r.top;
  return reinterpret_cast<GwxHandle>(win);
}

void GWXSETPOINTER(GwxHandle handle, const int& x, const int& y) {
  HWND win = reinterpret_cast<HWND>(handle);
  if (!win || !IsWindow(win)) return;
  if (GetActiveWindow() != win) SetActiveWindow(win);
  if (GetFocus() != win) SetFocus(win);
  if (GetForegroundWindow() != win) SetForegroundWindow(win);
  RECT r;
  if (GetWindowRect(win, &r)) SetCursorPos(x + r.left, y + r.top);
}

// ---- Drawing ---------------------------------------------------------------------------------

void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  MoveToEx(gwxmemHDC, x1, y1, nullptr);
  LineTo(gwxmemHDC, x2, y2);
}

void GWXLINEZ(const int x[], const int y[], const int& n) {
  if (n > MaxSurfacePoints) {
    both_streams("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  for (int i = 0; i < n; ++i) gwxPoints[i] = POINT{x[i], y[i]};
  Polyline(gwxmemHDC, gwxPoints, n);
}

// Filled even-odd with the drawing colour's brush, outlined with the pen.
void GWXPOLY(const int x[], const int y[], const int& n) {
  if (n >= MaxSurfacePoints) {
    both_streams("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  int m = n;
  for (int i = 0; i < n; ++i) gwxPoints[i] = POINT{x[i], y[i]};
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) gwxPoints[m++] = gwxPoints[0];
  Polygon(gwxmemHDC, gwxPoints, m);
}

void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int&, const int&) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  MoveToEx(gwxmemHDC, x + rx, y, nullptr);
  for (int t = 2; t <= 360; t += 2) {
    double a = t * 0.017453292;
    double px = std::trunc(x + rx * std::cos(a)), py = std::trunc(y + ry * std::sin(a));
    LineTo(gwxmemHDC, static_cast<int>(std::clamp(px, -1e9, 1e9)), static_cast<int>(std::clamp(py, -1e9, 1e9)));
  }
}

void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n) {
  int len = std::clamp(n, 0, static_cast<int>(text.size()));
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  SelectObject(gwxmemHDC, GetStockObject(gwxGC.font == 3 ? SYSTEM_FONT : ANSI_VAR_FONT));
  SetTextColor(gwxmemHDC, gwxGC.fgcolor);
  TextOutA(gwxmemHDC, x + gwxXmatte, y + gwxYmatte, text.data(), len);
}

// The recorded drawing area and a margin the size of the frame; the rest
// of the surface keeps what was drawn there.
void GWXCLEAR() {
  int w, h;
  gwx_recorded_size(w, h);
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  RECT r{0, 0, outer_width(w), outer_height(h)};
  FillRect(gwxmemHDC, &r, gwxGC.bgbrush);
}

// The whole surface into the window, which clips it to its drawing area.
void GWXFLUSH() {
  if (!window_alive()) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC || !gwxHDC) return;
  BitBlt(gwxHDC, 0, 0, xrootsize, yrootsize, gwxmemHDC, 0, 0, SRCCOPY);
  GdiFlush();
}

void GWXPEN(const int& w) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  penwidth = std::clamp(w, 0, 1000);
  select_new_pen();
}

void GWXDASH(const int& p) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  penpattern = p;
  if (p == 0 || p == -1) {
    ndash = 0;
  } else {
    MSKBITS(p, pendash, ndash);
  }
  select_new_pen();
}


// ---- Colours -------------------------------------------------------------------------------

void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  const GwxColor* e = gwx_alloc_color(r, g, b, handle);
  if (!e) return;
  ColorCell& c = gwxCells[e->index];
  c.pen = nullptr;
  c.brush = CreateSolidBrush(static_cast<COLORREF>(rgb2winrgb(e->rgb)));
}

// A brush still in use by the context is replaced by one of the same
// colour first: a selected brush cannot be deleted.
void GWXFREECOLOR(const int& handle) {
  if (!gwx_free_color(handle)) return;
  ColorCell& c = gwxCells[handle];
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (c.brush && c.brush == gwxGC.fgbrush && !gwxGC.fgowned) {
    gwxGC.fgbrush = CreateSolidBrush(gwxGC.fgcolor);
    gwxGC.fgowned = true;
    if (gwxmemHDC) SelectObject(gwxmemHDC, gwxGC.fgbrush);
  }
  if (c.brush && c.brush == gwxGC.bgbrush && !gwxGC.bgowned) {
    gwxGC.bgbrush = CreateSolidBrush(gwxGC.bgcolor);
    gwxGC.bgowned = true;
  }
  if (c.pen) DeleteObject(c.pen);
  if (c.brush) DeleteObject(c.brush);
}

// The entry's brush becomes the context's; one the context made itself
// for the colour before is deleted.
void GWXSETCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetcolor");
  if (!e) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  gwxGC.fgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  select_new_pen();
  HBRUSH old = gwxGC.fgbrush;
  bool owned = gwxGC.fgowned;
  gwxGC.fgbrush = gwxCells[handle].brush;
  gwxGC.fgowned = false;
  SelectObject(gwxmemHDC, gwxGC.fgbrush);
  if (owned && old && old != gwxGC.fgbrush) DeleteObject(old);
}

void GWXSETBGCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetbgcolor");
  if (!e) return;
  HBRUSH brush = gwxCells[handle].brush;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  gwxGC.bgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  if (gwxGC.bgowned && gwxGC.bgbrush && gwxGC.bgbrush != brush) DeleteObject(gwxGC.bgbrush);
  gwxGC.bgbrush = brush;
  gwxGC.bgowned = false;
}


// ---- Inspection -------------------------------------------------------------------------------

GwxHandle gwxWindowId() { return gwxOpen ? reinterpret_cast<GwxHandle>(gwxWin) : 0; }

// Read through a 32-bit top-down DIB section, so every pixel comes back as
// 0x00RRGGBB whatever the screen's depth.
std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  if (!gwxOpen || w < 1 || h < 1) return out;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  HDC from = window ? GetDC(gwxWin) : gwxmemHDC;
  if (!from) return out;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(from);
  HBITMAP dib = CreateDIBSection(from, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc && dib && bits) {
    HGDIOBJ old = SelectObject(dc, dib);
    BitBlt(dc, 0, 0, w, h, from, x, y, SRCCOPY);
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int i = 0; i < w * h; ++i) out.push_back(px[i] & 0xFFFFFFu);
    SelectObject(dc, old);
  }
  if (dib) DeleteObject(dib);
  if (dc) DeleteDC(dc);
  if (window) ReleaseDC(gwxWin, from);
  return out;
}

// Drawing reaches the surface, and the window thread has handled every
// message sent to it so far.
void gwxSync() {
  GdiFlush();
  HWND win = nullptr;
  if (window_alive()) win = gwxWin;
  DWORD_PTR result;
  if (win) SendMessageTimeoutA(win, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result);
}

// The window thread first takes in what the window system has for it (the
// sent message makes it look), then answers from its settle timer.
bool gwxSettle(int millis) {
  if (!window_alive()) return true;
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    target = ++gwxQueue.settleAsked;
  }
  DWORD_PTR result;
  SendMessageTimeoutA(gwxWin, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(std::max(millis, 1)), &result);
  PostMessageA(gwxWin, SettleMessage, 0, 0);
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  return gwxQueueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [target] { return gwxQueue.settleDone >= target || gwxQueue.gone; });
}

void gwxPenState(int& width, int& pattern, int& dashes) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  width = penwidth;
  pattern = penpattern;
  dashes = ndash;
}

void gwxColors(int& pen, int& fill, int& background) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  pen = to_rgb(ndash == 0 && penpattern == 0 ? gwxGC.bgcolor : gwxGC.fgcolor);
  LOGBRUSH lb{};
  fill = gwxGC.fgbrush && GetObjectA(gwxGC.fgbrush, sizeof lb, &lb) ? to_rgb(lb.lbColor) : to_rgb(gwxGC.fgcolor);
  background = to_rgb(gwxGC.bgcolor);
}
