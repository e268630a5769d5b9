// The calls about the plot window: its size and reverse video, the
// pointer, erasing the window and the buffer switches.  They reach the
// window through the device table (the device with a pointer, or every
// device with buffers), so nothing here knows which device that is.
#include "console/console.h"
#include "core/core.h"
#include "devices/device_table.h"

void GETWINSIZE(float& w, float& h) {
  int nx = 0, ny = 0;
  float scale = 0.0f;
  interactive_window_size(nx, ny, scale);
  // Before the screen driver has a scale there are no pixels to divide:
  // the window's extent is then the one set up for it, the page's.
  if (!(scale > 0.0f)) {
    w = plotr().xwind;
    h = plotr().ywind;
    return;
  }
  w = static_cast<float>(nx) / scale;
  h = static_cast<float>(ny) / scale;
}

void GETREVVIDEO(bool& flag) { flag = interactive_reverse_video(); }

// ---- Pointer ---------------------------------------------------------------------------

void GETCURSORXYABS(float& x, float& y, char& key) {
  const CallThatCanFail call;
  if (!interactive_cursor(core_state().cursor_x, core_state().cursor_y, core_state().cursor_key))
    console_free("GETCURSORXY: no window to point in; the last position given again");
  // A key code beyond one character (close request 283, menu key 377)
  // keeps its low byte, as a one-character result must.
  key = static_cast<char>(core_state().cursor_key);
  devices_flush();
  x = X_ZM2ABS(core_state().cursor_x);
  y = Y_ZM2ABS(core_state().cursor_y);
}

void GETCURSORXY(float& x, float& y, char& key) {
  GETCURSORXYABS(x, y, key);
  x = x_abs2usr(x);
  y = y_abs2usr(y);
}

// ---- Erase and buffer switches ------------------------------------------------------

void WINERASE() { devices_erase(); }

void DRAWTOSCREEN() { devices_buffer(BUFFER_DRAW_TO_SCREEN); }
void DRAWTOBUFFER() { devices_buffer(BUFFER_DRAW_TO_BUFFER); }
void SHOWBUFFER() { devices_buffer(BUFFER_SHOW); }

void reset_pointer() {
  core_state().cursor_x = 0.0f;
  core_state().cursor_y = 0.0f;
  core_state().cursor_key = 0;
}
