// The window layer over Win32.  One plot window of the class "PltLib",
// served by a window thread that creates it, runs its message loop and
// turns its messages into records of an input queue.  The caller's thread
// draws into a memory device context holding a bitmap of the screen's
// size; a flush or a repaint copies it into the window.
//
// Who owns what:
//   window thread   the window, its message loop and procedure, the
//                   window's device context gwxHDC (got and released there)
//   queue lock      the event queue, gwxSize, the window-gone flag
//   surface lock    gwxmemHDC and its bitmap, the graphics context, the pen
//                   state; held by every drawing operation and by the copy
//                   in the paint handler, never while waiting for the
//                   window thread (a resize, the start-up hand-shake)
//   caller's thread everything else, the colour table included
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
#include <new>
#include <string>
#include <thread>

#include "gwx_window.h"
#include "plt_internal.h"

namespace {

constexpr int MaxSurfacePoints = 1000;  // points of one polyline or polygon
constexpr int MaxRGBmap = 256;          // colours of the window layer's table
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

// ---- Event queue (queue lock) -----------------------------------------------------
struct GwxEvent {
  HWND win;
  int type, x, y, state;
  GwxEvent* next;
};
std::mutex gwxQueueLock;
std::condition_variable gwxQueueCond;
GwxEvent* gwxEvents = nullptr;
GwxEvent* gwxLEvent = nullptr;
// A press that no record could be made for, handed straight to a waiting
// GWXCURS (under the queue lock).
bool gwxCursWaiting = false;
bool gwxHandoffSet = false;
GwxEvent gwxHandoff{};
int gwxSize[6] = {0, 1, 1, 0, 0, 0};  // 1..5 used: w, h, x, y, ready
bool gwxGone = false;  // the window ended without GWXCLOSE (destroyed by another program)
unsigned settleAsked = 0, settleDone = 0;  // gwxSettle's requests and the window thread's answers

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

// ---- Colour table (caller's thread; emptied by the window thread at start-up) ----
struct RGBEntry {
  int index;
  int rgb;      // 0xRRGGBB
  HPEN pen;     // always empty; released on free if set
  HBRUSH brush; // solid brush of the colour
};
RGBEntry RGBmap[MaxRGBmap];
int nRGBmap = 0;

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

// ---- Event queue ---------------------------------------------------------------------------
// A press that no record can be made for still ends a waiting GWXCURS;
// otherwise it is dropped.
void gwxAddEvent(int type, int x, int y, int state) {
  auto* e = new (std::nothrow) GwxEvent{gwxWin, type, x, y, state, nullptr};
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (e) {
      if (gwxLEvent)
        gwxLEvent->next = e;
      else
        gwxEvents = e;
      gwxLEvent = e;
    } else if (gwxCursWaiting && (type == 2 || type == 4)) {
      gwxHandoff = GwxEvent{gwxWin, type, x, y, state, nullptr};
      gwxHandoffSet = true;
    }
  }
  gwxQueueCond.notify_all();
}

// Unlinks the first record; the queue lock is held by the caller.
GwxEvent* take_first() {
  GwxEvent* e = gwxEvents;
  if (e) {
    gwxEvents = e->next;
    if (!gwxEvents) gwxLEvent = nullptr;
  }
  return e;
}

bool gwxRemEvent(int& type, int& x, int& y, int& state) {
  GwxEvent* e;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    e = take_first();
  }
  if (!e) {
    console_record("Warning: No Events to remove!");
    return false;
  }
  type = e->type;
  x = e->x;
  y = e->y;
  state = e->state;
  delete e;
  return true;
}

