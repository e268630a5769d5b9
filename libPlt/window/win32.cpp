// The windows over Win32: the kind GWX_WIN32 of the window layer's table
// (window/platform_shared.h).
//
// Every plot window is a record of its own (Win32Window), a window of the
// class "PltLib", served by a window thread that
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
// Who owns what, in each window's record:
//   c         metrics, sizes and start values (written  the caller's thread; written
//             only while no window thread runs), open  only while no window thread
//             flag, the thread, the window handle      runs, which reads them
//             from the hand-shake
//   RGBmap,   colour table (window/platform_shared.h), and   the caller's thread
//   cells     the brush of each handle
//   queue     event queue, hand-off to GWXCURS,       queue lock (window/platform_shared.h)
//             drawing-area size, ready flag, gone
//             flag, settle counts
//   t         loop-running flag, paint counts,        queue lock
//             start result
//             window, message                         window thread only
//   s         memory DC, its bitmap, the graphics     surface lock; drawn by the caller,
//             context, the pen state, points          painted from by the window thread
// And the process's (gwxProcess): the class, its cursors and the module,
// and the open windows (for the exit and the class's life), under the
// process lock; the screen failed (an atomic flag).  The window procedure
// finds its window's record in the window's user data.
// Hand-shake: GWXWINOPEN empties the colour table, stores the start
// position and size, then starts the thread; the thread creates the window
// and the surface, readies the drawing state and hands back the window with
// `ww.initthread` (1 ready, -1 no window, -2 no surface).  Locks are taken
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

// ---- The caller's record (the thread drawing the window) ---------------------------------
struct Caller {
  int rootw = 0, rooth = 0;        // the primary screen, as the driver is told
  int surfacew = 0, surfaceh = 0;  // the surface: the largest monitor, at least the screen
  int xmatte = 0, ymatte = 0, ybar = 0;  // the frame around a drawing area
  int reversevideo = 1;
  int startx = 0, starty = 0, startw = 1, starth = 1;  // the window asked for
  bool open = false;    // a window thread runs; GWXCLOSE has not ended it
  HWND win = nullptr;   // the plot window, from the hand-shake
  DWORD threadId = 0;
  std::thread thread;
};

// ---- The window thread's record -------------------------------------------------------
struct WindowThread {
  // Queue lock, as the window's queue.
  bool running = false;  // the message loop runs
  HWND handback = nullptr;  // the new window, with initthread
  DWORD threadId = 0;       // where GWXCLOSE posts the quit message
  unsigned paintAsked = 0, paintDone = 0;  // flushes asked by the caller, painted by the thread
  // Window thread only.
  HWND win = nullptr;
  MSG message{};
};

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

// ---- Brushes of the colour handles (the caller's thread) ----------------------------
struct ColorCell {
  HBRUSH brush;  // solid brush of the colour; nullptr once released
};

// ---- One window's record ----------------------------------------------------------------
struct Win32Window : GwxWindow {
  Caller c;                             // the caller's thread
  WindowThread t;                       // as marked there
  std::atomic<int> initthread{0};       // 0 starting, 1 ready, -1 no window, -2 no surface
  std::mutex surfaceLock;
  Surface s;                            // surface lock
  ColorCell cells[MaxRGBmap + 1] = {};  // by handle; the caller's thread
};

// ---- What the process shares (process lock) ---------------------------------------------
// The window class, its cursors and the module are the process's: the
// class is registered with the first window and unregistered when the
// last one goes (`windows` lists the records, for the exit too).
// `failed`: the class, a window or its surface could not be made; every
// later window quietly shows nothing.
struct Win32Process {
  std::mutex lock;
  std::vector<Win32Window*> windows;
  HINSTANCE instance = nullptr;
  WNDCLASSEXW wndClass{};
  ATOM registered = 0;
  HCURSOR normalCursor = nullptr, waitCursor = nullptr, currentCursor = nullptr;
  std::atomic<bool> failed{false};
};
Win32Process gwxProcess;

Win32Window& self(GwxWindow* g) { return *static_cast<Win32Window*>(g); }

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
void frame_metrics(Win32Window& ww) {
  RECT r{0, 0, 0, 0};
  if (AdjustWindowRectEx(&r, WindowStyle, FALSE, 0)) {
    ww.c.xmatte = -r.left;
    ww.c.ymatte = r.bottom;
    ww.c.ybar = -r.top - r.bottom;
  } else {
    ww.c.xmatte = GetSystemMetrics(SM_CXSIZEFRAME);
    ww.c.ymatte = GetSystemMetrics(SM_CYSIZEFRAME);
    ww.c.ybar = GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
  }
}

BOOL CALLBACK widen_to_monitor(HMONITOR, HDC, LPRECT r, LPARAM to) {
  Win32Window& ww = *reinterpret_cast<Win32Window*>(to);
  ww.c.surfacew = std::max(ww.c.surfacew, static_cast<int>(r->right - r->left));
  ww.c.surfaceh = std::max(ww.c.surfaceh, static_cast<int>(r->bottom - r->top));
  return TRUE;
}

