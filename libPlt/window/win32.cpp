// The window layer over Win32 (the operations of window/gwx_window.h).
//
// One plot window of the class "PltLib", served by a window thread that
// creates it, runs its message loop, turns its messages into records of
// the input queue and is the only thread that paints on it.  The caller's
// thread draws into a memory device context holding a bitmap at least the
// size of the largest monitor; a flush asks the window thread to paint it
// and waits until the window thread has, so a flushed picture is on the
// window when GWXFLUSH returns and no GDI call is made on the window's
// device context from the caller's thread.  The layer is per-monitor DPI
// aware (v2): Windows does not stretch the window, and sizes are real
// pixels.  Every Win32 call that takes text is the wide (W) one.
//
// Who owns what:
//   gwxW      class, cursors, metrics, screen and     caller's thread; the metrics, sizes
//             surface size, open flag, the thread,    and start values are written only
//             the window handle from the hand-shake,  while no window thread runs, which
//             the failed flag                         reads them
//   RGBmap    colour table (window/platform_shared.h), and   caller's thread only
//   gwxCells  the brush of each handle
//   gwxQueue  event queue, hand-off to GWXCURS,       queue lock (window/platform_shared.h)
//             drawing-area size, ready flag, gone
//             flag, settle counts
//   gwxT      loop-running flag, paint counts,        queue lock
//             start result
//             window, message                         window thread only
//   gwxS      memory DC, its bitmap, the graphics     surface lock; drawn by the caller,
//             context, the pen state, points          painted from by the window thread
// Hand-shake: GWXWINOPEN empties the colour table, stores the start
// position and size, then starts the thread; the thread creates the window
// and the surface, readies the drawing state and hands back the window with
// `initthread` (1 ready, -1 no window, -2 no surface).  Locks are taken
// surface before queue, never the other way; none is held while the caller
// waits for the window thread (a resize, a flush, the hand-shake).
//
// A class that cannot be registered, or a window or surface that cannot be
// made, is said once; the screen is then gone, as after a lost display on
// X11: GWXGONE reports it, every other device goes on drawing, a cursor
// wait reads as a close request, and later opens quietly do nothing.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "window/platform_shared.h"
#include "console/console.h"

namespace {

constexpr int MaxSurfacePoints = 1000;  // points of one polyline or polygon
constexpr int ReportedDepth = 8;        // the depth the driver is told
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr UINT SettleMessage = WM_APP + 1;  // the window thread arms the settle timer
constexpr UINT PaintMessage = WM_APP + 2;   // a flush: paint the surface now
constexpr UINT FocusMessage = WM_APP + 3;   // GWXSETPOINTER on the plot window
constexpr UINT_PTR SettleTimer = 1;
constexpr auto FlushWait = std::chrono::seconds(5);  // a window thread that hangs does not hang the program
const wchar_t* const ClassName = L"PltLib";

// ---- The caller's record (caller's thread only) ---------------------------------------
struct Caller {
  HINSTANCE instance = nullptr;
  WNDCLASSEXW wndClass{};
  ATOM registered = 0;
  HCURSOR normalCursor = nullptr, waitCursor = nullptr, currentCursor = nullptr;
  int rootw = 0, rooth = 0;        // the primary screen, as the driver is told
  int surfacew = 0, surfaceh = 0;  // the surface: the largest monitor, at least the screen
  int xmatte = 0, ymatte = 0, ybar = 0;  // the frame around a drawing area
  int reversevideo = 1;
  int startx = 0, starty = 0, startw = 1, starth = 1;  // the window asked for
  bool open = false;    // a window thread runs; GWXCLOSE has not ended it
  bool failed = false;  // the class, a window or its surface could not be made
  HWND win = nullptr;   // the plot window, from the hand-shake
  DWORD threadId = 0;
  std::thread thread;
};
Caller gwxW;

// ---- The window thread's record -------------------------------------------------------
struct WindowThread {
  // Queue lock, as gwxQueue.
  bool running = false;  // the message loop runs
  HWND handback = nullptr;  // the new window, with initthread
  DWORD threadId = 0;       // where GWXCLOSE posts the quit message
  unsigned paintAsked = 0, paintDone = 0;  // flushes asked by the caller, painted by the thread
  // Window thread only.
  HWND win = nullptr;
  MSG message{};
};
WindowThread gwxT;
std::atomic<int> initthread{0};  // 0 starting, 1 ready, -1 no window, -2 no surface

// ---- The surface record (surface lock) -------------------------------------------------
struct GraphicsContext {
  HWND win = nullptr;  // the window it belongs to
  HPEN pen = nullptr;
  HBRUSH fgbrush = nullptr;  // selected into the surface: fills polygons
  HBRUSH bgbrush = nullptr;  // erases
  COLORREF fgcolor = 0, bgcolor = 0;  // 0x00BBGGRR
  int font = 1;
  int function = 3;
  // Brushes the context made itself (not a colour entry's), deleted with it.
  bool fgowned = false, bgowned = false;
};
struct Surface {
  HDC dc = nullptr;  // memory DC holding the bitmap
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr, oldPen = nullptr, oldBrush = nullptr, oldFont = nullptr;
  GraphicsContext gc;
  int penwidth = 0;
  int penpattern = -1;
  int ndash = 0;
  int pendash[16] = {};
  POINT points[MaxSurfacePoints + 1];
};
std::mutex gwxSurfaceLock;
Surface gwxS;

// ---- Brushes of the colour handles (caller's thread only) ----------------------------
struct ColorCell {
  HBRUSH brush;  // solid brush of the colour; nullptr once released
};
ColorCell gwxCells[MaxRGBmap + 1];  // by handle

// ---- Small helpers --------------------------------------------------------------------
void window_message(const std::string& text) { console_window_message(text); }

// 0xRRGGBB to the platform's 0x00BBGGRR, and back (the swap is its own inverse).
int rgb2winrgb(int rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

int to_rgb(COLORREF c) { return rgb2winrgb(static_cast<int>(c)); }

// Text of the library (UTF-8) for the wide calls; bytes that are not UTF-8
// are taken one a character, as Latin-1.
std::wstring widen(std::string_view text) {
  std::wstring out;
  if (text.empty()) return out;
  const int n = static_cast<int>(text.size());
  const int m = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), n, nullptr, 0);
  if (m > 0) {
    out.resize(static_cast<size_t>(m));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), n, out.data(), m);
  } else {
    for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  }
  return out;
}

