// What every kind of window (window/x11.cpp over Xlib, exact and smooth;
// window/win32.cpp over Win32; window/web.cpp in a browser) shares beyond
// the driver's interface in window/gwx_window.h: the table of operations a
// kind fills in, the head of every window's record (its kind, its input
// event queue with its lock, its colour table), the queue's operations and
// the cursor wait (window/event_queue.cpp), and the colour table's
// (window/platform_shared.cpp).  For the layers only: the screen driver
// knows none of it.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <vector>

#include "window/gwx_window.h"

// ---- The table of a kind of window -----------------------------------------------------
// One instance per kind, written with designated initialisers; every entry
// is filled in (an operation a kind has no use for is one that does
// nothing there), so window/window_table.cpp hands each GWX... operation
// to its entry without looking.  `open` makes the record of a new window
// of the kind, with the screen's size and depth (GWXOPEN); `close` ends
// the window and frees the record (GWXCLOSE).  The rest are the operations
// of window/gwx_window.h of the same names.
struct GwxOps {
  const char* name = nullptr;  // "x11", "x11 smooth", "win32", "browser"
  GwxWindow* (*open)(int& w, int& h, int& depth) = nullptr;
  void (*winopen)(GwxWindow* win, int x, int y, int w, int h) = nullptr;
  void (*status)(GwxWindow* win, int& x, int& y, int& w, int& h) = nullptr;
  void (*resize)(GwxWindow* win, int w, int h) = nullptr;
  void (*close)(GwxWindow* win) = nullptr;
  int (*gone)(GwxWindow* win) = nullptr;
  void (*curs)(GwxWindow* win, int& x, int& y, int& state) = nullptr;
  void (*curs2)(GwxWindow* win, int& x, int& y, int& state) = nullptr;
  GwxHandle (*current_pointer)(GwxWindow* win, int& x, int& y) = nullptr;
  void (*set_pointer)(GwxWindow* win, GwxHandle to, int x, int y) = nullptr;
  // ---- Drawing
  void (*line)(GwxWindow* win, int x1, int y1, int x2, int y2) = nullptr;
  // Runs of connected segments, each segment drawn as `line` draws it.
  void (*lines)(GwxWindow* win, const int x[], const int y[], const int runs[], int nruns) = nullptr;
  void (*linez)(GwxWindow* win, const int x[], const int y[], int n) = nullptr;
  void (*poly)(GwxWindow* win, const int x[], const int y[], int n) = nullptr;
  void (*arc)(GwxWindow* win, int x, int y, int rx, int ry) = nullptr;
  void (*string)(GwxWindow* win, int x, int y, std::string_view text) = nullptr;
  void (*clear)(GwxWindow* win) = nullptr;
  void (*flush)(GwxWindow* win) = nullptr;
  void (*pen)(GwxWindow* win, int w) = nullptr;
  void (*dash)(GwxWindow* win, int p) = nullptr;
  // ---- Colours
  void (*alloc_color)(GwxWindow* win, int r, int g, int b, int& handle) = nullptr;
  void (*free_color)(GwxWindow* win, int handle) = nullptr;
  void (*set_color)(GwxWindow* win, int handle) = nullptr;
  void (*set_bg_color)(GwxWindow* win, int handle) = nullptr;
  // ---- Inspection
  GwxHandle (*window_id)(GwxWindow* win) = nullptr;
  std::vector<unsigned long> (*read_pixels)(GwxWindow* win, bool window, int x, int y, int w, int h) = nullptr;
  void (*sync)(GwxWindow* win) = nullptr;
  bool (*settle)(GwxWindow* win, int millis) = nullptr;
  void (*pen_state)(GwxWindow* win, int& width, int& pattern, int& ndash) = nullptr;
  void (*colors)(GwxWindow* win, int& pen, int& fill, int& background) = nullptr;
};

// The kinds.  The browser's is the platform's stand-in where this libPlt
// has no browser window (window/web_absent.cpp).
#ifdef _WIN32
extern const GwxOps GWX_WIN32;  // window/win32.cpp
#else
extern const GwxOps GWX_X11;         // window/x11.cpp: exact pixels
extern const GwxOps GWX_X11_SMOOTH;  // window/x11.cpp: antialiased (KESTREL_SMOOTH=1)
#endif
extern const GwxOps GWX_WEB;  // window/web.cpp (KESTREL_WEB)
// The platform's window of the kind the environment asks for, when the
// browser is not chosen (window/x11.cpp, window/win32.cpp).
const GwxOps* gwx_platform_kind();

// ---- Event queue (queue lock) ------------------------------------------------------
// The window thread appends events and records the sizes the window system
// reports; the caller's thread takes events, waits for a press, resizes,
// opens and closes.  Every field of a window's `queue` is read and written
// with its `queueLock` held, and a change that a waiter may be waiting for
// is followed by `queueCond.notify_all()`.  A layer may keep more of its
// own thread state under the same lock.  The operations below take the
// lock themselves and must not be called with it held; gwxAddEvent, the
// report operations and gwx_queue_expose are the window thread's.
struct GwxEvent {
  GwxHandle win;  // the window that produced it
  int type, x, y, state;
  GwxEvent* next;
};
struct GwxQueue {
  GwxEvent* first = nullptr;  // the oldest record, taken first
  GwxEvent* last = nullptr;   // the newest, appended after
  int count = 0;              // records queued, at most MaxQueuedEvents
  GwxHandle win = 0;          // the window whose events are queued
  int size[6] = {0, 1, 1, 0, 0, 0};  // 1..5: drawing-area w, h, its screen x, y; ready
  bool gone = false;                 // the window went without GWXCLOSE
  bool cursWaiting = false;          // GWXCURS waits for a press
  bool handoffSet = false;           // a press no record could be made for
  GwxEvent handoff{};
  unsigned settleAsked = 0, settleDone = 0;  // gwxSettle's requests, the window thread's answers
};

