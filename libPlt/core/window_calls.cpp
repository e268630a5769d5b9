// The calls about the plot window: its size and reverse video, the
// pointer, erasing the window and the buffer switches.  They reach the
// window through the device table (the device with a pointer, or every
// device with buffers), so nothing here knows which device that is.
#include "core/core.h"
#include "devices/device_table.h"

namespace {

// The last pointer position (zoom coordinates) and key, returned again
// when the window cannot deliver new ones.
float cursor_x = 0.0f, cursor_y = 0.0f;
int cursor_key = 0;

}  // namespace

void GETWINSIZE(float& w, float& h) {
  // Before the screen driver has a scale there are no pixels to divide:
  // the window's extent is then the one set up for it, the page's.
  const float scale = PL_XWINR.pixscale;
  if (!(scale > 0.0f)) {
    w = PL_PLOTR.xwind;
    h = PL_PLOTR.ywind;
    return;
  }
  w = static_cast<float>(PL_XWINI.nxwin) / scale;
  h = static_cast<float>(PL_XWINI.nywin) / scale;
}

void GETREVVIDEO(bool& flag) { flag = PL_XWINL.lrevvid; }

// ---- Pointer ---------------------------------------------------------------------------

void GETCURSORXYABS(float& x, float& y, char& key) {
  if (const PlDevice* pointer = pointer_device())
    pointer->ops->cursor(pointer->self, cursor_x, cursor_y, cursor_key);
  // A key code beyond one character (close request 283, menu key 377)
  // keeps its low byte, as a one-character result must.
  key = static_cast<char>(cursor_key);
  devices_flush();
  x = X_ZM2ABS(cursor_x);
  y = Y_ZM2ABS(cursor_y);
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
  cursor_x = 0.0f;
  cursor_y = 0.0f;
  cursor_key = 0;
}
