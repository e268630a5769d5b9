// The demos' plot window as a user at the X server sees it, for the tests
// that run a demo program as a child: one window test at a time on the
// server, the user's own connection, the window found by its title, and a
// click at a point of it.
#pragma once

// gtest first: Xlib's macros (None, Bool, ...) would clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cstdlib>
#include <string>

// Windows of two test programs on one server would cover each other and
// catch each other's clicks: the window tests take turns (the same lock
// file as the other window tests).
inline void take_screen_turn() {
  static int fd = -1;
  if (fd >= 0) return;
  const char* d = std::getenv("DISPLAY");
  const std::string path = std::string("/tmp/plt_screen_tests") + (d ? d : "") + ".lock";
  fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) flock(fd, LOCK_EX);
}

inline Display* user_display() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

// The window named `name` at or below w (0 when there is none).
inline Window find_named(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    const bool match = std::string(title) == name;
    XFree(title);
    if (match) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_named(d, kids[i], name);
    if (kids) XFree(kids);
  }
  return found;
}

// A press and release of button 1 at pixel (x, y) of window w.
inline void click_window(Window w, int x, int y) {
  Display* d = user_display();
  int rx, ry;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
}