// Declared once, before the first window: Windows then neither scales nor
// blurs the plot, and the metrics below are the monitor's real pixels.
// Looked up by name, so the library still starts on a Windows without it.
void declare_dpi_awareness() {
  static bool done = false;
  if (done) return;
  done = true;
  HMODULE user = GetModuleHandleW(L"user32.dll");
  if (!user) return;
  using SetContext = BOOL(WINAPI*)(HANDLE);
  auto set_context = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDpiAwarenessContext")));
  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, or the first per-monitor
  // form where the system has no second one (Windows 8.1 to 10 1607, Wine).
  for (intptr_t context : {-4, -3})
    if (set_context && set_context(reinterpret_cast<HANDLE>(context))) return;
  using SetAware = BOOL(WINAPI*)();
  auto set_aware = reinterpret_cast<SetAware>(reinterpret_cast<void*>(GetProcAddress(user, "SetProcessDPIAware")));
  if (set_aware) set_aware();
}

// The frame around a drawing area of the window's style: the sizing frame
// on the left, right and bottom, and caption plus frame on top, as the
// system lays them out.
void frame_metrics() {
  RECT r{0, 0, 0, 0};
  if (AdjustWindowRectEx(&r, WindowStyle, FALSE, 0)) {
    gwxW.xmatte = -r.left;
    gwxW.ymatte = r.bottom;
    gwxW.ybar = -r.top - r.bottom;
  } else {
    gwxW.xmatte = GetSystemMetrics(SM_CXSIZEFRAME);
    gwxW.ymatte = GetSystemMetrics(SM_CYSIZEFRAME);
    gwxW.ybar = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  }
}

BOOL CALLBACK widen_to_monitor(HMONITOR, HDC, LPRECT r, LPARAM) {
  gwxW.surfacew = std::max(gwxW.surfacew, static_cast<int>(r->right - r->left));
  gwxW.surfaceh = std::max(gwxW.surfaceh, static_cast<int>(r->bottom - r->top));
  return TRUE;
}

// The window may be moved to any monitor and made as large as it is: the
// surface is as large as the largest, so no size the window takes there
// loses what was drawn.
void surface_size() {
  gwxW.surfacew = gwxW.rootw;
  gwxW.surfaceh = gwxW.rooth;
  EnumDisplayMonitors(nullptr, nullptr, widen_to_monitor, 0);
}

int outer_width(int w) { return w + 2 * gwxW.xmatte; }
int outer_height(int h) { return h + 2 * gwxW.ymatte + gwxW.ybar; }

bool window_alive() { return gwxW.open && !gwx_window_gone(); }