// The window may be moved to any monitor and made as large as it is: the
// surface is as large as the largest, so no size the window takes there
// loses what was drawn.
void surface_size(Win32Window& ww) {
  ww.c.surfacew = ww.c.rootw;
  ww.c.surfaceh = ww.c.rooth;
  EnumDisplayMonitors(nullptr, nullptr, widen_to_monitor, reinterpret_cast<LPARAM>(&ww));
}

int outer_width(Win32Window& ww, int w) { return w + 2 * ww.c.xmatte; }
int outer_height(Win32Window& ww, int h) { return h + 2 * ww.c.ymatte + ww.c.ybar; }

bool window_alive(Win32Window& ww) { return ww.c.open && !gwx_window_gone(ww); }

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

void restored_status(Win32Window& ww, int& x, int& y, int& w, int& h) {
  restored_corner(ww.c.win, x, y);
  gwx_recorded_size(ww, w, h);
}

// A size asked for while minimised is the one the window is restored to.
void resize_restored(Win32Window& ww, int w, int h) {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (!GetWindowPlacement(ww.c.win, &place)) return;
  place.rcNormalPosition.right = place.rcNormalPosition.left + outer_width(ww, w);
  place.rcNormalPosition.bottom = place.rcNormalPosition.top + outer_height(ww, h);
  place.showCmd = SW_SHOWMINNOACTIVE;
  if (SetWindowPlacement(ww.c.win, &place)) gwx_set_recorded_size(ww, w, h);
}

// ---- Surface helpers (surface lock held) --------------------------------------------

// Dotted pens are the system's cosmetic dots, one pixel wide, whatever the
// pattern: the run table only tells solid from dotted.
HPEN makenewpen(Win32Window& ww) {
  if (ww.s.ndash != 0) return CreatePen(PS_DOT, 0, ww.s.gc.fgcolor);
  return CreatePen(PS_SOLID, ww.s.penwidth, ww.s.penpattern == 0 ? ww.s.gc.bgcolor : ww.s.gc.fgcolor);
}

void select_new_pen(Win32Window& ww) {
  HPEN pen = makenewpen(ww);
  if (!pen) return;
  SelectObject(ww.s.dc, pen);
  if (ww.s.gc.pen) DeleteObject(ww.s.gc.pen);
  ww.s.gc.pen = pen;
}

// The graphics context of a new window: white on black in reverse video.
void gwxgc(Win32Window& ww, HWND win, int font) {
  GraphicsContext& gc = ww.s.gc;
  gc.win = win;
  gc.fgcolor = ww.c.reversevideo ? RGB(255, 255, 255) : RGB(0, 0, 0);
  gc.bgcolor = ww.c.reversevideo ? RGB(0, 0, 0) : RGB(255, 255, 255);
  gc.pen = CreatePen(PS_SOLID, ww.s.penwidth, gc.fgcolor);
  gc.fgbrush = CreateSolidBrush(gc.fgcolor);
  gc.bgbrush = CreateSolidBrush(gc.bgcolor);
  gc.fgowned = gc.bgowned = true;
  gc.font = font;
  gc.function = 3;
}

// Nothing of the context stays selected, so every object can be deleted.
void gwxfreegc(Win32Window& ww) {
  GraphicsContext& gc = ww.s.gc;
  if (ww.s.dc) {
    if (ww.s.oldPen) SelectObject(ww.s.dc, ww.s.oldPen);
    if (ww.s.oldBrush) SelectObject(ww.s.dc, ww.s.oldBrush);
  }
  if (gc.pen) DeleteObject(gc.pen);
  if (gc.fgowned && gc.fgbrush) DeleteObject(gc.fgbrush);
  if (gc.bgowned && gc.bgbrush) DeleteObject(gc.bgbrush);
  gc = GraphicsContext{};
}

[[maybe_unused]] void gwxgcfun(Win32Window& ww, int code) { ww.s.gc.function = code; }

// The off-screen surface: a bitmap in a memory context compatible with the
// screen, set up for text on its baseline with a transparent background.
// The objects it held when made are kept, to be put back before it goes.
bool create_surface(Win32Window& ww) {
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  ww.s.dc = CreateCompatibleDC(screen);
  if (ww.s.dc) ww.s.bitmap = CreateCompatibleBitmap(screen, ww.c.surfacew, ww.c.surfaceh);
  ReleaseDC(nullptr, screen);
  if (!ww.s.dc || !ww.s.bitmap) {
    if (ww.s.dc) DeleteDC(ww.s.dc);
    ww.s.dc = nullptr;
    ww.s.bitmap = nullptr;
    return false;
  }
  ww.s.oldBitmap = SelectObject(ww.s.dc, ww.s.bitmap);
  ww.s.oldPen = SelectObject(ww.s.dc, GetStockObject(BLACK_PEN));
  ww.s.oldBrush = SelectObject(ww.s.dc, GetStockObject(NULL_BRUSH));
  ww.s.oldFont = SelectObject(ww.s.dc, GetStockObject(ANSI_VAR_FONT));
  SetTextAlign(ww.s.dc, TA_BASELINE | TA_LEFT);
  SetBkMode(ww.s.dc, TRANSPARENT);
  SetPolyFillMode(ww.s.dc, ALTERNATE);
  return true;
}