// ---- Colour table (caller's thread) ------------------------------------------------------
// Entries in use are RGBmap[0 .. nRGBmap-1], in the order they were added.
// Handles are unique and lie in 1 .. MaxRGBmap, so a layer keeps what it
// makes for a colour (a pixel, a brush) in an array indexed by the handle.
constexpr int MaxRGBmap = 256;
struct GwxColor {
  int index;  // the handle
  int rgb;    // 0xRRGGBB
};

// ---- The head of every window's record ---------------------------------------------------
// Each kind's record begins with it (`struct X11Window : GwxWindow`), so a
// GwxWindow* is the record's own address.  Who owns what:
//   ops                     set by the kind's open; a smooth window that
//                           cannot be had turns exact at GWXWINOPEN
//   queue                   queueLock, as above
//   RGBmap, nRGBmap         the caller's thread (the thread drawing this window)
struct GwxWindow {
  const GwxOps* ops = nullptr;
  std::mutex queueLock;
  std::condition_variable queueCond;
  GwxQueue queue;
  GwxColor RGBmap[MaxRGBmap] = {};
  int nRGBmap = 0;
};

// Appends an event of the window's queue.win.  A press that no record can
// be made for, or that finds MaxQueuedEvents queued, still ends a waiting
// GWXCURS; otherwise it is dropped, and what is queued stays as it was, in
// order, as a full keyboard buffer keeps what was typed first.  A program
// that never takes its events (a flood of clicks from a tab while it draws,
// exposes over a long run) so holds at most that many records a window.
constexpr int MaxQueuedEvents = 4096;
void gwxAddEvent(GwxWindow& w, int type, int x, int y, int state);
// Takes the first event; false, with "Warning: No Events to remove!", when
// there is none (the arguments are then unchanged).
bool gwxRemEvent(GwxWindow& w, int& type, int& x, int& y, int& state);
void gwx_empty_queue(GwxWindow& w);
// GWXCURS once the layer has sent what was drawn: drops what is queued,
// then waits for a key or button press.  A window not ready, or gone,
// reads as a close (0, 0, 283).
void gwx_wait_press(GwxWindow& w, int& x, int& y, int& state);

// A window is about to be made: not ready, not gone, no waiter, no hand-off,
// no window yet, no settle asked.
void gwx_queue_opening(GwxWindow& w);
// The window whose events are queued from now on.
void gwx_queue_window(GwxWindow& w, GwxHandle handle);
// The window is ready: its drawing area w x h at (x, y) on the screen.
void gwx_queue_ready(GwxWindow& w, int width, int height, int x, int y);
// The window went without GWXCLOSE / it is no longer ready (closed);
// either ends a waiting GWXCURS.
void gwx_mark_gone(GwxWindow& w);
void gwx_mark_closed(GwxWindow& w);
bool gwx_window_gone(GwxWindow& w);
// Before a record is freed: the window reads as closed, and a GWXCURS
// waiting on it in another thread has returned.
void gwx_release_waiters(GwxWindow& w);

// The window system reports a drawing area of w x h.  Once the window is
// ready a new size is recorded and announced with an expose event (12, w,
// h, 1); before that the record is kept.  recw, rech: the size recorded
// after the report.
void gwx_report_size(GwxWindow& w, int width, int height, int& recw, int& rech);
// The window system reports the drawing area's screen position.
void gwx_record_position(GwxWindow& w, int x, int y);
// An expose event with the recorded size, after a repaint.
void gwx_queue_expose(GwxWindow& w);
void gwx_recorded_size(GwxWindow& w, int& width, int& height);
void gwx_set_recorded_size(GwxWindow& w, int width, int height);
void gwx_recorded_position(GwxWindow& w, int& x, int& y);

// The handle of the colour (parts taken mod 256).  A colour not in the
// table is added, and its new entry returned for the layer to make what it
// draws the colour with; otherwise nullptr.  A full table gives handle -1
// ("Kestrel.gwxallocrgbcolor: can't allocate color.").
const GwxColor* gwx_alloc_color(GwxWindow& w, int r, int g, int b, int& handle);
// Removes the handle's entry, keeping the order of the rest; false, with
// "Kestrel.gwxfreecolor: color index %d out of range", when there is none.
bool gwx_free_color(GwxWindow& w, int handle);
// The handle's entry, or nullptr with "Kestrel.<routine>: color index %d
// out of range".
const GwxColor* gwx_find_color(GwxWindow& w, int handle, const char* routine);

// The drawing area's segments of the runs of `lines`: run k has runs[k]
// points, so runs[k] - 1 segments; `each` is called with every segment in
// order.  Runs of fewer than two points draw nothing.
template <typename Each>
void gwx_each_segment(const int x[], const int y[], const int runs[], int nruns, Each each) {
  int at = 0;
  for (int k = 0; k < nruns; ++k) {
    for (int i = at + 1; i < at + runs[k]; ++i) each(x[i - 1], y[i - 1], x[i], y[i]);
    at += runs[k];
  }
}