// ---- A minimised window -----------------------------------------------------------------
// A minimised window keeps the drawing area it had and shows it again when
// restored; its rectangle meanwhile is the icon's, which is no size to draw
// for.  The area is the one the window system last reported (on_size
// passes over the minimised report), the corner the one of the placement
// it is restored to, which the system keeps in work-area coordinates.

void restored_corner(HWND win, int& x, int& y) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (!GetWindowPlacement(win, &place)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  int dx = 0, dy = 0;
  if (GetMonitorInfoW(MonitorFromRect(&place.rcNormalPosition, MONITOR_DEFAULTTONEAREST), &monitor)) {
    dx = monitor.rcWork.left - monitor.rcMonitor.left;
    dy = monitor.rcWork.top - monitor.rcMonitor.top;
  }
  x = place.rcNormalPosition.left + dx;
  y = place.rcNormalPosition.top + dy;
}

void restored_status(HWND win, int& x, int& y, int& w, int& h) {
  restored_corner(win, x, y);
  gwx_recorded_size(w, h);
}

// A size asked for while minimised is the one the window is restored to.
void resize_restored(HWND win, int w, int h) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (!GetWindowPlacement(win, &place)) return;
  place.rcNormalPosition.right = place.rcNormalPosition.left + outer_width(w);
  place.rcNormalPosition.bottom = place.rcNormalPosition.top + outer_height(h);
  place.showCmd = SW_SHOWMINNOACTIVE;
  if (SetWindowPlacement(win, &place)) gwx_set_recorded_size(w, h);
}

// ---- Surface helpers (surface lock held) --------------------------------------------

// Dotted pens are the system's cosmetic dots, one pixel wide, whatever the
// pattern: the run table only tells solid from dotted.
HPEN makenewpen() {
  if (gwxS.ndash != 0) return CreatePen(PS_DOT, 0, gwxS.gc.fgcolor);
  return CreatePen(PS_SOLID, gwxS.penwidth, gwxS.penpattern == 0 ? gwxS.gc.bgcolor : gwxS.gc.fgcolor);
}

void select_new_pen() {
  HPEN pen = makenewpen();
  if (!pen) return;
  SelectObject(gwxS.dc, pen);
  if (gwxS.gc.pen) DeleteObject(gwxS.gc.pen);
  gwxS.gc.pen = pen;
}

// The graphics context of a new window: white on black in reverse video.
void gwxgc(HWND win, int font) {
  GraphicsContext& gc = gwxS.gc;
  gc.win = win;
  gc.fgcolor = gwxW.reversevideo ? RGB(255, 255, 255) : RGB(0, 0, 0);
  gc.bgcolor = gwxW.reversevideo ? RGB(0, 0, 0) : RGB(255, 255, 255);
  gc.pen = CreatePen(PS_SOLID, gwxS.penwidth, gc.fgcolor);
  gc.fgbrush = CreateSolidBrush(gc.fgcolor);
  gc.bgbrush = CreateSolidBrush(gc.bgcolor);
  gc.fgowned = gc.bgowned = true;
  gc.font = font;
  gc.function = 3;
}

// Nothing of the context stays selected, so every object can be deleted.
void gwxfreegc() {
  GraphicsContext& gc = gwxS.gc;
  if (gwxS.dc) {
    if (gwxS.oldPen) SelectObject(gwxS.dc, gwxS.oldPen);
    if (gwxS.oldBrush) SelectObject(gwxS.dc, gwxS.oldBrush);
  }
  if (gc.pen) DeleteObject(gc.pen);
  if (gc.fgowned && gc.fgbrush) DeleteObject(gc.fgbrush);
  if (gc.bgowned && gc.bgbrush) DeleteObject(gc.bgbrush);
  gc = GraphicsContext{};
}

[[maybe_unused]] void gwxgcfun(int code) { gwxS.gc.function = code; }

// The off-screen surface: a bitmap in a memory context compatible with the
// screen, set up for text on its baseline with a transparent background.
// The objects it held when made are kept, to be put back before it goes.
bool create_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  gwxS.dc = CreateCompatibleDC(screen);
  if (gwxS.dc) gwxS.bitmap = CreateCompatibleBitmap(screen, gwxW.surfacew, gwxW.surfaceh);
  ReleaseDC(nullptr, screen);
  if (!gwxS.dc || !gwxS.bitmap) {
    if (gwxS.dc) DeleteDC(gwxS.dc);
    gwxS.dc = nullptr;
    gwxS.bitmap = nullptr;
    return false;
  }
  gwxS.oldBitmap = SelectObject(gwxS.dc, gwxS.bitmap);
  gwxS.oldPen = SelectObject(gwxS.dc, GetStockObject(BLACK_PEN));
  gwxS.oldBrush = SelectObject(gwxS.dc, GetStockObject(NULL_BRUSH));
  gwxS.oldFont = SelectObject(gwxS.dc, GetStockObject(ANSI_VAR_FONT));
  SetTextAlign(gwxS.dc, TA_BASELINE | TA_LEFT);
  SetBkMode(gwxS.dc, TRANSPARENT);
  SetPolyFillMode(gwxS.dc, ALTERNATE);
  return true;
}