// A new window's drawing state: thin solid pen, the context's colours,
// the whole surface in the background.
void ready_drawing(Win32Window& ww, HWND win) {
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  ww.s.penwidth = 0;
  ww.s.penpattern = -1;
  ww.s.ndash = 0;
  gwxgc(ww, win, 1);
  SelectObject(ww.s.dc, ww.s.gc.pen);
  SelectObject(ww.s.dc, ww.s.gc.bgbrush);
  PatBlt(ww.s.dc, 0, 0, ww.c.surfacew, ww.c.surfaceh, PATCOPY);
  SelectObject(ww.s.dc, ww.s.gc.fgbrush);
}

void release_surface(Win32Window& ww) {
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  gwxfreegc(ww);
  if (ww.s.dc) {
    if (ww.s.oldFont) SelectObject(ww.s.dc, ww.s.oldFont);
    if (ww.s.oldBitmap) SelectObject(ww.s.dc, ww.s.oldBitmap);
    DeleteDC(ww.s.dc);
  }
  if (ww.s.bitmap) DeleteObject(ww.s.bitmap);
  ww.s.dc = nullptr;
  ww.s.bitmap = nullptr;
  ww.s.oldBitmap = ww.s.oldPen = ww.s.oldBrush = ww.s.oldFont = nullptr;
}

// ---- Colour table helpers (caller's thread) -------------------------------------------

void release_cell(ColorCell& c) {
  if (c.brush) DeleteObject(c.brush);
  c.brush = nullptr;
}

// The brushes of every entry go back to the system: before a new window
// (the table is emptied) and when the window closes (nothing is drawn
// with them until the next window, which empties the table).
void release_color_brushes(Win32Window& ww) {
  for (int i = 0; i < ww.nRGBmap; ++i) release_cell(ww.cells[ww.RGBmap[i].index]);
}

void empty_color_table(Win32Window& ww) {
  release_color_brushes(ww);
  ww.nRGBmap = 0;
}

// ---- Window procedure (window thread) ----------------------------------------------------

// The pointer in drawing-area pixels, worked out from the outer rectangle.
void pointer_in_area(Win32Window& ww, HWND win, int& x, int& y) {
  POINT p{0, 0};
  RECT r{0, 0, 0, 0};
  GetCursorPos(&p);
  GetWindowRect(win, &r);
  x = p.x - r.left - ww.c.xmatte;
  y = p.y - r.top - ww.c.ymatte - ww.c.ybar;
}

// The window comes forward with the keyboard: on a click, or when the
// program sets the pointer to it; the pointer passing over it does not
// take the focus from the console the user types the answers in.
void take_focus(HWND win) {
  if (GetForegroundWindow() != win) SetForegroundWindow(win);
  if (GetActiveWindow() != win) SetActiveWindow(win);
  if (GetFocus() != win) SetFocus(win);
}

void on_size(Win32Window& ww, HWND win, WPARAM kind, LPARAM lp) {
  if (kind == SIZE_MINIMIZED) return;  // an icon has no drawing area to record
  int w = GET_X_LPARAM(lp), h = GET_Y_LPARAM(lp);
  int keepw, keeph;
  gwx_report_size(ww, w, h, keepw, keeph);
  // A window not yet ready is put back to the size it is being made with.
  if (keepw != w || keeph != h)
    SetWindowPos(win, nullptr, 0, 0, outer_width(ww, keepw), outer_height(ww, keeph),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The whole surface into the window, which clips it to its drawing area.
// A window made larger than any monitor (a program may ask for that size)
// shows the background beyond the surface: nothing erases it otherwise.
void copy_surface(Win32Window& ww, HWND win, HDC dc) {
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (dc && ww.s.dc) {
    BitBlt(dc, 0, 0, ww.c.surfacew, ww.c.surfaceh, ww.s.dc, 0, 0, SRCCOPY);
    RECT area;
    if (GetClientRect(win, &area) && ww.s.gc.bgbrush) {
      const RECT right{ww.c.surfacew, 0, area.right, area.bottom};
      const RECT below{0, ww.c.surfaceh, std::min(static_cast<int>(area.right), ww.c.surfacew), area.bottom};
      if (right.left < right.right) FillRect(dc, &right, ww.s.gc.bgbrush);
      if (below.top < below.bottom) FillRect(dc, &below, ww.s.gc.bgbrush);
    }
  }
  GdiFlush();
}

void on_paint(Win32Window& ww, HWND win) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(win, &ps);
  copy_surface(ww, win, dc);
  EndPaint(win, &ps);
  gwx_queue_expose(ww);
}

// A flush: what the caller drew before asking is painted now, and the
// caller is told once the window shows it.  Asked for by a posted message,
// which wakes GetMessage at once (a WM_PAINT waits behind all input).
void on_flush(Win32Window& ww, HWND win) {
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    target = ww.t.paintAsked;
  }
  HDC dc = GetDC(win);
  copy_surface(ww, win, dc);
  if (dc) ReleaseDC(win, dc);
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    ww.t.paintDone = std::max(ww.t.paintDone, target);
  }
  ww.queueCond.notify_all();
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

