// The window layer's operations as the screen driver calls them: each goes
// to the table of its window's kind (window/platform_shared.h), chosen once,
// when GWXOPEN makes the window's record.
#include "window/platform_shared.h"
#include "window/web.h"

namespace {

// The browser when KESTREL_WEB is set, otherwise the platform's window.
const GwxOps* chosen_kind() { return gwx_web_chosen() ? &GWX_WEB : gwx_platform_kind(); }

}  // namespace

GwxWindow* GWXOPEN(int& w, int& h, int& depth) { return chosen_kind()->open(w, h, depth); }

void GWXWINOPEN(GwxWindow* win, const int& x, const int& y, const int& w, const int& h) {
  win->ops->winopen(win, x, y, w, h);
}
void GWXSTATUS(GwxWindow* win, int& x, int& y, int& w, int& h) { win->ops->status(win, x, y, w, h); }
void GWXRESIZE(GwxWindow* win, const int& w, const int& h) { win->ops->resize(win, w, h); }
void GWXCLOSE(GwxWindow* win) { win->ops->close(win); }
void GWXDESTROY(GwxWindow*) {}
// No window has not gone: there is none open.
int GWXGONE(GwxWindow* win) { return win ? win->ops->gone(win) : 0; }
// No window reads as a close, at once.
void GWXCURS(GwxWindow* win, int& x, int& y, int& state) {
  if (win) return win->ops->curs(win, x, y, state);
  x = 0;
  y = 0;
  state = 283;
}
void GWXCURS2(GwxWindow* win, int& x, int& y, int& state) { win->ops->curs2(win, x, y, state); }
GwxHandle GWXCURRENTPOINTER(GwxWindow* win, int& x, int& y) { return win->ops->current_pointer(win, x, y); }
void GWXSETPOINTER(GwxWindow* win, GwxHandle to, const int& x, const int& y) {
  win->ops->set_pointer(win, to, x, y);
}

void GWXLINE(GwxWindow* win, const int& x1, const int& y1, const int& x2, const int& y2) {
  win->ops->line(win, x1, y1, x2, y2);
}
void GWXLINES(GwxWindow* win, const int x[], const int y[], const int runs[], const int& nruns) {
  win->ops->lines(win, x, y, runs, nruns);
}
void GWXLINEZ(GwxWindow* win, const int x[], const int y[], const int& n) { win->ops->linez(win, x, y, n); }
void GWXPOLY(GwxWindow* win, const int x[], const int y[], const int& n) { win->ops->poly(win, x, y, n); }
// The last two arguments are not used: every arc is the whole ellipse.
void GWXARC(GwxWindow* win, const int& x, const int& y, const int& rx, const int& ry, const int&, const int&) {
  win->ops->arc(win, x, y, rx, ry);
}
void GWXSTRING(GwxWindow* win, const int& x, const int& y, std::string_view text, const int& n) {
  const auto len = static_cast<std::size_t>(n < 0 ? 0 : n);
  win->ops->string(win, x, y, text.substr(0, len));
}
void GWXCLEAR(GwxWindow* win) { win->ops->clear(win); }
void GWXFLUSH(GwxWindow* win) { win->ops->flush(win); }
void GWXPEN(GwxWindow* win, const int& w) { win->ops->pen(win, w); }
void GWXDASH(GwxWindow* win, const int& p) { win->ops->dash(win, p); }

void GWXALLOCRGBCOLOR(GwxWindow* win, const int& r, const int& g, const int& b, int& handle) {
  win->ops->alloc_color(win, r, g, b, handle);
}
void GWXFREECOLOR(GwxWindow* win, const int& handle) { win->ops->free_color(win, handle); }
void GWXSETCOLOR(GwxWindow* win, const int& handle) { win->ops->set_color(win, handle); }
void GWXSETBGCOLOR(GwxWindow* win, const int& handle) { win->ops->set_bg_color(win, handle); }

// The inspection helpers also take no window (nullptr): there is then
// nothing to see, as with a window that is not open.
GwxHandle gwxWindowId(GwxWindow* win) { return win ? win->ops->window_id(win) : 0; }
const char* gwxKind(GwxWindow* win) { return win ? win->ops->name : ""; }
std::vector<unsigned long> gwxReadPixels(GwxWindow* win, bool window, int x, int y, int w, int h) {
  if (!win) return {};
  return win->ops->read_pixels(win, window, x, y, w, h);
}
void gwxSync(GwxWindow* win) {
  if (win) win->ops->sync(win);
}
bool gwxSettle(GwxWindow* win, int millis) { return !win || win->ops->settle(win, millis); }
void gwxPenState(GwxWindow* win, int& width, int& pattern, int& ndash) {
  if (win) win->ops->pen_state(win, width, pattern, ndash);
}
void gwxColors(GwxWindow* win, int& pen, int& fill, int& background) {
  if (win) win->ops->colors(win, pen, fill, background);
}