// A new window's drawing state: thin solid pen, the context's colours,
// the whole surface in the background.
void ready_drawing(HWND win) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxS.penwidth = 0;
  gwxS.penpattern = -1;
  gwxS.ndash = 0;
  gwxgc(win, 1);
  SelectObject(gwxS.dc, gwxS.gc.pen);
  SelectObject(gwxS.dc, gwxS.gc.bgbrush);
  PatBlt(gwxS.dc, 0, 0, gwxW.surfacew, gwxW.surfaceh, PATCOPY);
  SelectObject(gwxS.dc, gwxS.gc.fgbrush);
}

void release_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxfreegc();
  if (gwxS.dc) {
    if (gwxS.oldFont) SelectObject(gwxS.dc, gwxS.oldFont);
    if (gwxS.oldBitmap) SelectObject(gwxS.dc, gwxS.oldBitmap);
    DeleteDC(gwxS.dc);
  }
  if (gwxS.bitmap) DeleteObject(gwxS.bitmap);
  gwxS.dc = nullptr;
  gwxS.bitmap = nullptr;
  gwxS.oldBitmap = gwxS.oldPen = gwxS.oldBrush = gwxS.oldFont = nullptr;
}

// ---- Colour table helpers (caller's thread) -------------------------------------------

void release_cell(ColorCell& c) {
  if (c.brush) DeleteObject(c.brush);
  c.brush = nullptr;
}

// The brushes of every entry go back to the system: before a new window
// (the table is emptied) and when the window closes (nothing is drawn
// with them until the next window, which empties the table).
void release_color_brushes() {
  for (int i = 0; i < nRGBmap; ++i) release_cell(gwxCells[RGBmap[i].index]);
}

void empty_color_table() {
  release_color_brushes();
  nRGBmap = 0;
}

// ---- Window procedure (window thread) ----------------------------------------------------

// The pointer in drawing-area pixels, worked out from the outer rectangle.
void pointer_in_area(HWND win, int& x, int& y) {
  POINT p{0, 0};
  RECT r{0, 0, 0, 0};
  GetCursorPos(&p);
  GetWindowRect(win, &r);
  x = p.x - r.left - gwxW.xmatte;
  y = p.y - r.top - gwxW.ymatte - gwxW.ybar;
}

// The window comes forward with the keyboard: on a click, or when the
// program sets the pointer to it; the pointer passing over it does not
// take the focus from the console the user types the answers in.
void take_focus(HWND win) {
  if (GetForegroundWindow() != win) SetForegroundWindow(win);
  if (GetActiveWindow() != win) SetActiveWindow(win);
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

// The whole surface into the window, which clips it to its drawing area.
// A window made larger than any monitor (a program may ask for that size)
// shows the background beyond the surface: nothing erases it otherwise.
void copy_surface(HWND win, HDC dc) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (dc && gwxS.dc) {
    BitBlt(dc, 0, 0, gwxW.surfacew, gwxW.surfaceh, gwxS.dc, 0, 0, SRCCOPY);
    RECT area;
    if (GetClientRect(win, &area) && gwxS.gc.bgbrush) {
      const RECT right{gwxW.surfacew, 0, area.right, area.bottom};
      const RECT below{0, gwxW.surfaceh, std::min(static_cast<int>(area.right), gwxW.surfacew), area.bottom};
      if (right.left < right.right) FillRect(dc, &right, gwxS.gc.bgbrush);
      if (below.top < below.bottom) FillRect(dc, &below, gwxS.gc.bgbrush);
    }
  }
  GdiFlush();
}

void on_paint(HWND win) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(win, &ps);
  copy_surface(win, dc);
  EndPaint(win, &ps);
  gwx_queue_expose();
}

// A flush: what the caller drew before asking is painted now, and the
// caller is told once the window shows it.  Asked for by a posted message,
// which wakes GetMessage at once (a WM_PAINT waits behind all input).
void on_flush(HWND win) {
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    target = gwxT.paintAsked;
  }
  HDC dc = GetDC(win);
  copy_surface(win, dc);
  if (dc) ReleaseDC(win, dc);
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.paintDone = std::max(gwxT.paintDone, target);
  }
  gwxQueueCond.notify_all();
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