void answer_settle(Win32Window& ww, HWND win) {
  KillTimer(win, SettleTimer);
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    ww.queue.settleDone = ww.queue.settleAsked;
  }
  ww.queueCond.notify_all();
}

// The window's record comes with its creation (WM_NCCREATE) and is kept in
// the window's user data; the few messages before it are the system's.
LRESULT CALLBACK gwxWndProc(HWND win, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(win, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* record = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(win, GWLP_USERDATA));
  if (!record) return DefWindowProcW(win, msg, wp, lp);
  Win32Window& ww = *record;
  switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_MOVE: gwx_record_position(ww, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0;
    case WM_SIZE: on_size(ww, win, wp, lp); return 0;
    // The paint that follows covers the whole area from the surface:
    // erasing first would only show the background for a moment.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: on_paint(ww, win); return 0;
    case WM_CLOSE: gwxAddEvent(ww, 2, 0, 0, 283); return 0;  // the close box: the window stays open
    case WM_KEYDOWN:
    case WM_KEYUP: return 0;
    case WM_CHAR: {
      int c = static_cast<int>(wp);
      if (c == 27) return 0;
      int x, y;
      pointer_in_area(ww, win, x, y);
      gwxAddEvent(ww, 2, x, y, c);
      return 0;
    }
    case WM_SYSCOMMAND:
      // F10, or Alt pressed and released alone: the keyboard menu with no letter.
      if ((wp & 0xFFF0) == SC_KEYMENU && lp == 0) {
        int x, y;
        pointer_in_area(ww, win, x, y);
        gwxAddEvent(ww, 2, x, y, 377);
        return 0;
      }
      return DefWindowProcW(win, msg, wp, lp);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      take_focus(win);
      gwxAddEvent(ww, 4, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      gwxAddEvent(ww, 5, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), button_number(msg, wp));
      return 0;
    case WM_PALETTECHANGED: console_record("WM_PALETTECHANGED"); return 0;
    case PaintMessage: on_flush(ww, win); return 0;
    case FocusMessage: take_focus(win); return 0;
    // A timer message comes only when no input, posted message or repaint
    // is waiting: every event that had reached the window is taken in.
    case SettleMessage: SetTimer(win, SettleTimer, USER_TIMER_MINIMUM, nullptr); return 0;
    case WM_TIMER:
      if (wp != SettleTimer) return DefWindowProcW(win, msg, wp, lp);
      answer_settle(ww, win);
      return 0;
    case WM_USER: return 0;
    default: return DefWindowProcW(win, msg, wp, lp);
  }
}

// ---- Window thread ---------------------------------------------------------------------------

void signal_init(Win32Window& ww, int value, HWND win) {
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    ww.t.handback = win;
    ww.t.threadId = GetCurrentThreadId();
    ww.t.running = value > 0;
    ww.initthread.store(value);
  }
  ww.queueCond.notify_all();
}

void Thread1(Win32Window& ww) {
  // Sizes reported while the window is being made are put back to this.
  gwx_set_recorded_size(ww, ww.c.startw, ww.c.starth);
  HWND win = CreateWindowExW(0, ClassName, ClassName, WindowStyle, ww.c.startx, ww.c.starty,
                             outer_width(ww, ww.c.startw), outer_height(ww, ww.c.starth), nullptr, nullptr,
                             gwxProcess.instance, &ww);
  if (!win) {
    signal_init(ww, -1, nullptr);
    return;
  }
  ww.t.win = win;
  gwx_queue_window(ww, reinterpret_cast<GwxHandle>(win));
  // The surface is ready, in the background, before the window first
  // shows: its first paint shows the background, not what lay beneath.
  if (!create_surface(ww)) {
    DestroyWindow(win);
    ww.t.win = nullptr;
    signal_init(ww, -2, nullptr);
    return;
  }
  ready_drawing(ww, win);
  ShowWindow(win, SW_SHOWDEFAULT);
  UpdateWindow(win);
  // The drawing area lies one frame width in from the outer corner.
  gwx_queue_ready(ww, ww.c.startw, ww.c.starth, ww.c.startx + ww.c.xmatte, ww.c.starty + ww.c.ymatte + ww.c.ybar);
  SetWindowPos(win, nullptr, 0, 0, outer_width(ww, ww.c.startw), outer_height(ww, ww.c.starth), SWP_NOMOVE | SWP_NOZORDER);
  take_focus(win);
  signal_init(ww, 1, win);

  // GetMessage sleeps until there is something to do; it returns 0 for
  // the quit message, which GWXCLOSE or the destroy handler posts.
  MSG& m = ww.t.message;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }

  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    ww.t.running = false;
  }
  ww.queueCond.notify_all();
  if (IsWindow(win)) DestroyWindow(win);
  ww.t.win = nullptr;
  gwx_mark_gone(ww);
  gwx_mark_closed(ww);
}

