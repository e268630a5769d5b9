// The blow-up dialogue: the user marks two corners, with the pointer or at
// the console, and the area between them becomes the new zoom.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/road.h"
#include "core/core.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

enum CornerOutcome { CORNER_OK, CORNER_END };

void write_instructions(bool lcursor) {
  if (lcursor) {
    console_record(" Mark off corners of blowup area");
    console_record(" (2 identical points default to current area)");
    return;
  }
  console_record(" Enter x,y  coordinates of blowup area corners");
  console_record(" (2 identical points default to current area)");
  console_record(" (default is     user coords, use input \"x y\")");
  console_record(" (to specify absolute coords, use input \"abs x y\")");
}

void report_marked_corner(int number, float x, float y) {
  std::string rec = " Pt ";
  field_i(rec, number, 1);
  rec += "  usr x,y";
  for (float v : {XABS2USR(x), YABS2USR(y)}) {
    rec += "  ";
    field_f(rec, v, 11, 6);
  }
  rec += "   abs X,Y";
  for (float v : {x, y}) {
    rec += "  ";
    field_f(rec, v, 11, 6);
  }
  console_record(rec);
}

// Reads one corner typed at the console: blank for the absolute origin,
// "abs x y" (or "ABS x y") for an absolute point, else a user point.
// Unreadable lines repeat the prompt; end of input ends the dialogue.
CornerOutcome read_typed_corner(int number, float& x, float& y) {
  const std::string prompt = " point " + std::to_string(number) + ": ";
  for (;;) {
    console_prompt(prompt);
    std::string line;
    if (!console_read_line(line)) return CORNER_END;
    if (line.size() > 80) line.resize(80);
    if (line.find_first_not_of(' ') == std::string::npos) {
      x = 0.0f;
      y = 0.0f;
      return CORNER_OK;
    }
    const bool absolute = line.compare(0, 3, "abs") == 0 || line.compare(0, 3, "ABS") == 0;
    float v[2];
    const std::string_view numbers = absolute ? std::string_view(line).substr(3) : std::string_view(line);
    if (read_reals(numbers, v, 2) != READ_OK) continue;
    if (absolute) {
      x = v[0];
      y = v[1];
    } else {
      x = XUSR2ABS(v[0]);
      y = YUSR2ABS(v[1]);
    }
    return CORNER_OK;
  }
}

CornerOutcome get_corner(int number, bool lcursor, float& x, float& y) {
  if (!lcursor) return read_typed_corner(number, x, y);
  char key = ' ';
  GETCURSORXYABS(x, y, key);
  report_marked_corner(number, x, y);
  return CORNER_OK;
}

// A vertical and a horizontal line across the whole window through the
// corner, on the screen only: not clipped, not recorded.
void mark_corner(float x, float y, float w, float h) {
  const PlDevice* screen = interactive_device();
  if (screen == nullptr) return;
  const float zx = x_abs2zm(x);
  const float zy = y_abs2zm(y);
  screen->ops->color(screen->self, 1);
  screen->ops->line(screen->self, zx, 0.0f, zx, h);
  screen->ops->line(screen->self, 0.0f, zy, w, zy);
  screen->ops->flush(screen->self);
}

// The marks were drawn in colour 1: the pointer's device gets the plot's
// colour back.
void restore_mark_color(int icol) {
  if (const PlDevice* screen = interactive_device()) screen->ops->color(screen->self, icol);
}

void report_input_ended() {
  console_free("USETZOOM: console input ended before both corners were given; zoom not changed");
}

bool usable_zoom(float xoff, float yoff, float xfac, float yfac) {
  return std::isfinite(xoff) && std::isfinite(yoff) && std::isfinite(xfac) && std::isfinite(yfac) &&
         xfac != 0.0f && yfac != 0.0f;
}

}  // namespace

void SET_ZOOM(float& xoff, float& yoff, float& xfac, float& yfac, const bool& laspect,
              const bool& lcursor) {
  const ConsoleTurn turn;
  float w = 0.0f, h = 0.0f;
  GETWINSIZE(w, h);
  // Without a window (a plot on PostScript only) the page stands in for it.
  if (!std::isfinite(w) || !std::isfinite(h) || w <= 0.0f || h <= 0.0f) {
    w = plotr().xpage;
    h = plotr().ypage;
  }
  int saved_color = 0;
  GETCOLORINDEX(saved_color);

  console_record("");
  write_instructions(lcursor);

  float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
  if (get_corner(1, lcursor, x1, y1) == CORNER_END) {
    restore_mark_color(saved_color);
    return report_input_ended();
  }
  mark_corner(x1, y1, w, h);
  if (get_corner(2, lcursor, x2, y2) == CORNER_END) {
    restore_mark_color(saved_color);
    return report_input_ended();
  }
  mark_corner(x2, y2, w, h);
  restore_mark_color(saved_color);

  if (x2 == x1 && y2 == y1) return;
  float dx = std::fabs(x2 - x1);
  float dy = std::fabs(y2 - y1);
  if (dx == 0.0f) dx = w * 0.0001f;
  if (dy == 0.0f) dy = h * 0.0001f;
  float nxoff = -std::min(x1, x2);
  float nyoff = -std::min(y1, y2);
  float nxfac = w / dx;
  float nyfac = h / dy;
  if (laspect) {
    const float f = std::min(nxfac, nyfac);
    nxfac = f;
    nyfac = f;
    nxoff = nxoff + 0.5f * (w / f - dx);
    nyoff = nyoff + 0.5f * (h / f - dy);
  }
  // Corners too far apart for single precision (their distance overflows)
  // would give a factor of zero, and a corner typed as NaN a NaN zoom:
  // either would lose the whole picture and the way back from the zoom.
  if (!usable_zoom(nxoff, nyoff, nxfac, nyfac)) {
    console_free("USETZOOM: blow-up area too large or not a number, zoom not changed");
    return;
  }
  xoff = nxoff;
  yoff = nyoff;
  xfac = nxfac;
  yfac = nyfac;
}

void USETZOOM(const bool& laspect, const bool& lcursor) {
  const CallThatCanFail call;
  SET_ZOOM(plotr().xzoff, plotr().yzoff, plotr().xzfac, plotr().yzfac, laspect, lcursor);
}
