// The input event queue of the window layer, the same over Xlib and Win32:
// the window thread appends records, the caller's thread takes them or
// waits in GWXCURS for the next press.  One lock guards the records and the
// rest of the queue record (window/platform_shared.h), one queue a window.
#include <new>

#include "window/platform_shared.h"
#include "console/console.h"

namespace {

// Unlinks the first record; the queue lock is held by the caller.
GwxEvent* take_first(GwxQueue& q) {
  GwxEvent* e = q.first;
  if (e) {
    q.first = e->next;
    if (!q.first) q.last = nullptr;
    --q.count;
  }
  return e;
}

// Two neighbouring fields of the size record: 1 the size, 3 the position.
void set_pair(GwxWindow& w, int i, int a, int b) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  w.queue.size[i] = a;
  w.queue.size[i + 1] = b;
}
void get_pair(GwxWindow& w, int i, int& a, int& b) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  a = w.queue.size[i];
  b = w.queue.size[i + 1];
}

void copy_out(const GwxEvent& e, int& x, int& y, int& state) {
  x = e.x;
  y = e.y;
  state = e.state;
}

}  // namespace

// ---- Events ------------------------------------------------------------------------------

// The record is allocated before the lock is taken: the caller's thread
// does not wait on the allocator.
void gwxAddEvent(GwxWindow& w, int type, int x, int y, int state) {
  auto* e = new (std::nothrow) GwxEvent{0, type, x, y, state, nullptr};
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    if (e && w.queue.count >= MaxQueuedEvents) {
      delete e;
      e = nullptr;
    }
    if (e) {
      e->win = w.queue.win;
      (w.queue.last ? w.queue.last->next : w.queue.first) = e;
      w.queue.last = e;
      ++w.queue.count;
    } else if (w.queue.cursWaiting && (type == 2 || type == 4)) {
      w.queue.handoff = GwxEvent{w.queue.win, type, x, y, state, nullptr};
      w.queue.handoffSet = true;
    }
  }
  w.queueCond.notify_all();
}

bool gwxRemEvent(GwxWindow& w, int& type, int& x, int& y, int& state) {
  GwxEvent* e;
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    e = take_first(w.queue);
  }
  if (!e) {
    console_record("Warning: No Events to remove!");
    return false;
  }
  type = e->type;
  copy_out(*e, x, y, state);
  delete e;
  return true;
}

void gwx_empty_queue(GwxWindow& w) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  while (GwxEvent* e = take_first(w.queue)) delete e;
}

int GWXNUMEVENTS(GwxWindow* win) {
  GwxWindow& w = *win;
  std::lock_guard<std::mutex> hold(w.queueLock);
  return w.queue.first ? 1 : 0;
}

void GWXEVENT(GwxWindow* win, int& type, int& x, int& y, int& state) { gwxRemEvent(*win, type, x, y, state); }

int GWXGETEVENT(GwxWindow* win, const int& type, int& x, int& y, int& state) {
  GwxWindow& w = *win;
  GwxEvent* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    GwxEvent* prev = nullptr;
    for (GwxEvent* e = w.queue.first; e; prev = e, e = e->next) {
      if (e->type != type) continue;
      (prev ? prev->next : w.queue.first) = e->next;
      if (w.queue.last == e) w.queue.last = prev;
      --w.queue.count;
      found = e;
      break;
    }
  }
  if (!found) return -1;
  copy_out(*found, x, y, state);
  delete found;
  return 0;
}

// Stale events are dropped, then the caller sleeps on the queue until a
// key or button press arrives.  Releases and exposes that come meanwhile
// are dropped too.
void gwx_wait_press(GwxWindow& w, int& x, int& y, int& state) {
  std::unique_lock<std::mutex> hold(w.queueLock);
  while (GwxEvent* e = take_first(w.queue)) delete e;
  w.queue.handoffSet = false;
  w.queue.cursWaiting = true;
  for (;;) {
    w.queueCond.wait(hold, [&w] {
      return w.queue.first || w.queue.handoffSet || !w.queue.size[5] || w.queue.gone;
    });
    if (w.queue.handoffSet) {
      copy_out(w.queue.handoff, x, y, state);
      w.queue.handoffSet = false;
      break;
    }
    GwxEvent* e = take_first(w.queue);
    if (!e) {
      x = 0;
      y = 0;
      state = 283;
      break;
    }
    bool wanted = e->type == 2 || e->type == 4;
    if (wanted) copy_out(*e, x, y, state);
    delete e;
    if (wanted) break;
  }
  // Told with the lock held: a GWXCLOSE in another thread may free the
  // record as soon as it sees the wait end.
  w.queue.cursWaiting = false;
  w.queueCond.notify_all();
}

void gwx_release_waiters(GwxWindow& w) {
  std::unique_lock<std::mutex> hold(w.queueLock);
  w.queue.size[5] = 0;
  w.queueCond.notify_all();
  w.queueCond.wait(hold, [&w] { return !w.queue.cursWaiting; });
}

// ---- The window's life -------------------------------------------------------------------

void gwx_queue_opening(GwxWindow& w) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  w.queue.size[5] = 0;
  w.queue.gone = false;
  w.queue.cursWaiting = false;
  w.queue.handoffSet = false;
  w.queue.win = 0;
  w.queue.settleAsked = w.queue.settleDone = 0;
}

void gwx_queue_window(GwxWindow& w, GwxHandle win) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  w.queue.win = win;
}

void gwx_queue_ready(GwxWindow& w, int width, int height, int x, int y) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  w.queue.size[1] = width;
  w.queue.size[2] = height;
  w.queue.size[3] = x;
  w.queue.size[4] = y;
  w.queue.size[5] = 1;
}

void gwx_mark_gone(GwxWindow& w) {
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    w.queue.gone = true;
  }
  w.queueCond.notify_all();
}

void gwx_mark_closed(GwxWindow& w) {
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    w.queue.size[5] = 0;
  }
  w.queueCond.notify_all();
}

bool gwx_window_gone(GwxWindow& w) {
  std::lock_guard<std::mutex> hold(w.queueLock);
  return w.queue.gone;
}

// ---- The recorded drawing area -------------------------------------------------------------

void gwx_report_size(GwxWindow& w, int width, int height, int& recw, int& rech) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(w.queueLock);
    if (w.queue.size[5] && (width != w.queue.size[1] || height != w.queue.size[2])) {
      w.queue.size[1] = width;
      w.queue.size[2] = height;
      changed = true;
    }
    recw = w.queue.size[1];
    rech = w.queue.size[2];
  }
  if (changed) gwxAddEvent(w, 12, width, height, 1);
}

void gwx_record_position(GwxWindow& w, int x, int y) { set_pair(w, 3, x, y); }

void gwx_queue_expose(GwxWindow& w) {
  int width, height;
  gwx_recorded_size(w, width, height);
  gwxAddEvent(w, 12, width, height, 1);
}

void gwx_recorded_size(GwxWindow& w, int& width, int& height) { get_pair(w, 1, width, height); }

void gwx_set_recorded_size(GwxWindow& w, int width, int height) { set_pair(w, 1, width, height); }

void gwx_recorded_position(GwxWindow& w, int& x, int& y) { get_pair(w, 3, x, y); }
