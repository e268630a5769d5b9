// The input event queue of the window layer, the same over Xlib and Win32:
// the window thread appends records, the caller's thread takes them or
// waits in GWXCURS for the next press.  One lock guards the records and the
// rest of the queue record (window/platform_shared.h).
#include <new>

#include "window/platform_shared.h"
#include "console/console.h"

std::mutex gwxQueueLock;
std::condition_variable gwxQueueCond;
GwxQueue gwxQueue;

namespace {

// Unlinks the first record; the queue lock is held by the caller.
GwxEvent* take_first() {
  GwxEvent* e = gwxQueue.first;
  if (e) {
    gwxQueue.first = e->next;
    if (!gwxQueue.first) gwxQueue.last = nullptr;
    --gwxQueue.count;
  }
  return e;
}

// Two neighbouring fields of the size record: 1 the size, 3 the position.
void set_pair(int i, int a, int b) {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  gwxQueue.size[i] = a;
  gwxQueue.size[i + 1] = b;
}
void get_pair(int i, int& a, int& b) {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  a = gwxQueue.size[i];
  b = gwxQueue.size[i + 1];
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
void gwxAddEvent(int type, int x, int y, int state) {
  auto* e = new (std::nothrow) GwxEvent{0, type, x, y, state, nullptr};
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (e && gwxQueue.count >= MaxQueuedEvents) {
      delete e;
      e = nullptr;
    }
    if (e) {
      e->win = gwxQueue.win;
      (gwxQueue.last ? gwxQueue.last->next : gwxQueue.first) = e;
      gwxQueue.last = e;
      ++gwxQueue.count;
    } else if (gwxQueue.cursWaiting && (type == 2 || type == 4)) {
      gwxQueue.handoff = GwxEvent{gwxQueue.win, type, x, y, state, nullptr};
      gwxQueue.handoffSet = true;
    }
  }
  gwxQueueCond.notify_all();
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
  copy_out(*e, x, y, state);
  delete e;
  return true;
}

void gwx_empty_queue() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
}

int GWXNUMEVENTS() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxQueue.first ? 1 : 0;
}

void GWXEVENT(int& type, int& x, int& y, int& state) { gwxRemEvent(type, x, y, state); }

int GWXGETEVENT(const int& type, int& x, int& y, int& state) {
  GwxEvent* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    GwxEvent* prev = nullptr;
    for (GwxEvent* e = gwxQueue.first; e; prev = e, e = e->next) {
      if (e->type != type) continue;
      (prev ? prev->next : gwxQueue.first) = e->next;
      if (gwxQueue.last == e) gwxQueue.last = prev;
      --gwxQueue.count;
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
void gwx_wait_press(int& x, int& y, int& state) {
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
  gwxQueue.handoffSet = false;
  gwxQueue.cursWaiting = true;
  for (;;) {
    gwxQueueCond.wait(hold, [] {
      return gwxQueue.first || gwxQueue.handoffSet || !gwxQueue.size[5] || gwxQueue.gone;
    });
    if (gwxQueue.handoffSet) {
      copy_out(gwxQueue.handoff, x, y, state);
      gwxQueue.handoffSet = false;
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
    if (wanted) copy_out(*e, x, y, state);
    delete e;
    if (wanted) break;
  }
  gwxQueue.cursWaiting = false;
}

// ---- The window's life -------------------------------------------------------------------

void gwx_queue_opening() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  gwxQueue.size[5] = 0;
  gwxQueue.gone = false;
  gwxQueue.cursWaiting = false;
  gwxQueue.handoffSet = false;
  gwxQueue.win = 0;
  gwxQueue.settleAsked = gwxQueue.settleDone = 0;
}

void gwx_queue_window(GwxHandle win) {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  gwxQueue.win = win;
}

void gwx_queue_ready(int w, int h, int x, int y) {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  gwxQueue.size[1] = w;
  gwxQueue.size[2] = h;
  gwxQueue.size[3] = x;
  gwxQueue.size[4] = y;
  gwxQueue.size[5] = 1;
}

void gwx_mark_gone() {
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxQueue.gone = true;
  }
  gwxQueueCond.notify_all();
}

void gwx_mark_closed() {
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxQueue.size[5] = 0;
  }
  gwxQueueCond.notify_all();
}

bool gwx_window_gone() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxQueue.gone;
}

// ---- The recorded drawing area -------------------------------------------------------------

void gwx_report_size(int w, int h, int& recw, int& rech) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (gwxQueue.size[5] && (w != gwxQueue.size[1] || h != gwxQueue.size[2])) {
      gwxQueue.size[1] = w;
      gwxQueue.size[2] = h;
      changed = true;
    }
    recw = gwxQueue.size[1];
    rech = gwxQueue.size[2];
  }
  if (changed) gwxAddEvent(12, w, h, 1);
}

void gwx_record_position(int x, int y) { set_pair(3, x, y); }

void gwx_queue_expose() {
  int w, h;
  gwx_recorded_size(w, h);
  gwxAddEvent(12, w, h, 1);
}

void gwx_recorded_size(int& w, int& h) { get_pair(1, w, h); }

void gwx_set_recorded_size(int w, int h) { set_pair(1, w, h); }

void gwx_recorded_position(int& x, int& y) { get_pair(3, x, y); }