// The screen is gone for the rest of the program: said once, in the
// system's words, and every later open quietly does nothing.
void fail_screen(const char* why, bool both) {
  if (!gwxProcess.failed.exchange(true)) {
    if (both) window_message(why);
    else console_record(why);
  }
}

// The window thread ends and the surface and the colours' brushes go; the
// record stays, closed.
void end_window(Win32Window& ww) {
  if (!ww.c.open) return;
  if (std::this_thread::get_id() == ww.c.thread.get_id()) return;  // the thread cannot wait for itself
  PostThreadMessageW(ww.c.threadId, WM_QUIT, 0, 0);
  ww.c.thread.join();
  ww.c.open = false;
  ww.c.win = nullptr;
  release_surface(ww);
  release_color_brushes(ww);
  gwx_mark_closed(ww);
}

// A program may end (return from main, a Fortran STOP, a fatal message)
// with windows still open: each window thread is then ended first, as
// GWXCLOSE does, instead of being cut off while it runs.  The records stay
// for the driver's own close, which then only frees them.
void close_at_exit() {
  std::vector<Win32Window*> open;
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    open = gwxProcess.windows;
  }
  for (Win32Window* w : open) end_window(*w);
}

// The class, registered with the first window of the program's windows;
// the background follows the reverse-video choice of the window that
// registered it.  No redraw on every size change: the paint copies what
// the surface holds, and only the area the size change uncovered needs it.
void register_class(int reversevideo) {
  std::lock_guard<std::mutex> hold(gwxProcess.lock);
  if (!gwxProcess.instance) gwxProcess.instance = GetModuleHandleW(nullptr);
  if (!gwxProcess.waitCursor) gwxProcess.waitCursor = LoadCursorW(nullptr, IDC_WAIT);
  if (!gwxProcess.normalCursor) gwxProcess.normalCursor = LoadCursorW(nullptr, IDC_CROSS);
  gwxProcess.currentCursor = gwxProcess.normalCursor;
  if (gwxProcess.registered) return;
  WNDCLASSEXW& c = gwxProcess.wndClass;
  c = WNDCLASSEXW{};
  c.cbSize = sizeof c;
  c.style = 0;
  c.lpfnWndProc = gwxWndProc;
  c.hInstance = gwxProcess.instance;
  c.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  c.hIconSm = c.hIcon;
  c.hCursor = gwxProcess.normalCursor;
  c.hbrBackground = static_cast<HBRUSH>(GetStockObject(reversevideo ? BLACK_BRUSH : WHITE_BRUSH));
  c.lpszMenuName = nullptr;
  c.lpszClassName = ClassName;
  gwxProcess.registered = RegisterClassExW(&c);
}

// ---- Window, thread and events ------------------------------------------------------

GwxWindow* win32_open(int& w, int& h, int& depth) {
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  declare_dpi_awareness();
  auto* record = new Win32Window;
  Win32Window& ww = *record;
  ww.ops = &GWX_WIN32;
  ww.c.rootw = GetSystemMetrics(SM_CXSCREEN);
  ww.c.rooth = GetSystemMetrics(SM_CYSCREEN);
  surface_size(ww);
  w = ww.c.rootw;
  h = ww.c.rooth;
  depth = ReportedDepth;
  frame_metrics(ww);
  GWXREVFLAG(ww.c.reversevideo);
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    gwxProcess.windows.push_back(record);
  }
  if (gwxProcess.failed) return record;
  register_class(ww.c.reversevideo);
  if (!gwxProcess.registered) fail_screen("Failed to register window class", false);
  return record;
}

void win32_winopen(GwxWindow* g, int x, int y, int w, int h) {
  Win32Window& ww = self(g);
  if (gwxProcess.failed || !gwxProcess.registered || ww.c.open) return;
  empty_color_table(ww);
  ww.c.startx = x;
  ww.c.starty = y;
  // The system takes sizes up to 16 bits; an empty area is one pixel.
  ww.c.startw = std::clamp(w, 1, 32767);
  ww.c.starth = std::clamp(h, 1, 32767);
  gwx_queue_opening(ww);
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    ww.t.running = false;
    ww.t.handback = nullptr;
    ww.t.paintAsked = ww.t.paintDone = 0;
  }
  ww.initthread.store(0);
  ww.c.thread = std::thread(Thread1, std::ref(ww));
  HWND win;
  {
    std::unique_lock<std::mutex> hold(ww.queueLock);
    ww.queueCond.wait(hold, [&ww] { return ww.initthread.load() != 0; });
    win = ww.t.handback;
    ww.c.threadId = ww.t.threadId;
  }
  const int result = ww.initthread.load();
  if (result < 0) {
    ww.c.thread.join();
    release_surface(ww);
    fail_screen(result == -1 ? "Error: NULL window handle." : "Error: NULL window DC.", true);
    return;
  }
  ww.c.win = win;
  ww.c.open = true;
}