void answer_settle(HWND win) {
  KillTimer(win, SettleTimer);
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxQueue.settleDone = gwxQueue.settleAsked;
  }
  gwxQueueCond.notify_all();
}

LRESULT CALLBACK gwxWndProc(HWND win, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_MOVE: gwx_record_position(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
    case WM_SIZE: on_size(win, wp, lp); return 0;
    // The paint that follows covers the whole area from the surface:
    // erasing first would only show the background for a moment.
    case WM_ERASEBKGND: return 1;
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
      return DefWindowProcW(win, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      take_focus(win);
      gwxAddEvent(4, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      gwxAddEvent(5, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_PALETTECHANGED: console_record("WM_PALETTECHANGED"); return 0;
    case PaintMessage: on_flush(win); return 0;
    case FocusMessage: take_focus(win); return 0;
    // A timer message comes only when no input, posted message or repaint
    // is waiting: every event that had reached the window is taken in.
    case SettleMessage: SetTimer(win, SettleTimer, USER_TIMER_MINIMUM, nullptr); return 0;
    case WM_TIMER:
      if (wp != SettleTimer) return DefWindowProcW(win, msg, wp, lp);
      answer_settle(win);
      return 0;
    case WM_USER: return 0;
    default: return DefWindowProcW(win, msg, wp, lp);
  }
}

// ---- Window thread ---------------------------------------------------------------------------

void signal_init(int value, HWND win) {
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.handback = win;
    gwxT.threadId = GetCurrentThreadId();
    gwxT.running = value > 0;
    initthread.store(value);
  }
  gwxQueueCond.notify_all();
}

void Thread1() {
  // Sizes reported while the window is being made are put back to this.
  gwx_set_recorded_size(gwxW.startw, gwxW.starth);
  HWND win = CreateWindowExW(0, ClassName, ClassName, WindowStyle, gwxW.startx, gwxW.starty,
                             outer_width(gwxW.startw), outer_height(gwxW.starth), nullptr, nullptr,
                             gwxW.instance, nullptr);
  if (!win) {
    signal_init(-1, nullptr);
    return;
  }
  gwxT.win = win;
  gwx_queue_window(reinterpret_cast<GwxHandle>(win));
  // The surface is ready, in the background, before the window first
  // shows: its first paint shows the background, not what lay beneath.
  if (!create_surface()) {
    DestroyWindow(win);
    gwxT.win = nullptr;
    signal_init(-2, nullptr);
    return;
  }
  ready_drawing(win);
  ShowWindow(win, SW_SHOWDEFAULT);
  UpdateWindow(win);
  // The drawing area lies one frame width in from the outer corner.
  gwx_queue_ready(gwxW.startw, gwxW.starth, gwxW.startx + gwxW.xmatte, gwxW.starty + gwxW.ymatte + gwxW.ybar);
  SetWindowPos(win, nullptr, 0, 0, outer_width(gwxW.startw), outer_height(gwxW.starth), SWP_NOMOVE | SWP_NOZORDER);
  take_focus(win);
  signal_init(1, win);

  // GetMessage sleeps until there is something to do; it returns 0 for
  // the quit message, which GWXCLOSE or the destroy handler posts.
  MSG& m = gwxT.message;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }

  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.running = false;
  }
  gwxQueueCond.notify_all();
  if (IsWindow(win)) DestroyWindow(win);
  gwxT.win = nullptr;
  gwx_mark_gone();
  gwx_mark_closed();
}

// The screen is gone for the rest of the program: said once, in the
// system's words, and every later open quietly does nothing.
void fail_screen(const char* why, bool both) {
  if (!gwxW.failed) {
    if (both) window_message(why);
    else console_record(why);
  }
  gwxW.failed = true;
}

// A program may end (return from main, a Fortran STOP, a fatal message)
// with the window still open: the window thread is then ended first, as
// GWXCLOSE does, instead of being cut off while it runs.
void close_at_exit() { GWXCLOSE(); }

}  // namespace

// ---- Window, thread and events ------------------------------------------------------