void empty_queue() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
}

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
  bool changed = false, restore = false;
  int keepw = 0, keeph = 0;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (gwxSize[5]) {
      if (w != gwxSize[1] || h != gwxSize[2]) {
        gwxSize[1] = w;
        gwxSize[2] = h;
        changed = true;
      }
    } else if (w != gwxSize[1] || h != gwxSize[2]) {
      restore = true;
      keepw = gwxSize[1];
      keeph = gwxSize[2];
    }
  }
  if (changed) gwxAddEvent(12, w, h, 1);
  if (restore)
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
  int w, h;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    w = gwxSize[1];
    h = gwxSize[2];
  }
  gwxAddEvent(12, w, h, 1);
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
    case WM_MOVE: {
      std::lock_guard<std::mutex> hold(gwxQueueLock);
      gwxSize[3] = GET_X_LPARAM(lp);
      gwxSize[4] = GET_Y_LPARAM(lp);
      return 0;
    }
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
        settleDone = settleAsked;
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
  {
    // Sizes reported while the window is being made are put back to this.
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = wxsize;
    gwxSize[2] = wysize;
    gwxSize[5] = 0;
  }
  HWND win = CreateWindowExA(0, ClassName, ClassName, WindowStyle, wxstart, wystart, outer_width(wxsize),
                             outer_height(wysize), nullptr, nullptr, gwxInstance, nullptr);
  if (!win) {
    signal_init(-1);
    return;
  }
  gwxWin = win;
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
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = wxsize;
    gwxSize[2] = wysize;
    // The drawing area lies one frame width in from the outer corner.
    gwxSize[3] = wxstart + gwxXmatte;
    gwxSize[4] = wystart + gwxYmatte + gwxYbar;
    gwxSize[5] = 1;
  }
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
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxGone = true;
    gwxSize[5] = 0;
  }
  gwxQueueCond.notify_all();
}

// The lowest handle no entry holds.  While entries are only appended this
// is the entry count plus one; after a free in the middle it fills the gap,
// so no two entries ever share a handle (the entry count alone would hand
// out one that a later entry still holds, and that entry's colour would be
// selected instead).
int unused_handle() {
  bool used[MaxRGBmap + 2] = {};
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index >= 1 && RGBmap[i].index <= MaxRGBmap + 1) used[RGBmap[i].index] = true;
  int h = 1;
  while (used[h]) ++h;
  return h;
}

RGBEntry* find_entry(int handle) {
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index == handle) return &RGBmap[i];
  return nullptr;
}

bool window_alive() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxOpen && !gwxGone;
}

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
      console_record("Failed to register window class");
      std::exit(1);
    }
  }
  if (!gwxOpen) empty_queue();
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
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxGone = false;
    gwxCursWaiting = false;
    gwxHandoffSet = false;
    gwxSize[5] = 0;
  }
  initthread.store(0);
  gwxThread = std::thread(Thread1);
  {
    std::unique_lock<std::mutex> hold(gwxInitLock);
    gwxInitCond.wait(hold, [] { return initthread.load() != 0; });
  }
  int result = initthread.load();
  if (result < 0) {
    gwxThread.join();
    both_streams(result == -1 ? "Error: NULL window handle." : "Error: NULL window DC.");
    std::exit(1);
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
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = w;
    gwxSize[2] = h;
  }
  SetWindowPos(gwxWin, nullptr, 0, 0, outer_width(w), outer_height(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A size the system would not give is recorded as the one it gave.
  RECT r;
  if (GetWindowRect(gwxWin, &r)) {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = (r.right - r.left) - 2 * gwxXmatte;
    gwxSize[2] = (r.bottom - r.top) - 2 * gwxYmatte - gwxYbar;
  }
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
    {
      std::lock_guard<std::mutex> hold(gwxQueueLock);
      gwxSize[5] = 0;
    }
    gwxQueueCond.notify_all();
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

void GWXRESET() {}

int GWXGONE() {
  if (!gwxOpen) return 0;
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxGone ? 1 : 0;
}

int GWXNUMEVENTS() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxEvents ? 1 : 0;
}

void GWXEVENT(int& type, int& x, int& y, int& state) { gwxRemEvent(type, x, y, state); }

int GWXGETEVENT(const int& type, int& x, int& y, int& state) {
  GwxEvent* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    GwxEvent* prev = nullptr;
    for (GwxEvent* e = gwxEvents; e; prev = e, e = e->next) {
      if (e->type != type) continue;
      (prev ? prev->next : gwxEvents) = e->next;
      if (gwxLEvent == e) gwxLEvent = prev;
      found = e;
      break;
    }
  }
  if (!found) return -1;
  x = found->x;
  y = found->y;
  state = found->state;
  delete found;
  return 0;
}

