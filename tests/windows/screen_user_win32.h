// The user of the window tests on Windows, run under Wine on an X server:
// pointer, buttons and keys are sent to that X server with xdotool, and
// Wine delivers them to the plot window as Win32 messages.  Included by
// screen_support.h in place of its XTest helpers.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "window/gwx_window.h"

// Keys by their X keysym names, as xdotool takes them.
using KeySym = const char*;
inline constexpr KeySym XK_a = "a", XK_b = "b", XK_c = "c", XK_m = "m", XK_q = "q", XK_7 = "7";
inline constexpr KeySym XK_Escape = "Escape", XK_F10 = "F10";

inline HWND plot_window() { return reinterpret_cast<HWND>(gwxWindowId(screen_state().window)); }

// Runs a program of the host system through Wine and waits, bounded, until
// it has ended.  Wine starts such a program without a process handle to
// wait on, so the program's shell leaves a file behind when it is done.
inline bool run_on_host(const std::string& command) {
  static int count = 0;
  namespace fs = std::filesystem;
  const std::string done = "/tmp/plt_user_" + std::to_string(GetCurrentProcessId()) + "_" +
                           std::to_string(++count);
  std::string line = "/bin/sh -c \"" + command + "; : > " + done + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  const fs::path marker = fs::path(done).make_preferred();
  for (int i = 0; i < 5000; ++i) {
    std::error_code ec;
    if (fs::exists(marker, ec)) {
      fs::remove(marker, ec);
      return true;
    }
    Sleep(2);
  }
  return false;
}

// Input sent with xdotool has reached the X server when xdotool ends; the
// window thread is then let take it in, so that the pointer and the buttons
// read through Windows afterwards are the ones sent, as with XTest.
inline bool xdotool(const std::string& args) {
  const bool ok = run_on_host("xdotool " + args);
  gwxSettle(screen_state().window, 10000);
  return ok;
}

// Screen position of a drawing-area pixel of the plot window.
inline void window_to_root(int x, int y, int& rx, int& ry) {
  POINT p{x, y};
  ClientToScreen(plot_window(), &p);
  rx = p.x;
  ry = p.y;
}

// A property the test puts on the plot window: a window that lacks it is a
// new one, even when the system hands the new window the old one's handle.
inline void mark_window() { SetPropA(plot_window(), "PLT_TEST_MARK", reinterpret_cast<HANDLE>(1)); }
inline bool window_marked() { return GetPropA(plot_window(), "PLT_TEST_MARK") != nullptr; }

inline void user_move(int x, int y) {
  int rx, ry;
  window_to_root(x, y, rx, ry);
  xdotool("mousemove " + std::to_string(rx) + " " + std::to_string(ry));
}

inline void user_button(unsigned button, bool press) {
  xdotool(std::string(press ? "mousedown " : "mouseup ") + std::to_string(button));
}

inline void user_key(KeySym sym) { xdotool(std::string("key ") + sym); }

// The user resizes the window by hand to a drawing area of w x h.
inline void user_resize(int w, int h) {
  RECT r{0, 0, w, h};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(plot_window(), GWL_STYLE)), FALSE, 0);
  SetWindowPos(plot_window(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The user asks to close the window (the close box, or Alt+F4).
inline void user_close_request() { PostMessageA(plot_window(), WM_SYSCOMMAND, SC_CLOSE, 0); }

// Lets the window thread take in what the X server has sent: xdotool has
// ended, so its input is on its way to Wine; the window thread answers once
// it has nothing left to handle.  The bound only stops a broken layer from
// hanging the test.
inline void settle() {
  gwxSync(screen_window());
  EXPECT_TRUE(gwxSettle(screen_window(), 10000)) << "the window thread did not take in its events";
}