void GWXOPEN(int& w, int& h, int& depth) {
  declare_dpi_awareness();
  gwxW.rootw = GetSystemMetrics(SM_CXSCREEN);
  gwxW.rooth = GetSystemMetrics(SM_CYSCREEN);
  surface_size();
  w = gwxW.rootw;
  h = gwxW.rooth;
  depth = ReportedDepth;
  frame_metrics();
  GWXREVFLAG(gwxW.reversevideo);
  if (!gwxW.open) gwx_empty_queue();
  if (gwxW.failed) return;
  if (!gwxW.instance) gwxW.instance = GetModuleHandleW(nullptr);
  if (!gwxW.waitCursor) gwxW.waitCursor = LoadCursorW(nullptr, IDC_WAIT);
  if (!gwxW.normalCursor) gwxW.normalCursor = LoadCursorW(nullptr, IDC_CROSS);
  gwxW.currentCursor = gwxW.normalCursor;
  // The class stays registered until GWXCLOSE; the background follows the
  // reverse-video choice of the window that registered it.  No redraw on
  // every size change: the paint copies what the surface holds, and only
  // the area the size change uncovered needs it.
  if (gwxW.registered) return;
  WNDCLASSEXW& c = gwxW.wndClass;
  c = WNDCLASSEXW{};
  c.cbSize = sizeof c;
  c.style = 0;
  c.lpfnWndProc = gwxWndProc;
  c.hInstance = gwxW.instance;
  c.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  c.hIconSm = c.hIcon;
  c.hCursor = gwxW.normalCursor;
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(gwxW.reversevideo ? BLACK_BRUSH : WHITE_BRUSH));
  c.lpszMenuName = nullptr;
  c.lpszClassName = ClassName;
  gwxW.registered = RegisterClassExW(&c);
  if (!gwxW.registered) fail_screen("Failed to register window class", false);
}

void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h) {
  if (gwxW.failed || !gwxW.registered || gwxW.open) return;
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  empty_color_table();
  gwxW.startx = x;
  gwxW.starty = y;
  // The system takes sizes up to 16 bits; an empty area is one pixel.
  gwxW.startw = std::clamp(w, 1, 32767);
  gwxW.starth = std::clamp(h, 1, 32767);
  gwx_queue_opening();
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.running = false;
    gwxT.handback = nullptr;
    gwxT.paintAsked = gwxT.paintDone = 0;
  }
  initthread.store(0);
  gwxW.thread = std::thread(Thread1);
  HWND win;
  {
    std::unique_lock<std::mutex> hold(gwxQueueLock);
    gwxQueueCond.wait(hold, [] { return initthread.load() != 0; });
    win = gwxT.handback;
    gwxW.threadId = gwxT.threadId;
  }
  const int result = initthread.load();
  if (result < 0) {
    gwxW.thread.join();
    release_surface();
    fail_screen(result == -1 ? "Error: NULL window handle." : "Error: NULL window DC.", true);
    return;
  }
  gwxW.win = win;
  gwxW.open = true;
}

void GWXSTATUS(int& x, int& y, int& w, int& h) {
  if (!window_alive()) return;
  if (IsIconic(gwxW.win)) return restored_status(gwxW.win, x, y, w, h);
  RECT r;
  if (!GetWindowRect(gwxW.win, &r)) return;
  x = r.left;
  y = r.top;
  w = (r.right - r.left) - 2 * gwxW.xmatte;
  h = (r.bottom - r.top) - 2 * gwxW.ymatte - gwxW.ybar;
}