void win32_status(GwxWindow* g, int& x, int& y, int& w, int& h) {
  Win32Window& ww = self(g);
  if (!window_alive(ww)) return;
  if (IsIconic(ww.c.win)) return restored_status(ww, x, y, w, h);
  RECT r;
  if (!GetWindowRect(ww.c.win, &r)) return;
  x = r.left;
  y = r.top;
  w = (r.right - r.left) - 2 * ww.c.xmatte;
  h = (r.bottom - r.top) - 2 * ww.c.ymatte - ww.c.ybar;
}

// The size message that follows finds the recorded size and queues no
// expose.  No lock is held across SetWindowPos: it waits for the window
// thread to handle the size messages.
void win32_resize(GwxWindow* g, int w, int h) {
  Win32Window& ww = self(g);
  if (!window_alive(ww)) return;
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;  // not a size the system takes
  if (IsIconic(ww.c.win)) return resize_restored(ww, w, h);
  gwx_set_recorded_size(ww, w, h);
  SetWindowPos(ww.c.win, nullptr, 0, 0, outer_width(ww, w), outer_height(ww, h),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A size the system would not give is recorded as the one it gave.
  RECT r;
  if (GetWindowRect(ww.c.win, &r))
    gwx_set_recorded_size(ww, (r.right - r.left) - 2 * ww.c.xmatte,
                          (r.bottom - r.top) - 2 * ww.c.ymatte - ww.c.ybar);
}

// The quit message goes to the window thread, which leaves its loop and
// destroys the window; once it has ended the surface, the context and the
// colours' brushes go, a cursor wait in another thread returns and the
// record is freed.  The last window's going unregisters the class.
void win32_close(GwxWindow* g) {
  Win32Window& ww = self(g);
  end_window(ww);
  if (ww.c.open) return;  // called from the window thread itself
  gwx_release_waiters(ww);
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    auto& all = gwxProcess.windows;
    all.erase(std::remove(all.begin(), all.end(), &ww), all.end());
    if (all.empty() && gwxProcess.registered) {
      UnregisterClassW(ClassName, gwxProcess.instance);
      gwxProcess.registered = 0;
    }
  }
  gwx_empty_queue(ww);
  delete &ww;
}

int win32_gone(GwxWindow* g) {
  Win32Window& ww = self(g);
  if (gwxProcess.failed) return 1;
  if (!ww.c.open) return 0;
  return gwx_window_gone(ww) ? 1 : 0;
}

// What was drawn reaches the surface before the user is asked.  No window,
// or one that is gone, reads as a close.
void win32_curs(GwxWindow* g, int& x, int& y, int& state) {
  GdiFlush();
  gwx_wait_press(self(g), x, y, state);
}

void win32_curs2(GwxWindow* g, int& x, int& y, int& state) {
  Win32Window& ww = self(g);
  if (!ww.c.open) return;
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
  gwx_recorded_position(ww, ax, ay);
  x = p.x - ax;
  y = p.y - ay;
  state = s;
}

GwxHandle win32_current_pointer(GwxWindow*, int& x, int& y) {
  POINT p{0, 0};
  GetCursorPos(&p);
  HWND win = WindowFromPoint(p);
  RECT r{0, 0, 0, 0};
  if (win) GetWindowRect(win, &r);
  x = p.x - r.left;
  y = p.y - r.top;
  return reinterpret_cast<GwxHandle>(win);
}

// Focus and activation belong to the thread that owns a window: a plot
// window's thread takes them itself; another window's thread shares its
// input state with this one for the moment the calls take.
void win32_set_pointer(GwxWindow*, GwxHandle handle, int x, int y) {
  HWND win = reinterpret_cast<HWND>(handle);
  if (!win || !IsWindow(win)) return;
  DWORD_PTR result;
  const DWORD own = GetCurrentThreadId(), theirs = GetWindowThreadProcessId(win, nullptr);
  if (GetWindowLongPtrW(win, GWLP_USERDATA) != 0 && GetClassLongPtrW(win, GCW_ATOM) == gwxProcess.registered) {
    SendMessageTimeoutW(win, FocusMessage, 0, 0, SMTO_NORMAL, 2000, &result);
  } else {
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
// pixel, as on X.  The surface lock is held.
void draw_line(Win32Window& ww, int x1, int y1, int x2, int y2) {
  MoveToEx(ww.s.dc, x1, y1, nullptr);
  if (x1 == x2 && y1 == y2)
    LineTo(ww.s.dc, x2 + 1, y2);
  else
    LineTo(ww.s.dc, x2, y2);
}

void win32_line(GwxWindow* g, int x1, int y1, int x2, int y2) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  draw_line(ww, x1, y1, x2, y2);
}

// The same segments as one GWXLINE each, under one lock.
void win32_lines(GwxWindow* g, const int x[], const int y[], const int runs[], int nruns) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  gwx_each_segment(x, y, runs, nruns, [&ww](int x1, int y1, int x2, int y2) { draw_line(ww, x1, y1, x2, y2); });
}