// Stale events are dropped, then the caller sleeps on the queue until a
// key or button press arrives.  A window that is gone reads as a close.
void GWXCURS(int& x, int& y, int& state) {
  GdiFlush();
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
  gwxHandoffSet = false;
  gwxCursWaiting = true;
  for (;;) {
    gwxQueueCond.wait(hold, [] { return gwxEvents || gwxHandoffSet || !gwxSize[5] || gwxGone; });
    if (gwxHandoffSet) {
      x = gwxHandoff.x;
      y = gwxHandoff.y;
      state = gwxHandoff.state;
      gwxHandoffSet = false;
      break;
    }
    GwxEvent* e = take_first();
    if (!e) {
      x = 0;
      y = 0;
      state = 283;
      break;
    }
    bool wanted = e->type == 2 || e->type == 4;
    if (wanted) {
      x = e->x;
      y = e->y;
      state = e->state;
    }
    delete e;
    if (wanted) break;
  }
  gwxCursWaiting = false;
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
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  x = p.x - gwxSize[3];
  y = p.y - gwxSize[4];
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
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    w = gwxSize[1];
    h = gwxSize[2];
  }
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

void GWXDISPLAYBUFFER() {}
void GWXDRAWTOBUFFER() {}
void GWXDRAWTOWINDOW() {}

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

void MSKBITS(const int& p, int runs[16], int& n) {
  unsigned bits = static_cast<unsigned>(p) & 0xFFFFu;
  for (int i = 0; i < 16; ++i) runs[i] = 0;
  if (bits == 0) {
    runs[0] = 16;
    n = 1;
    return;
  }
  int start = 0;
  while (!((bits >> start) & 1u)) ++start;
  n = 0;
  int current = 1, length = 0;
  for (int i = 0; i < 16; ++i) {
    int bit = static_cast<int>((bits >> ((start + i) % 16)) & 1u);
    if (bit != current) {
      runs[n++] = length;
      current = bit;
      length = 0;
    }
    ++length;
  }
  runs[n++] = length;
}

// ---- Colours -------------------------------------------------------------------------------

void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  int v = ((r & 255) << 16) + ((g & 255) << 8) + (b & 255);
  handle = -1;
  for (int i = 0; i < nRGBmap; ++i) {
    if (RGBmap[i].rgb == v) {
      handle = RGBmap[i].index;
      return;
    }
  }
  if (nRGBmap == MaxRGBmap) {
    both_streams("Kestrel.gwxallocrgbcolor: can't allocate color.");
    return;
  }
  RGBEntry& e = RGBmap[nRGBmap];
  e.index = unused_handle();
  e.rgb = v;
  e.pen = nullptr;
  e.brush = CreateSolidBrush(static_cast<COLORREF>(rgb2winrgb(v)));
  ++nRGBmap;
  handle = e.index;
}