// The size message that follows finds the recorded size and queues no
// expose.  No lock is held across SetWindowPos: it waits for the window
// thread to handle the size messages.
void GWXRESIZE(const int& w, const int& h) {
  if (!window_alive()) return;
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;  // not a size the system takes
  if (IsIconic(gwxW.win)) return resize_restored(gwxW.win, w, h);
  gwx_set_recorded_size(w, h);
  SetWindowPos(gwxW.win, nullptr, 0, 0, outer_width(w), outer_height(h), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A size the system would not give is recorded as the one it gave.
  RECT r;
  if (GetWindowRect(gwxW.win, &r))
    gwx_set_recorded_size((r.right - r.left) - 2 * gwxW.xmatte, (r.bottom - r.top) - 2 * gwxW.ymatte - gwxW.ybar);
}

// The quit message goes to the window thread, which leaves its loop and
// destroys the window; once it has ended the surface, the context and the
// colours' brushes go, and the class can be unregistered.
void GWXCLOSE() {
  if (gwxW.open) {
    if (std::this_thread::get_id() == gwxW.thread.get_id()) return;  // the thread cannot wait for itself
    PostThreadMessageW(gwxW.threadId, WM_QUIT, 0, 0);
    gwxW.thread.join();
    gwxW.open = false;
    gwxW.win = nullptr;
    release_surface();
    release_color_brushes();
    gwx_mark_closed();
  }
  if (gwxW.registered) {
    UnregisterClassW(ClassName, gwxW.instance);
    gwxW.registered = 0;
  }
}

// Everything of a window goes at GWXCLOSE: the window's own device context
// is the window thread's, got and released around each paint.
void GWXDESTROY() {}

int GWXGONE() {
  if (gwxW.failed) return 1;
  if (!gwxW.open) return 0;
  return gwx_window_gone() ? 1 : 0;
}

// What was drawn reaches the surface before the user is asked.  No window,
// or one that is gone, reads as a close.
void GWXCURS(int& x, int& y, int& state) {
  GdiFlush();
  gwx_wait_press(x, y, state);
}

void GWXCURS2(int& x, int& y, int& state) {
  if (!gwxW.open) return;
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

// Focus and activation belong to the thread that owns a window: the plot
// window's thread takes them itself; another window's thread shares its
// input state with this one for the moment the calls take.
void GWXSETPOINTER(GwxHandle handle, const int& x, const int& y) {
  HWND win = reinterpret_cast<HWND>(handle);
  if (!win || !IsWindow(win)) return;
  if (window_alive() && win == gwxW.win) {
    DWORD_PTR result;
    SendMessageTimeoutW(win, FocusMessage, 0, 0, SMTO_NORMAL, 2000, &result);
  } else {
    const DWORD own = GetCurrentThreadId(), theirs = GetWindowThreadProcessId(win, nullptr);
    const bool attached = theirs != own && AttachThreadInput(own, theirs, TRUE);
    if (GetActiveWindow() != win) SetActiveWindow(win);
    if (GetFocus() != win) SetFocus(win);
    if (GetForegroundWindow() != win) SetForegroundWindow(win);
    if (attached) AttachThreadInput(own, theirs, FALSE);
  }
  RECT r;
  if (GetWindowRect(win, &r)) SetCursorPos(x + r.left, y + r.top);
}

// ---- Drawing ---------------------------------------------------------------------------------

// GDI leaves out a line's last pixel, so a line of no length (the dot of a
// decimal point, a marker's centre) would draw nothing; it draws its one
// pixel, as on X.
void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  MoveToEx(gwxS.dc, x1, y1, nullptr);
  if (x1 == x2 && y1 == y2)
    LineTo(gwxS.dc, x2 + 1, y2);
  else
    LineTo(gwxS.dc, x2, y2);
}

void GWXLINEZ(const int x[], const int y[], const int& n) {
  if (n > MaxSurfacePoints) {
    window_message("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  for (int i = 0; i < n; ++i) gwxS.points[i] = POINT{x[i], y[i]};
  Polyline(gwxS.dc, gwxS.points, n);
}

// Filled even-odd with the drawing colour's brush, outlined with the pen.
void GWXPOLY(const int x[], const int y[], const int& n) {
  if (n >= MaxSurfacePoints) {
    window_message("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  int m = n;
  for (int i = 0; i < n; ++i) gwxS.points[i] = POINT{x[i], y[i]};
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) gwxS.points[m++] = gwxS.points[0];
  Polygon(gwxS.dc, gwxS.points, m);
}

void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int&, const int&) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  MoveToEx(gwxS.dc, x + rx, y, nullptr);
  for (int t = 2; t <= 360; t += 2) {
    double a = t * 0.017453292;
    double px = std::trunc(x + rx * std::cos(a)), py = std::trunc(y + ry * std::sin(a));
    LineTo(gwxS.dc, static_cast<int>(std::clamp(px, -1e9, 1e9)), static_cast<int>(std::clamp(py, -1e9, 1e9)));
  }
}

void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n) {
  const auto len = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(text.size())));
  const std::wstring wide = widen(text.substr(0, len));
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  SelectObject(gwxS.dc, GetStockObject(gwxS.gc.font == 3 ? SYSTEM_FONT : ANSI_VAR_FONT));
  SetTextColor(gwxS.dc, gwxS.gc.fgcolor);
  TextOutW(gwxS.dc, x + gwxW.xmatte, y + gwxW.ymatte, wide.data(), static_cast<int>(wide.size()));
}

// The recorded drawing area and a margin the size of the frame; the rest
// of the surface keeps what was drawn there.
void GWXCLEAR() {
  int w, h;
  gwx_recorded_size(w, h);
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  RECT r{0, 0, outer_width(w), outer_height(h)};
  FillRect(gwxS.dc, &r, gwxS.gc.bgbrush);
}

// The window thread paints the surface into the window; the caller waits
// until it has, so the picture is on the window when this returns and a
// program that draws frames cannot run ahead of the screen.
void GWXFLUSH() {
  if (!window_alive()) return;
  GdiFlush();  // this thread's drawing reaches the surface first
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (!gwxT.running) return;
    target = ++gwxT.paintAsked;
  }
  if (!PostMessageW(gwxW.win, PaintMessage, 0, 0)) return;
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  gwxQueueCond.wait_for(hold, FlushWait, [target] { return gwxT.paintDone >= target || !gwxT.running; });
}

