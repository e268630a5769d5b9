// What the two window layers (window/x11.cpp over Xlib, window/win32.cpp over Win32)
// share beyond the driver's interface in window/gwx_window.h: the input event
// queue with its lock and the cursor wait (window/event_queue.cpp), and the colour
// table (window/platform_shared.cpp).  For the layers only: the screen driver knows
// none of it.
#pragma once

#include <condition_variable>
#include <mutex>

#include "window/gwx_window.h"

// ---- Event queue (queue lock) ------------------------------------------------------
// The window thread appends events and records the sizes the window system
// reports; the caller's thread takes events, waits for a press, resizes,
// opens and closes.  Every field of gwxQueue is read and written with
// gwxQueueLock held, and a change that a waiter may be waiting for is
// followed by gwxQueueCond.notify_all().  A layer may keep more of its own
// thread state under the same lock.  The operations below take the lock
// themselves and must not be called with it held; gwxAddEvent, the report
// operations and gwx_queue_expose are the window thread's.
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
extern std::mutex gwxQueueLock;
extern std::condition_variable gwxQueueCond;
extern GwxQueue gwxQueue;

// Appends an event of gwxQueue.win.  A press that no record can be made
// for, or that finds MaxQueuedEvents queued, still ends a waiting GWXCURS;
// otherwise it is dropped, and what is queued stays as it was, in order, as
// a full keyboard buffer keeps what was typed first.  A program that never
// takes its events (a flood of clicks from a tab while it draws, exposes
// over a long run) so holds at most that many records.
constexpr int MaxQueuedEvents = 4096;
void gwxAddEvent(int type, int x, int y, int state);
// Takes the first event; false, with "Warning: No Events to remove!", when
// there is none (the arguments are then unchanged).
bool gwxRemEvent(int& type, int& x, int& y, int& state);
void gwx_empty_queue();
// GWXCURS once the layer has sent what was drawn: drops what is queued,
// then waits for a key or button press.  A window not ready, or gone,
// reads as a close (0, 0, 283).
void gwx_wait_press(int& x, int& y, int& state);

// A window is about to be made: not ready, not gone, no waiter, no hand-off,
// no window yet, no settle asked.
void gwx_queue_opening();
// The window whose events are queued from now on.
void gwx_queue_window(GwxHandle win);
// The window is ready: its drawing area w x h at (x, y) on the screen.
void gwx_queue_ready(int w, int h, int x, int y);
// The window went without GWXCLOSE / it is no longer ready (closed);
// either ends a waiting GWXCURS.
void gwx_mark_gone();
void gwx_mark_closed();
bool gwx_window_gone();

// The window system reports a drawing area of w x h.  Once the window is
// ready a new size is recorded and announced with an expose event (12, w,
// h, 1); before that the record is kept.  recw, rech: the size recorded
// after the report.
void gwx_report_size(int w, int h, int& recw, int& rech);
// The window system reports the drawing area's screen position.
void gwx_record_position(int x, int y);
// An expose event with the recorded size, after a repaint.
void gwx_queue_expose();
void gwx_recorded_size(int& w, int& h);
void gwx_set_recorded_size(int w, int h);
void gwx_recorded_position(int& x, int& y);

// ---- Colour table (caller's thread) ------------------------------------------------------
// Entries in use are RGBmap[0 .. nRGBmap-1], in the order they were added.
// Handles are unique and lie in 1 .. MaxRGBmap, so a layer keeps what it
// makes for a colour (a pixel, a brush) in an array indexed by the handle.
constexpr int MaxRGBmap = 256;
struct GwxColor {
  int index;  // the handle
  int rgb;    // 0xRRGGBB
};
extern GwxColor RGBmap[MaxRGBmap];
extern int nRGBmap;
// The handle of the colour (parts taken mod 256).  A colour not in the
// table is added, and its new entry returned for the layer to make what it
// draws the colour with; otherwise nullptr.  A full table gives handle -1
// ("Kestrel.gwxallocrgbcolor: can't allocate color.").
const GwxColor* gwx_alloc_color(int r, int g, int b, int& handle);
// Removes the handle's entry, keeping the order of the rest; false, with
// "Kestrel.gwxfreecolor: color index %d out of range", when there is none.
bool gwx_free_color(int handle);
// The handle's entry, or nullptr with "Kestrel.<routine>: color index %d
// out of range".
const GwxColor* gwx_find_color(int handle, const char* routine);