void win32_linez(GwxWindow* g, const int x[], const int y[], int n) {
  Win32Window& ww = self(g);
  if (n > MaxSurfacePoints) {
    window_message("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  for (int i = 0; i < n; ++i) ww.s.points[i] = POINT{x[i], y[i]};
  Polyline(ww.s.dc, ww.s.points, n);
}

// Filled even-odd with the drawing colour's brush, outlined with the pen.
void win32_poly(GwxWindow* g, const int x[], const int y[], int n) {
  Win32Window& ww = self(g);
  if (n >= MaxSurfacePoints) {
    window_message("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (n < 1) return;
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  int m = n;
  for (int i = 0; i < n; ++i) ww.s.points[i] = POINT{x[i], y[i]};
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) ww.s.points[m++] = ww.s.points[0];
  Polygon(ww.s.dc, ww.s.points, m);
}

void win32_arc(GwxWindow* g, int x, int y, int rx, int ry) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  MoveToEx(ww.s.dc, x + rx, y, nullptr);
  for (int t = 2; t <= 360; t += 2) {
    double a = t * 0.017453292;
    double px = std::trunc(x + rx * std::cos(a)), py = std::trunc(y + ry * std::sin(a));
    LineTo(ww.s.dc, static_cast<int>(std::clamp(px, -1e9, 1e9)), static_cast<int>(std::clamp(py, -1e9, 1e9)));
  }
}

void win32_string(GwxWindow* g, int x, int y, std::string_view text) {
  Win32Window& ww = self(g);
  const std::wstring wide = widen(text);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  SelectObject(ww.s.dc, GetStockObject(ww.s.gc.font == 3 ? SYSTEM_FONT : ANSI_VAR_FONT));
  SetTextColor(ww.s.dc, ww.s.gc.fgcolor);
  TextOutW(ww.s.dc, x + ww.c.xmatte, y + ww.c.ymatte, wide.data(), static_cast<int>(wide.size()));
}

// The recorded drawing area and a margin the size of the frame; the rest
// of the surface keeps what was drawn there.
void win32_clear(GwxWindow* g) {
  Win32Window& ww = self(g);
  int w, h;
  gwx_recorded_size(ww, w, h);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  RECT r{0, 0, outer_width(ww, w), outer_height(ww, h)};
  FillRect(ww.s.dc, &r, ww.s.gc.bgbrush);
}

// The window thread paints the surface into the window; the caller waits
// until it has, so the picture is on the window when this returns and a
// program that draws frames cannot run ahead of the screen.
void win32_flush(GwxWindow* g) {
  Win32Window& ww = self(g);
  if (!window_alive(ww)) return;
  GdiFlush();  // this thread's drawing reaches the surface first
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    if (!ww.t.running) return;
    target = ++ww.t.paintAsked;
  }
  if (!PostMessageW(ww.c.win, PaintMessage, 0, 0)) return;
  std::unique_lock<std::mutex> hold(ww.queueLock);
  ww.queueCond.wait_for(hold, FlushWait, [&ww, target] { return ww.t.paintDone >= target || !ww.t.running; });
}

void win32_pen(GwxWindow* g, int w) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  ww.s.penwidth = std::clamp(w, 0, 1000);
  select_new_pen(ww);
}

void win32_dash(GwxWindow* g, int p) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc) return;
  ww.s.penpattern = p;
  if (p == 0 || p == -1) {
    ww.s.ndash = 0;
  } else {
    MSKBITS(p, ww.s.pendash, ww.s.ndash);
  }
  select_new_pen(ww);
}

// ---- Colours -------------------------------------------------------------------------------

void win32_alloc_color(GwxWindow* g, int r, int gr, int b, int& handle) {
  Win32Window& ww = self(g);
  const GwxColor* e = gwx_alloc_color(ww, r, gr, b, handle);
  if (!e) return;
  ColorCell& c = ww.cells[e->index];
  release_cell(c);
  c.brush = CreateSolidBrush(static_cast<COLORREF>(rgb2winrgb(e->rgb)));
}