void GWXPEN(const int& w) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  gwxS.penwidth = std::clamp(w, 0, 1000);
  select_new_pen();
}

void GWXDASH(const int& p) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc) return;
  gwxS.penpattern = p;
  if (p == 0 || p == -1) {
    gwxS.ndash = 0;
  } else {
    MSKBITS(p, gwxS.pendash, gwxS.ndash);
  }
  select_new_pen();
}


// ---- Colours -------------------------------------------------------------------------------

void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  const GwxColor* e = gwx_alloc_color(r, g, b, handle);
  if (!e) return;
  ColorCell& c = gwxCells[e->index];
  release_cell(c);
  c.brush = CreateSolidBrush(static_cast<COLORREF>(rgb2winrgb(e->rgb)));
}

// A brush still in use by the context is replaced by one of the same
// colour first: a selected brush cannot be deleted.
void GWXFREECOLOR(const int& handle) {
  if (!gwx_free_color(handle)) return;
  ColorCell& c = gwxCells[handle];
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    GraphicsContext& gc = gwxS.gc;
    if (c.brush && c.brush == gc.fgbrush && !gc.fgowned) {
      gc.fgbrush = CreateSolidBrush(gc.fgcolor);
      gc.fgowned = true;
      if (gwxS.dc) SelectObject(gwxS.dc, gc.fgbrush);
    }
    if (c.brush && c.brush == gc.bgbrush && !gc.bgowned) {
      gc.bgbrush = CreateSolidBrush(gc.bgcolor);
      gc.bgowned = true;
    }
  }
  release_cell(c);
}

// The entry's brush becomes the context's; one the context made itself
// for the colour before is deleted.
void GWXSETCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetcolor");
  if (!e) return;
  HBRUSH brush = gwxCells[handle].brush;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc || !brush) return;
  GraphicsContext& gc = gwxS.gc;
  gc.fgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  select_new_pen();
  HBRUSH old = gc.fgbrush;
  const bool owned = gc.fgowned;
  gc.fgbrush = brush;
  gc.fgowned = false;
  SelectObject(gwxS.dc, gc.fgbrush);
  if (owned && old && old != gc.fgbrush) DeleteObject(old);
}

void GWXSETBGCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetbgcolor");
  if (!e) return;
  HBRUSH brush = gwxCells[handle].brush;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.dc || !brush) return;
  GraphicsContext& gc = gwxS.gc;
  gc.bgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  if (gc.bgowned && gc.bgbrush && gc.bgbrush != brush) DeleteObject(gc.bgbrush);
  gc.bgbrush = brush;
  gc.bgowned = false;
}


// ---- Inspection -------------------------------------------------------------------------------

GwxHandle gwxWindowId() { return gwxW.open ? reinterpret_cast<GwxHandle>(gwxW.win) : 0; }

// Read through a 32-bit top-down DIB section, so every pixel comes back as
// 0x00RRGGBB whatever the screen's depth.
std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  if (!gwxW.open || w < 1 || h < 1) return out;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  HDC from = window ? GetDC(gwxW.win) : gwxS.dc;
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
  if (window) ReleaseDC(gwxW.win, from);
  return out;
}

// Drawing reaches the surface, and the window thread has handled every
// message sent to it so far.
void gwxSync() {
  GdiFlush();
  if (!window_alive()) return;
  DWORD_PTR result;
  SendMessageTimeoutW(gwxW.win, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result);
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
  SendMessageTimeoutW(gwxW.win, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(std::max(millis, 1)), &result);
  PostMessageW(gwxW.win, SettleMessage, 0, 0);
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  return gwxQueueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [target] { return gwxQueue.settleDone >= target || gwxQueue.gone; });
}

void gwxPenState(int& width, int& pattern, int& dashes) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  width = gwxS.penwidth;
  pattern = gwxS.penpattern;
  dashes = gwxS.ndash;
}

void gwxColors(int& pen, int& fill, int& background) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  const GraphicsContext& gc = gwxS.gc;
  pen = to_rgb(gwxS.ndash == 0 && gwxS.penpattern == 0 ? gc.bgcolor : gc.fgcolor);
  LOGBRUSH lb{};
  fill = gc.fgbrush && GetObjectW(gc.fgbrush, sizeof lb, &lb) ? to_rgb(lb.lbColor) : to_rgb(gc.fgcolor);
  background = to_rgb(gc.bgcolor);
}