void GWXFREECOLOR(const int& handle) {
  std::string message = "Kestrel.gwxfreecolor: color index " + std::to_string(handle) + " out of range";
  if (handle < 1 || handle > MaxRGBmap) {
    both_streams(message);
    return;
  }
  for (int i = 0; i < nRGBmap; ++i) {
    if (RGBmap[i].index != handle) continue;
    {
      // A brush still in use by the context is replaced by one of the same
      // colour first: a selected brush cannot be deleted.
      std::lock_guard<std::mutex> hold(gwxSurfaceLock);
      HBRUSH brush = RGBmap[i].brush;
      if (brush && brush == gwxGC.fgbrush && !gwxGC.fgowned) {
        gwxGC.fgbrush = CreateSolidBrush(gwxGC.fgcolor);
        gwxGC.fgowned = true;
        if (gwxmemHDC) SelectObject(gwxmemHDC, gwxGC.fgbrush);
      }
      if (brush && brush == gwxGC.bgbrush && !gwxGC.bgowned) {
        gwxGC.bgbrush = CreateSolidBrush(gwxGC.bgcolor);
        gwxGC.bgowned = true;
      }
      if (RGBmap[i].pen) DeleteObject(RGBmap[i].pen);
      if (brush) DeleteObject(brush);
    }
    for (int j = i; j + 1 < nRGBmap; ++j) RGBmap[j] = RGBmap[j + 1];
    --nRGBmap;
    return;
  }
  both_streams(message);
}

// The entry's brush becomes the context's; one the context made itself
// for the colour before is deleted.
void GWXSETCOLOR(const int& handle) {
  RGBEntry* e = find_entry(handle);
  if (!e) {
    both_streams("Kestrel.gwxsetcolor: color index " + std::to_string(handle) + " out of range");
    return;
  }
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  gwxGC.fgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  select_new_pen();
  HBRUSH old = gwxGC.fgbrush;
  bool owned = gwxGC.fgowned;
  gwxGC.fgbrush = e->brush;
  gwxGC.fgowned = false;
  SelectObject(gwxmemHDC, gwxGC.fgbrush);
  if (owned && old && old != gwxGC.fgbrush) DeleteObject(old);
}

void GWXSETBGCOLOR(const int& handle) {
  RGBEntry* e = find_entry(handle);
  if (!e) {
    both_streams("Kestrel.gwxsetbgcolor: color index " + std::to_string(handle) + " out of range");
    return;
  }
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxmemHDC) return;
  gwxGC.bgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  if (gwxGC.bgowned && gwxGC.bgbrush && gwxGC.bgbrush != e->brush) DeleteObject(gwxGC.bgbrush);
  gwxGC.bgbrush = e->brush;
  gwxGC.bgowned = false;
}

void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]) {
  int len = std::max(n, 0);
  if (len > 31) {
    len = 31;
    both_streams("Kestrel.gwxcolorname2rgb: color name '" + std::string(name, strnlen(name, 31)) +
                 "' truncated");
  }
  char buffer[32] = {};
  for (int i = 0; i < len && name[i] != '\0'; ++i) buffer[i] = name[i];
  r = g = b = -1;
  int value = 0;
  if (gwxlookupcolor(buffer, value)) {
    r = (value >> 16) & 255;
    g = (value >> 8) & 255;
    b = value & 255;
  } else {
    both_streams(std::string("Kestrel.gwxcolorname2rgb: color name '") + buffer + "' not found");
  }
}

int gwxlookupcolor(const char* name, int& value) {
  char buffer[32] = {};
  for (int i = 0; i < 31 && name[i] != '\0'; ++i)
    buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  for (int i = 0; i < gwxNumColorNames; ++i) {
    if (std::strcmp(buffer, gwxColorNames[i].name) == 0) {
      value = gwxColorNames[i].rgb;
      return 1;
    }
  }
  return 0;
}

void GWXREVFLAG(int& flag) {
  flag = 1;
  const char* value = std::getenv("KESTREL_BACKGROUND");
  if (!value) return;
  std::string lower;
  for (const char* c = value; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  flag = lower == "white" ? 0 : 1;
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
    target = ++settleAsked;
  }
  DWORD_PTR result;
  SendMessageTimeoutA(gwxWin, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(std::max(millis, 1)), &result);
  PostMessageA(gwxWin, SettleMessage, 0, 0);
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  return gwxQueueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [target] { return settleDone >= target || gwxGone; });
}

int gwxColorCount() { return nRGBmap; }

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