// A brush still in use by the context is replaced by one of the same
// colour first: a selected brush cannot be deleted.
void win32_free_color(GwxWindow* g, int handle) {
  Win32Window& ww = self(g);
  if (!gwx_free_color(ww, handle)) return;
  ColorCell& c = ww.cells[handle];
  {
    std::lock_guard<std::mutex> hold(ww.surfaceLock);
    GraphicsContext& gc = ww.s.gc;
    if (c.brush && c.brush == gc.fgbrush && !gc.fgowned) {
      gc.fgbrush = CreateSolidBrush(gc.fgcolor);
      gc.fgowned = true;
      if (ww.s.dc) SelectObject(ww.s.dc, gc.fgbrush);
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
void win32_set_color(GwxWindow* g, int handle) {
  Win32Window& ww = self(g);
  const GwxColor* e = gwx_find_color(ww, handle, "gwxsetcolor");
  if (!e) return;
  HBRUSH brush = ww.cells[handle].brush;
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc || !brush) return;
  GraphicsContext& gc = ww.s.gc;
  gc.fgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  select_new_pen(ww);
  HBRUSH old = gc.fgbrush;
  const bool owned = gc.fgowned;
  gc.fgbrush = brush;
  gc.fgowned = false;
  SelectObject(ww.s.dc, gc.fgbrush);
  if (owned && old && old != gc.fgbrush) DeleteObject(old);
}

void win32_set_bg_color(GwxWindow* g, int handle) {
  Win32Window& ww = self(g);
  const GwxColor* e = gwx_find_color(ww, handle, "gwxsetbgcolor");
  if (!e) return;
  HBRUSH brush = ww.cells[handle].brush;
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  if (!ww.s.dc || !brush) return;
  GraphicsContext& gc = ww.s.gc;
  gc.bgcolor = static_cast<COLORREF>(rgb2winrgb(e->rgb));
  if (gc.bgowned && gc.bgbrush && gc.bgbrush != brush) DeleteObject(gc.bgbrush);
  gc.bgbrush = brush;
  gc.bgowned = false;
}

// ---- Inspection -------------------------------------------------------------------------------

GwxHandle win32_window_id(GwxWindow* g) {
  Win32Window& ww = self(g);
  return ww.c.open ? reinterpret_cast<GwxHandle>(ww.c.win) : 0;
}

// Read through a 32-bit top-down DIB section, so every pixel comes back as
// 0x00RRGGBB whatever the screen's depth.
std::vector<unsigned long> win32_read_pixels(GwxWindow* g, bool window, int x, int y, int w, int h) {
  Win32Window& ww = self(g);
  std::vector<unsigned long> out;
  if (!ww.c.open || w < 1 || h < 1) return out;
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  HDC from = window ? GetDC(ww.c.win) : ww.s.dc;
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
  if (window) ReleaseDC(ww.c.win, from);
  return out;
}

// Drawing reaches the surface, and the window thread has handled every
// message sent to it so far.
void win32_sync(GwxWindow* g) {
  Win32Window& ww = self(g);
  GdiFlush();
  if (!window_alive(ww)) return;
  DWORD_PTR result;
  SendMessageTimeoutW(ww.c.win, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &result);
}

// The window thread first takes in what the window system has for it (the
// sent message makes it look), then answers from its settle timer.
bool win32_settle(GwxWindow* g, int millis) {
  Win32Window& ww = self(g);
  if (!window_alive(ww)) return true;
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(ww.queueLock);
    target = ++ww.queue.settleAsked;
  }
  DWORD_PTR result;
  SendMessageTimeoutW(ww.c.win, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(std::max(millis, 1)), &result);
  PostMessageW(ww.c.win, SettleMessage, 0, 0);
  std::unique_lock<std::mutex> hold(ww.queueLock);
  return ww.queueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [&ww, target] { return ww.queue.settleDone >= target || ww.queue.gone; });
}

void win32_pen_state(GwxWindow* g, int& width, int& pattern, int& dashes) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  width = ww.s.penwidth;
  pattern = ww.s.penpattern;
  dashes = ww.s.ndash;
}

void win32_colors(GwxWindow* g, int& pen, int& fill, int& background) {
  Win32Window& ww = self(g);
  std::lock_guard<std::mutex> hold(ww.surfaceLock);
  const GraphicsContext& gc = ww.s.gc;
  pen = to_rgb(ww.s.ndash == 0 && ww.s.penpattern == 0 ? gc.bgcolor : gc.fgcolor);
  LOGBRUSH lb{};
  fill = gc.fgbrush && GetObjectW(gc.fgbrush, sizeof lb, &lb) ? to_rgb(lb.lbColor) : to_rgb(gc.fgcolor);
  background = to_rgb(gc.bgcolor);
}

}  // namespace

const GwxOps GWX_WIN32 = {
    .name = "win32",
    .open = win32_open,
    .winopen = win32_winopen,
    .status = win32_status,
    .resize = win32_resize,
    .close = win32_close,
    .gone = win32_gone,
    .curs = win32_curs,
    .curs2 = win32_curs2,
    .current_pointer = win32_current_pointer,
    .set_pointer = win32_set_pointer,
    .line = win32_line,
    .lines = win32_lines,
    .linez = win32_linez,
    .poly = win32_poly,
    .arc = win32_arc,
    .string = win32_string,
    .clear = win32_clear,
    .flush = win32_flush,
    .pen = win32_pen,
    .dash = win32_dash,
    .alloc_color = win32_alloc_color,
    .free_color = win32_free_color,
    .set_color = win32_set_color,
    .set_bg_color = win32_set_bg_color,
    .window_id = win32_window_id,
    .read_pixels = win32_read_pixels,
    .sync = win32_sync,
    .settle = win32_settle,
    .pen_state = win32_pen_state,
    .colors = win32_colors,
};

const GwxOps* gwx_platform_kind() { return &GWX_WIN32; }
