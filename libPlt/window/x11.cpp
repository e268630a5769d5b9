// The window layer over Xlib (the operations of window/gwx_window.h).
//
// Two connections to the X server, each used by one thread only.  The
// caller's thread opens the first at GWXOPEN and keeps it: on it the caller
// draws into a Pixmap as large as the screen, copies it into the window at
// a flush, allocates colours and asks for sizes and the pointer.  Each
// window has a thread of its own with a second connection: it creates the
// window there, selects its input, copies the Pixmap into the window on
// Expose, and sleeps in poll() on that connection's socket and on a wake-up
// pipe until the server sends an event or the caller wants something
// (close, settle).  No other thread reads the window thread's connection,
// so no event can wait unseen in Xlib's queue while the thread sleeps; and
// after a lost connection, whose Xlib lock stays with the thread that
// noticed, no other thread is left to wait for that lock.
//
// The window is a plain top-level window whose whole area is the drawing
// area; a window manager's frame is read from _NET_FRAME_EXTENTS only to
// report the outer corner.  WM_CLASS and the title are "PltLib", the pointer
// is the crosshair cursor, WM_DELETE_WINDOW (the close box) is reported as
// key 283 and F10 as 377, and the window takes the focus when the pointer
// enters it or moves over it.
//
// Who owns what:
//   gwxX      caller's connection, screen facts,    caller's thread only
//             window open flag, the thread handle
//   RGBmap    colour table (window/platform_shared.h), and       caller's thread only
//   gwxCells  the X pixel of each handle
//   gwxQueue  event queue, hand-off to GWXCURS,     queue lock (window/platform_shared.h)
//             drawing-area size, ready flag, gone
//             flag (destroyed by another client, or
//             a connection lost), settle counts
//   gwxT      loop-running flag, handback           queue lock
//             start record                          written before the thread starts
//             own connection, window, frame, focus  window thread only
//   gwxS      Pixmap, its graphics contexts, the    surface lock; drawn by the caller,
//             pen, batched segments, the smooth     copied by the window thread
//             window's image (window/x11_smooth.h)  (which finishes a smooth image)
// Hand-shake: GWXWINOPEN empties the colour table, readies the surface and
// fills gwxT.start (display name, position, size, background, atoms,
// cursor, screen size, wake-up pipe), then starts the thread; the thread
// opens its connection, creates and maps the window, sets the size record
// and its ready flag, and hands back the window id with `initthread` (1
// ready, -1 no window).  Locks are taken surface before queue, never the
// other way; none is held while the caller waits for the window thread.
//
// A lost connection (the server gone, or the window's client killed) is
// noticed by the I/O error handler; Xlib's exit after it is replaced by a
// handler that returns, where libX11 has XSetIOErrorExitHandler.  The window
// is then gone, with one message, and everything goes on without it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "window/platform_shared.h"
#include "console/console.h"
#ifdef PLT_WITH_PNG
#include "window/x11_smooth.h"
#endif

// libX11 1.7 and later let a program return from a lost connection instead
// of exiting; with an older library the symbol is absent and the I/O error
// ends the program as Xlib always did.
using gwx_exit_handler = void (*)(Display*, void*);
extern "C" void XSetIOErrorExitHandler(Display*, gwx_exit_handler, void*) __attribute__((weak));

namespace {

constexpr int MaxSurfacePoints = 1000;  // points of one polyline or polygon
constexpr int SegmentBatch = 2048;      // lines sent in one XDrawSegments
constexpr int ReportedDepth = 8;        // the depth the driver is told
constexpr int MapWaitMillis = 2000;     // longest wait for a new window's MapNotify
// The screen reported when there is no display: the driver sizes a window
// that is never shown from it as from a screen of the usual size.
constexpr int NominalScreenWidth = 1024, NominalScreenHeight = 768;

// Xlib is used from two threads, so it must be thread-safe before any Xlib
// call of the process: this runs before main.
[[maybe_unused]] const bool threads_initialised = XInitThreads() != 0;

// ---- The caller's connection (caller's thread only) -----------------------------------
struct Connection {
  Display* display = nullptr;
  int screen = 0;
  Visual* visual = nullptr;
  int depth = 0;  // of the root window, and so of the Pixmap
  bool truecolor = false;
  Colormap colormap = 0;
  Atom deleteAtom = 0, protocolsAtom = 0, frameAtom = 0;
  Cursor crosshair = 0;
  int rootw = 0, rooth = 0;  // screen size
  int reversevideo = 1;
  bool open = false;  // a window thread runs; GWXCLOSE has not ended it
  Window win = 0;     // the plot window, from the hand-shake
  std::thread thread;
  int wake[2] = {-1, -1};  // the window thread's wake-up pipe: read end, write end
};
Connection gwxX;

// Set by the error handlers, which may run in either thread.
std::atomic<Display*> gwxDrawDisplay{nullptr};    // gwxX.display, for the handlers
std::atomic<Display*> gwxThreadDisplay{nullptr};  // the window thread's connection
std::atomic<bool> gwxLost{false};        // the caller's connection died: no more Xlib on it
std::atomic<bool> gwxThreadLost{false};  // the window thread's connection died
std::atomic<bool> gwxReported{false};    // the loss of this window has been reported
std::atomic<int> gwxDrawError{0};        // last protocol error on the caller's connection
std::atomic<int> gwxThreadError{0};      // and on the window thread's
XErrorHandler gwxPrevError = nullptr;    // the host program's handlers, for
XIOErrorHandler gwxPrevIOError = nullptr;  // errors of other connections

// ---- The window thread's record -------------------------------------------------------
// What GWXWINOPEN hands to a starting thread; not written while it runs.
struct ThreadStart {
  std::string display_name;
  int x = 0, y = 0, w = 1, h = 1;
  int rootw = 0, rooth = 0;  // the Pixmap's size
  unsigned long background = 0;
  Atom deleteAtom = 0, protocolsAtom = 0;
  Cursor crosshair = 0;
  int wake = -1;  // read end of the wake-up pipe
};
struct WindowThread {
  // Queue lock, as gwxQueue.
  bool running = false;  // the event loop runs
  Window handback = 0;   // the new window, with initthread
  // Hand-shake.
  ThreadStart start;
  std::atomic<bool> quit{false};
  // Window thread only.
  Display* own = nullptr;
  Window win = 0;
  GC copy = nullptr;  // Pixmap to window, on the thread's connection
  bool reparented = false;  // a window manager put the window in a frame
  bool focused = false;
};
WindowThread gwxT;
std::atomic<int> initthread{0};  // 0 starting, 1 ready, -1 no window

// ---- The surface record (surface lock) -------------------------------------------------
struct Surface {
  Pixmap pixmap = 0;
  Window win = 0;  // where the caller's copies go; 0 while no window is open
  GC pen = nullptr;      // lines: width, style and colour
  GC fgbrush = nullptr;  // polygon fill and text, in the drawing colour
  GC bgbrush = nullptr;  // erase, in the background colour
  GC copy = nullptr;     // Pixmap to window, on the caller's connection
  int fgcolor = 0, bgcolor = 0, fillcolor = 0;  // 0xRRGGBB
  unsigned long fgpixel = 0, bgpixel = 0;
  int penwidth = 0;
  int penpattern = -1;
  int ndash = 0;  // runs of the pattern; 0 solid
  XSegment segs[SegmentBatch];
  int nsegs = 0;
  XPoint points[MaxSurfacePoints + 1];
#ifdef PLT_WITH_PNG
  // The smooth window's image (KESTREL_SMOOTH=1), drawn instead of the
  // Pixmap and put into it when the drawing is to be seen; nullptr for the
  // exact window.
  SmoothSurface* smooth = nullptr;
#endif
};
std::mutex gwxSurfaceLock;
Surface gwxS;

// ---- X pixels of the colour handles (caller's thread only) ----------------------------
struct ColorCell {
  unsigned long pixel;  // X pixel of the colour
  bool allocated;       // a colormap cell from XAllocColor, freed with the entry
};
ColorCell gwxCells[MaxRGBmap + 1];  // by handle

// ---- Small helpers --------------------------------------------------------------------
void window_message(const std::string& text) { console_window_message(text); }

short clamp_short(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

// Xlib may be called on the caller's connection.
bool connected() { return gwxX.display && !gwxLost.load(std::memory_order_relaxed); }
// A window is open and the caller's connection works: drawing goes on.
bool drawable() { return gwxX.open && !gwxLost.load(std::memory_order_relaxed); }

// Channel of a TrueColor pixel: 0..255 scaled into the mask's bits.
unsigned long channel_to_pixel(int value, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long top = mask >> shift;
  return ((static_cast<unsigned long>(value) * top / 255) << shift) & mask;
}
int pixel_to_channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

// X pixel of a 0xRRGGBB colour.  A TrueColor visual forms it from the
// masks; other visuals take a read-only cell of the default colormap, or
// black or white when the colormap is full.
unsigned long rgb_pixel(int rgb, bool& allocated) {
  int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  allocated = false;
  if (gwxX.truecolor)
    return channel_to_pixel(r, gwxX.visual->red_mask) | channel_to_pixel(g, gwxX.visual->green_mask) |
           channel_to_pixel(b, gwxX.visual->blue_mask);
  XColor c{};
  c.red = static_cast<unsigned short>(r * 257);
  c.green = static_cast<unsigned short>(g * 257);
  c.blue = static_cast<unsigned short>(b * 257);
  if (XAllocColor(gwxX.display, gwxX.colormap, &c)) {
    allocated = true;
    return c.pixel;
  }
  return (r + g + b) / 3 >= 128 ? WhitePixel(gwxX.display, gwxX.screen) : BlackPixel(gwxX.display, gwxX.screen);
}

int pixel_rgb(unsigned long pixel) {
  if (gwxX.truecolor)
    return (pixel_to_channel(pixel, gwxX.visual->red_mask) << 16) |
           (pixel_to_channel(pixel, gwxX.visual->green_mask) << 8) |
           pixel_to_channel(pixel, gwxX.visual->blue_mask);
  XColor c{};
  c.pixel = pixel;
  XQueryColor(gwxX.display, gwxX.colormap, &c);
  return ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
}

// ---- Error handlers ---------------------------------------------------------------------
// Protocol errors on our connections are recorded, not fatal: a refused
// resize or a window destroyed under us must not end the program.  Errors
// of the host program's own connections go to its handler.
int gwx_error_handler(Display* d, XErrorEvent* e) {
  if (d == gwxDrawDisplay.load()) {
    gwxDrawError.store(e->error_code);
    return 0;
  }
  if (d == gwxThreadDisplay.load()) {
    gwxThreadError.store(e->error_code);
    return 0;
  }
  return gwxPrevError ? gwxPrevError(d, e) : 0;
}

// A connection of ours is gone: the server ended, or a client killed the
// window's.  The window is marked gone and the loss written once.
int gwx_io_error_handler(Display* d) {
  bool drawing = d == gwxDrawDisplay.load();
  bool window = d == gwxThreadDisplay.load();
  if (!drawing && !window) return gwxPrevIOError ? gwxPrevIOError(d) : 0;
  if (drawing) gwxLost.store(true);
  if (window) gwxThreadLost.store(true);
  if (!gwxReported.exchange(true))
    window_message(std::string("Kestrel.gwxioerror: connection to display \"") + DisplayString(d) +
                   "\" lost; plot window closed");
  gwx_mark_gone();
  return 0;
}

// Instead of Xlib's exit: the calls on the dead connection return at once.
void gwx_io_exit_handler(Display*, void*) {}

void survive_loss(Display* d) {
  if (XSetIOErrorExitHandler) XSetIOErrorExitHandler(d, gwx_io_exit_handler, nullptr);
}

// A busy server may find its queue of new connections full for a moment
// (EAGAIN), and a server that resets when its last client leaves (the X
// server's default) drops a connection that comes during the reset
// (ECONNRESET): a program started as the one before it ends.  Both are
// tried again; any other failure is final.
Display* connect_display(const char* name) {
  for (int attempt = 0;; ++attempt) {
    errno = 0;
    Display* d = XOpenDisplay(name);
    if (d || (errno != EAGAIN && errno != ECONNRESET) || attempt == 50) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- Surface helpers (surface lock held) --------------------------------------------
void send_segments() {
  if (gwxS.nsegs > 0) {
    XDrawSegments(gwxX.display, gwxS.pixmap, gwxS.pen, gwxS.segs, gwxS.nsegs);
    gwxS.nsegs = 0;
  }
}

// Everything drawn so far into the Pixmap: the batched segments, or what
// the smooth window's image holds that the Pixmap does not.
void show_drawing() {
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_show(gwxS.smooth, gwxX.display, gwxS.pixmap, gwxS.copy);
    return;
  }
#endif
  send_segments();
}

// Dotted lines are 3 pixels on, 3 off, zero width (the server's fastest
// one-pixel line), whatever the pattern: the run count only tells solid
// from dotted.  Wide solid lines end and join round.
void makenewpen() {
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    const bool erase = gwxS.ndash == 0 && gwxS.penpattern == 0;
    smooth_pen(gwxS.smooth, gwxS.penwidth, gwxS.ndash != 0, erase ? gwxS.bgcolor : gwxS.fgcolor);
    return;
  }
#endif
  send_segments();
  static const char dots[2] = {3, 3};
  if (gwxS.ndash != 0) {
    XSetLineAttributes(gwxX.display, gwxS.pen, 0, LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(gwxX.display, gwxS.pen, 0, dots, 2);
    XSetForeground(gwxX.display, gwxS.pen, gwxS.fgpixel);
  } else {
    XSetLineAttributes(gwxX.display, gwxS.pen, static_cast<unsigned>(gwxS.penwidth), LineSolid, CapRound,
                       JoinRound);
    XSetForeground(gwxX.display, gwxS.pen, gwxS.penpattern == 0 ? gwxS.bgpixel : gwxS.fgpixel);
  }
}

GC make_gc(unsigned long pixel) {
  XGCValues v{};
  v.foreground = pixel;
  v.fill_rule = EvenOddRule;
  v.graphics_exposures = False;
  v.line_width = 0;
  return XCreateGC(gwxX.display, gwxS.pixmap, GCForeground | GCFillRule | GCGraphicsExposures | GCLineWidth,
                   &v);
}

void copy_surface() {
  show_drawing();
  if (!gwxS.win) return;
  XCopyArea(gwxX.display, gwxS.pixmap, gwxS.win, gwxS.copy, 0, 0, static_cast<unsigned>(gwxX.rootw),
            static_cast<unsigned>(gwxX.rooth), 0, 0);
}

// The smooth window's image, when KESTREL_SMOOTH asks for it; a screen it
// cannot draw for keeps the exact window, with a message.
void create_smooth_image() {
#ifdef PLT_WITH_PNG
  if (!smooth_requested()) return;
  std::string why;
  gwxS.smooth = smooth_create(gwxX.display, gwxX.visual, gwxX.depth, gwxX.rootw, gwxX.rooth, gwxS.bgcolor,
                              gwxDrawError, why);
  gwxDrawError.store(0);
  if (!gwxS.smooth) {
    window_message("Kestrel.gwxwinopen: no smooth window (" + why + "); drawing exact pixels");
    return;
  }
  // The pen of a new window: thin, solid, in the drawing colour.
  smooth_pen(gwxS.smooth, gwxS.penwidth, false, gwxS.fgcolor);
#endif
}

// The surface of a new window: the Pixmap in the background colour, thin
// solid pen, white on black in reverse video.
bool create_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  Display* d = gwxX.display;
  gwxDrawError.store(0);
  gwxS.pixmap = XCreatePixmap(d, RootWindow(d, gwxX.screen), static_cast<unsigned>(gwxX.rootw),
                              static_cast<unsigned>(gwxX.rooth), static_cast<unsigned>(gwxX.depth));
  unsigned long white = WhitePixel(d, gwxX.screen), black = BlackPixel(d, gwxX.screen);
  gwxS.win = 0;
  gwxS.fgcolor = gwxX.reversevideo ? 0xFFFFFF : 0x000000;
  gwxS.bgcolor = gwxX.reversevideo ? 0x000000 : 0xFFFFFF;
  gwxS.fillcolor = gwxS.fgcolor;
  gwxS.fgpixel = gwxX.reversevideo ? white : black;
  gwxS.bgpixel = gwxX.reversevideo ? black : white;
  gwxS.pen = make_gc(gwxS.fgpixel);
  gwxS.fgbrush = make_gc(gwxS.fgpixel);
  gwxS.bgbrush = make_gc(gwxS.bgpixel);
  gwxS.copy = XCreateGC(d, gwxS.pixmap, 0, nullptr);
  XSetGraphicsExposures(d, gwxS.copy, False);
  gwxS.penwidth = 0;
  gwxS.penpattern = -1;
  gwxS.ndash = 0;
  gwxS.nsegs = 0;
  XFillRectangle(d, gwxS.pixmap, gwxS.bgbrush, 0, 0, static_cast<unsigned>(gwxX.rootw),
                 static_cast<unsigned>(gwxX.rooth));
  XSync(d, False);
  if (!gwxS.pixmap || gwxDrawError.load()) return false;
  create_smooth_image();
  return true;
}

// A GC is also Xlib's memory, freed even when the connection is lost
// (Xlib then sends nothing).
void release_surface() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
#ifdef PLT_WITH_PNG
  smooth_release(gwxS.smooth, gwxX.display, connected());
  gwxS.smooth = nullptr;
#endif
  for (GC gc : {gwxS.pen, gwxS.fgbrush, gwxS.bgbrush, gwxS.copy})
    if (gc) XFreeGC(gwxX.display, gc);
  if (connected()) {
    if (gwxS.pixmap) XFreePixmap(gwxX.display, gwxS.pixmap);
    XSync(gwxX.display, False);
  }
  gwxS.pen = gwxS.fgbrush = gwxS.bgbrush = gwxS.copy = nullptr;
  gwxS.pixmap = 0;
  gwxS.win = 0;
  gwxS.nsegs = 0;
}

// ---- Colour table helpers ---------------------------------------------------------------
void free_cell(const ColorCell& c) {
  if (!c.allocated || !connected()) return;
  unsigned long pixel = c.pixel;
  XFreeColors(gwxX.display, gwxX.colormap, &pixel, 1, 0);
}

// A new window starts with an empty table; the cells of the old entries
// go back to the colormap.
void empty_color_table() {
  for (int i = 0; i < nRGBmap; ++i) free_cell(gwxCells[RGBmap[i].index]);
  nRGBmap = 0;
}

// ---- Window thread ---------------------------------------------------------------------------
void set_window_properties(Display* d, Window win) {
  const ThreadStart& s = gwxT.start;
  XStoreName(d, win, "PltLib");
  XClassHint cls;
  cls.res_name = const_cast<char*>("PltLib");
  cls.res_class = const_cast<char*>("PltLib");
  XSetClassHint(d, win, &cls);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PWinGravity;
  hints.x = s.x;
  hints.y = s.y;
  hints.width = s.w;
  hints.height = s.h;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(d, win, &hints);
  Atom protocols = s.deleteAtom;
  XSetWMProtocols(d, win, &protocols, 1);
  XDefineCursor(d, win, s.crosshair);
}

int button_number(unsigned button, unsigned state) {
  if (button == Button1) return (state & Button3Mask) ? 2 : 1;
  if (button == Button3) return (state & Button1Mask) ? 2 : 3;
  if (button == Button2) return 2;
  return 0;  // wheel and extra buttons are not reported
}

void on_key(XKeyEvent& k) {
  char buf[16];
  KeySym sym = NoSymbol;
  int n = XLookupString(&k, buf, sizeof buf, &sym, nullptr);
  if (sym == XK_F10) {
    gwxAddEvent(2, k.x, k.y, 377);
    return;
  }
  for (int i = 0; i < n; ++i) {
    int c = static_cast<unsigned char>(buf[i]);
    if (c != 27) gwxAddEvent(2, k.x, k.y, c);
  }
}

// A new drawing-area size is recorded and announced with an expose event.
void on_configure(XConfigureEvent& c) {
  // Real events of a window inside a manager's frame are relative to the
  // frame; synthetic ones, and those of an unframed window, to the screen.
  if (c.send_event || !gwxT.reparented) gwx_record_position(c.x, c.y);
  int w, h;
  gwx_report_size(c.width, c.height, w, h);
}

// The window shows what the server has drawn into the Pixmap; lines the
// caller still holds in its batch or in its connection's buffer show at
// the next flush.  The smooth window shows its whole image, finished.
void copy_to_window() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (!gwxS.pixmap) return;
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_repaint(gwxS.smooth, gwxT.own, gwxT.win, gwxT.copy);
    return;
  }
#endif
  XCopyArea(gwxT.own, gwxS.pixmap, gwxT.win, gwxT.copy, 0, 0, static_cast<unsigned>(gwxT.start.rootw),
            static_cast<unsigned>(gwxT.start.rooth), 0, 0);
}

void on_expose() {
  copy_to_window();
  gwx_queue_expose();
}

// Focus follows the pointer: the window comes forward and takes the
// keyboard when the pointer enters or moves over it.
void take_focus() {
  if (gwxT.focused) return;
  XRaiseWindow(gwxT.own, gwxT.win);
  XSetInputFocus(gwxT.own, gwxT.win, RevertToPointerRoot, CurrentTime);
  gwxT.focused = true;
}

void gwxWndProc(XEvent& ev) {
  if (ev.xany.window != gwxT.win) return;
  switch (ev.type) {
    case DestroyNotify:
      if (!gwxT.quit.load()) {
        gwx_mark_gone();
        gwxAddEvent(2, 0, 0, 283);
      }
      break;
    case ReparentNotify:
      gwxT.reparented = ev.xreparent.parent != RootWindow(gwxT.own, DefaultScreen(gwxT.own));
      break;
    case ConfigureNotify: on_configure(ev.xconfigure); break;
    case Expose:
      if (ev.xexpose.count == 0) on_expose();
      break;
    case ClientMessage:
      if (ev.xclient.message_type == gwxT.start.protocolsAtom &&
          static_cast<Atom>(ev.xclient.data.l[0]) == gwxT.start.deleteAtom)
        gwxAddEvent(2, 0, 0, 283);  // the close box: the window stays open
      break;
    case KeyPress: on_key(ev.xkey); break;
    case ButtonPress:
    case ButtonRelease: {
      int b = button_number(ev.xbutton.button, ev.xbutton.state);
      if (b) gwxAddEvent(ev.type == ButtonPress ? 4 : 5, ev.xbutton.x, ev.xbutton.y, b);
      break;
    }
    case EnterNotify:
    case MotionNotify: take_focus(); break;
    case FocusIn: gwxT.focused = true; break;
    case FocusOut: gwxT.focused = false; break;
    default: break;
  }
}

// Handles every event Xlib has or can read without waiting.  XNextEvent is
// called only with an event queued, so a dead connection never blocks.
void handle_pending(Display* d) {
  while (!gwxThreadLost.load() && XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    gwxWndProc(ev);
  }
}

// Sleeps until the server sends something, the caller writes to the wake-up
// pipe, or the timeout (-1: none) passes.  A closed or broken X socket is a
// lost connection.
void sleep_until_needed(Display* d, int millis) {
  pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {gwxT.start.wake, POLLIN, 0}};
  if (poll(p, 2, millis) < 0) return;  // EINTR: the caller looks again
  if (p[1].revents & POLLIN) {
    char buf[64];
    while (read(gwxT.start.wake, buf, sizeof buf) > 0) {
    }
  }
  if ((p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p[0].revents & POLLIN))
    gwx_io_error_handler(d);
}

// Waits, up to a limit, until the window is mapped, so that a ready window
// can be drawn into and read back at once.
void wait_mapped(Display* d) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MapWaitMillis);
  for (;;) {
    while (!gwxThreadLost.load() && XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && ev.xmap.window == gwxT.win) return;
      gwxWndProc(ev);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || gwxThreadLost.load()) return;
    sleep_until_needed(d, static_cast<int>(left.count()) + 1);
  }
}

bool create_window(Display* d) {
  const ThreadStart& s = gwxT.start;
  gwxThreadError.store(0);
  Window win = XCreateSimpleWindow(d, RootWindow(d, DefaultScreen(d)), s.x, s.y, static_cast<unsigned>(s.w),
                                   static_cast<unsigned>(s.h), 0, s.background, s.background);
  XSync(d, False);
  if (!win || gwxThreadError.load()) return false;
  gwxT.win = win;
  gwx_queue_window(win);
  gwxT.reparented = false;
  gwxT.focused = false;
  gwxT.copy = XCreateGC(d, win, 0, nullptr);
  XSetGraphicsExposures(d, gwxT.copy, False);
  set_window_properties(d, win);
  XSelectInput(d, win,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                   EnterWindowMask | PointerMotionMask | FocusChangeMask);
  return true;
}

void signal_init(int value, Window win) {
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.handback = win;
    gwxT.running = value > 0;
    initthread.store(value);
  }
  gwxQueueCond.notify_all();
}

// A settle request: everything the server has sent so far is read (the
// reply to XSync comes behind it) and handled, and what handling it asked
// of the server (a repaint's copy) is carried out, before the answer.
void answer_settle(Display* d) {
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (gwxQueue.settleAsked == gwxQueue.settleDone) return;
    target = gwxQueue.settleAsked;
  }
  XSync(d, False);
  handle_pending(d);
  XSync(d, False);
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxQueue.settleDone = target;
  }
  gwxQueueCond.notify_all();
}

void Thread1() {
  Display* d = connect_display(gwxT.start.display_name.c_str());
  if (!d) {
    signal_init(-1, 0);
    return;
  }
  gwxThreadDisplay.store(d);
  survive_loss(d);
  gwxT.own = d;
  if (!create_window(d)) {
    gwxThreadDisplay.store(nullptr);
    XCloseDisplay(d);
    signal_init(-1, 0);
    return;
  }
  XMapRaised(d, gwxT.win);
  wait_mapped(d);
  gwx_queue_ready(gwxT.start.w, gwxT.start.h, gwxT.start.x, gwxT.start.y);
  copy_to_window();
  XFlush(d);
  signal_init(1, gwxT.win);

  for (;;) {
    handle_pending(d);
    if (gwxT.quit.load() || gwxThreadLost.load()) break;
    answer_settle(d);
    sleep_until_needed(d, -1);
  }

  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.running = false;
  }
  gwxQueueCond.notify_all();
  // Closing the connection destroys the window and everything else the
  // thread made on it; the GC's client side is Xlib's memory.
  XFreeGC(d, gwxT.copy);
  XCloseDisplay(d);
  gwxThreadDisplay.store(nullptr);
  gwxT.own = nullptr;
  gwxT.copy = nullptr;
}

// Drawing-area origin of the window on the screen, less the frame a
// window manager put around it.
void outer_corner(int& x, int& y) {
  Display* d = gwxX.display;
  Window child;
  int rx = 0, ry = 0;
  XTranslateCoordinates(d, gwxX.win, RootWindow(d, gwxX.screen), 0, 0, &rx, &ry, &child);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, gwxX.win, gwxX.frameAtom, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      data && n == 4 && format == 32) {
    auto* ext = reinterpret_cast<long*>(data);
    rx -= static_cast<int>(ext[0]);
    ry -= static_cast<int>(ext[2]);
  }
  if (data) XFree(data);
  x = rx;
  y = ry;
}

bool drawing_area(int& w, int& h) {
  Window root;
  int gx, gy;
  unsigned gw = 0, gh = 0, border, depth;
  if (!XGetGeometry(gwxX.display, gwxX.win, &root, &gx, &gy, &gw, &gh, &border, &depth)) return false;
  w = static_cast<int>(gw);
  h = static_cast<int>(gh);
  return true;
}

// No window can be had (no display, no descriptors, no surface): the
// program goes on as after a lost connection, its other devices drawn and
// finished, the cursor reading as a close, and no further window is tried.
void give_up_screen() {
  gwxLost.store(true);
  gwxReported.store(true);
  gwx_mark_gone();
}

void wake_window_thread() {
  char c = 1;
  // A full pipe already wakes the thread.
  [[maybe_unused]] ssize_t n = write(gwxX.wake[1], &c, 1);
}

// A program may end (return from main, a Fortran STOP, a fatal message)
// with the window still open: the window thread is then ended first, as
// GWXCLOSE does, instead of being destroyed while it runs.
void close_at_exit() { GWXCLOSE(); }

}  // namespace

// ---- Window, thread and events ------------------------------------------------------

void GWXOPEN(int& w, int& h, int& depth) {
  if (!gwxX.display && !gwxLost.load()) {
    XInitThreads();  // done before main already, unless a static initializer called us first
    gwxX.display = connect_display(nullptr);
    if (!gwxX.display) {
      window_message(std::string("Kestrel.gwxopen: cannot open display \"") + XDisplayName(nullptr) +
                     "\"; no plot window");
      give_up_screen();
    }
  }
  if (!gwxX.display && !gwxX.rootw) {
    gwxX.rootw = NominalScreenWidth;
    gwxX.rooth = NominalScreenHeight;
  }
  if (gwxX.display && !gwxX.colormap) {
    Display* d = gwxX.display;
    gwxDrawDisplay.store(d);
    survive_loss(d);
    gwxPrevError = XSetErrorHandler(gwx_error_handler);
    gwxPrevIOError = XSetIOErrorHandler(gwx_io_error_handler);
    gwxX.screen = DefaultScreen(d);
    gwxX.visual = DefaultVisual(d, gwxX.screen);
    gwxX.depth = DefaultDepth(d, gwxX.screen);
    gwxX.colormap = DefaultColormap(d, gwxX.screen);
    gwxX.truecolor = gwxX.visual->c_class == TrueColor;
    gwxX.deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
    gwxX.protocolsAtom = XInternAtom(d, "WM_PROTOCOLS", False);
    gwxX.frameAtom = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
    gwxX.crosshair = XCreateFontCursor(d, XC_crosshair);
    gwxX.rootw = DisplayWidth(d, gwxX.screen);
    gwxX.rooth = DisplayHeight(d, gwxX.screen);
    if (pipe(gwxX.wake) == 0) {
      for (int fd : gwxX.wake) fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(gwxX.wake[0], F_SETFL, O_NONBLOCK);
      fcntl(gwxX.wake[1], F_SETFL, O_NONBLOCK);
    }
  }
  w = gwxX.rootw;
  h = gwxX.rooth;
  depth = ReportedDepth;
  GWXREVFLAG(gwxX.reversevideo);
  if (!gwxX.open) gwx_empty_queue();
}

void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h) {
  if (!connected() || gwxX.open) return;
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  if (gwxX.wake[0] < 0) {  // no pipe (no descriptors left): no window thread
    window_message("Error: NULL window handle.");
    give_up_screen();
    return;
  }
  empty_color_table();
  if (!create_surface()) {
    release_surface();
    window_message("Error: NULL window DC.");
    give_up_screen();
    return;
  }
  ThreadStart& s = gwxT.start;
  s.display_name = DisplayString(gwxX.display);
  s.rootw = gwxX.rootw;
  s.rooth = gwxX.rooth;
  s.x = x;
  s.y = y;
  // X refuses empty or oversized windows.
  s.w = std::clamp(w, 1, 32767);
  s.h = std::clamp(h, 1, 32767);
  s.background = gwxX.reversevideo ? BlackPixel(gwxX.display, gwxX.screen) : WhitePixel(gwxX.display, gwxX.screen);
  s.deleteAtom = gwxX.deleteAtom;
  s.protocolsAtom = gwxX.protocolsAtom;
  s.crosshair = gwxX.crosshair;
  s.wake = gwxX.wake[0];
  gwx_queue_opening();
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxT.running = false;
    gwxT.handback = 0;
  }
  gwxT.quit.store(false);
  gwxThreadLost.store(false);
  gwxReported.store(false);
  initthread.store(0);
  gwxX.thread = std::thread(Thread1);
  Window win;
  {
    std::unique_lock<std::mutex> hold(gwxQueueLock);
    gwxQueueCond.wait(hold, [] { return initthread.load() != 0; });
    win = gwxT.handback;
  }
  if (initthread.load() < 0) {
    gwxX.thread.join();
    release_surface();
    window_message("Error: NULL window handle.");
    give_up_screen();
    return;
  }
  gwxX.win = win;
  gwxX.open = true;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxS.win = win;
}

void GWXSTATUS(int& x, int& y, int& w, int& h) {
  if (!drawable() || gwx_window_gone()) return;
  int nw, nh;
  if (!drawing_area(nw, nh)) return;
  outer_corner(x, y);
  w = nw;
  h = nh;
}

void GWXRESIZE(const int& w, const int& h) {
  if (!drawable() || gwx_window_gone()) return;
  int oldw = 0, oldh = 0;
  drawing_area(oldw, oldh);
  // A size X cannot carry is not asked for: the size stays as it is and
  // the caller sees the refusal in GWXSTATUS.
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;
  gwx_set_recorded_size(w, h);
  XResizeWindow(gwxX.display, gwxX.win, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSync(gwxX.display, False);
  // A window manager may take a moment to carry the request out.
  int nw = oldw, nh = oldh;
  for (int i = 0; i < 50 && connected(); ++i) {
    if (drawing_area(nw, nh) && nw == w && nh == h) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gwx_set_recorded_size(nw, nh);
}

void GWXCLOSE() {
  if (!gwxX.open) return;
  // Xlib without an exit handler may end the program from the window
  // thread; that thread cannot wait for itself.
  if (std::this_thread::get_id() == gwxX.thread.get_id()) return;
  gwxT.quit.store(true);
  wake_window_thread();
  gwxX.thread.join();
  gwxX.open = false;
  gwxX.win = 0;
  release_surface();
  gwx_mark_closed();
}

// Everything of a window goes at GWXCLOSE.
void GWXDESTROY() {}

int GWXGONE() {
  if (!gwxX.open) return 0;
  return gwxLost.load() || gwx_window_gone() ? 1 : 0;
}

// No window, or one that is gone, reads as a close.
void GWXCURS(int& x, int& y, int& state) {
  // What was drawn so far reaches the server before the user is asked.
  if (drawable()) {
    {
      std::lock_guard<std::mutex> surface(gwxSurfaceLock);
      show_drawing();
    }
    XFlush(gwxX.display);
  }
  gwx_wait_press(x, y, state);
}

void GWXCURS2(int& x, int& y, int& state) {
  if (!drawable()) return;
  Window root, child;
  int rx, ry, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(gwxX.display, gwxX.win, &root, &child, &rx, &ry, &wx, &wy, &mask);
  int s = 0;
  if (mask & ShiftMask) s += 1;
  if (mask & ControlMask) s += 4;
  if (mask & Mod1Mask) s += 8;
  if (mask & Button1Mask) s += 256;
  if (mask & Button2Mask) s += 512;
  if (mask & Button3Mask) s += 1024;
  if ((mask & Button1Mask) && (mask & Button3Mask)) s -= 768;
  x = wx;
  y = wy;
  state = s;
}

GwxHandle GWXCURRENTPOINTER(int& x, int& y) {
  if (!connected()) return 0;
  Display* d = gwxX.display;
  Window root, child = 0;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(d, RootWindow(d, gwxX.screen), &root, &child, &rx, &ry, &wx, &wy, &mask);
  x = rx;
  y = ry;
  if (child) {
    Window r;
    int gx, gy;
    unsigned gw, gh, b, dp;
    if (XGetGeometry(d, child, &r, &gx, &gy, &gw, &gh, &b, &dp)) {
      x = rx - gx;
      y = ry - gy;
    }
  }
  return child;
}

void GWXSETPOINTER(GwxHandle win, const int& x, const int& y) {
  if (!connected() || !win) return;
  Display* d = gwxX.display;
  XRaiseWindow(d, win);
  XSetInputFocus(d, win, RevertToPointerRoot, CurrentTime);
  XWarpPointer(d, None, win, 0, 0, 0, 0, x, y);
  XFlush(d);
}

// ---- Drawing ---------------------------------------------------------------------------------

// Lines with the same pen are gathered and sent as one request.
void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2) {
  if (!drawable()) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_line(gwxS.smooth, x1, y1, x2, y2);
    return;
  }
#endif
  if (gwxS.nsegs == SegmentBatch) send_segments();
  gwxS.segs[gwxS.nsegs++] = XSegment{clamp_short(x1), clamp_short(y1), clamp_short(x2), clamp_short(y2)};
}

void GWXLINEZ(const int x[], const int y[], const int& n) {
  if (n > MaxSurfacePoints) {
    window_message("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (!drawable() || n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  for (int i = 0; i < n; ++i) gwxS.points[i] = XPoint{clamp_short(x[i]), clamp_short(y[i])};
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_polyline(gwxS.smooth, gwxS.points, n);
    return;
  }
#endif
  XDrawLines(gwxX.display, gwxS.pixmap, gwxS.pen, gwxS.points, n, CoordModeOrigin);
}

// Filled even-odd in the drawing colour, then outlined with the pen.
void GWXPOLY(const int x[], const int y[], const int& n) {
  if (n >= MaxSurfacePoints) {
    window_message("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (!drawable() || n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  int m = n;
  for (int i = 0; i < n; ++i) gwxS.points[i] = XPoint{clamp_short(x[i]), clamp_short(y[i])};
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) gwxS.points[m++] = gwxS.points[0];
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_polygon(gwxS.smooth, gwxS.points, m, gwxS.fillcolor);
    return;
  }
#endif
  XFillPolygon(gwxX.display, gwxS.pixmap, gwxS.fgbrush, gwxS.points, m, Complex, CoordModeOrigin);
  XDrawLines(gwxX.display, gwxS.pixmap, gwxS.pen, gwxS.points, m, CoordModeOrigin);
}

void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int&, const int&) {
  if (!drawable()) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  gwxS.points[0] = XPoint{clamp_short(x + rx), clamp_short(y)};
  for (int i = 1; i <= 180; ++i) {
    double t = 2.0 * i * 0.017453292;
    double px = std::trunc(x + rx * std::cos(t)), py = std::trunc(y + ry * std::sin(t));
    gwxS.points[i] = XPoint{clamp_short(static_cast<int>(std::clamp(px, -1e6, 1e6))),
                            clamp_short(static_cast<int>(std::clamp(py, -1e6, 1e6)))};
  }
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_polyline(gwxS.smooth, gwxS.points, 181);
    return;
  }
#endif
  XDrawLines(gwxX.display, gwxS.pixmap, gwxS.pen, gwxS.points, 181, CoordModeOrigin);
}

// Text in the server's default font, drawn transparent on its baseline.
void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n) {
  if (!drawable()) return;
  int len = std::clamp(n, 0, static_cast<int>(text.size()));
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  // The server draws text, into the Pixmap, over what the smooth window's
  // image has shown of the drawing so far.
  show_drawing();
  XDrawString(gwxX.display, gwxS.pixmap, gwxS.fgbrush, x, y, text.data(), len);
}

void GWXCLEAR() {
  if (!drawable()) return;
  int w, h;
  gwx_recorded_size(w, h);
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
#ifdef PLT_WITH_PNG
  if (gwxS.smooth) {
    smooth_fill_rect(gwxS.smooth, std::max(w, 1), std::max(h, 1), gwxS.bgcolor);
    return;
  }
#endif
  send_segments();
  XFillRectangle(gwxX.display, gwxS.pixmap, gwxS.bgbrush, 0, 0, static_cast<unsigned>(std::max(w, 1)),
                 static_cast<unsigned>(std::max(h, 1)));
}

// The copy is waited for, so a flushed picture is on the screen and a
// program that draws frames cannot run ahead of the server.
void GWXFLUSH() {
  if (!drawable()) return;
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    copy_surface();
  }
  XSync(gwxX.display, False);
}

void GWXPEN(const int& w) {
  if (!drawable()) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxS.penwidth = std::clamp(w, 0, 1000);
  makenewpen();
}

void GWXDASH(const int& p) {
  if (!drawable()) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxS.penpattern = p;
  if (p == 0 || p == -1) {
    gwxS.ndash = 0;
  } else {
    int runs[16];
    MSKBITS(p, runs, gwxS.ndash);
  }
  makenewpen();
}


// ---- Colours -------------------------------------------------------------------------------

void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  const GwxColor* e = gwx_alloc_color(r, g, b, handle);
  if (!e) return;
  ColorCell& c = gwxCells[e->index];
  c.allocated = false;
  c.pixel = connected() ? rgb_pixel(e->rgb, c.allocated) : 0;
}

void GWXFREECOLOR(const int& handle) {
  if (gwx_free_color(handle)) free_cell(gwxCells[handle]);
}

void GWXSETCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetcolor");
  if (!e || !drawable()) return;
  unsigned long pixel = gwxCells[handle].pixel;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  gwxS.fgcolor = e->rgb;
  gwxS.fgpixel = pixel;
  makenewpen();
  gwxS.fillcolor = e->rgb;
  XSetForeground(gwxX.display, gwxS.fgbrush, pixel);
}

void GWXSETBGCOLOR(const int& handle) {
  const GwxColor* e = gwx_find_color(handle, "gwxsetbgcolor");
  if (!e || !drawable()) return;
  unsigned long pixel = gwxCells[handle].pixel;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  gwxS.bgcolor = e->rgb;
  gwxS.bgpixel = pixel;
  XSetForeground(gwxX.display, gwxS.bgbrush, pixel);
}


// ---- Inspection -------------------------------------------------------------------------------

GwxHandle gwxWindowId() { return gwxX.open ? gwxX.win : 0; }

std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  if (!drawable() || w < 1 || h < 1) return out;
  XImage* img;
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    show_drawing();
    img = XGetImage(gwxX.display, window ? gwxX.win : gwxS.pixmap, x, y, static_cast<unsigned>(w),
                    static_cast<unsigned>(h), AllPlanes, ZPixmap);
  }
  if (!img) return out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(static_cast<unsigned long>(pixel_rgb(XGetPixel(img, i, j))));
  XDestroyImage(img);
  return out;
}

void gwxSync() {
  if (!connected()) return;
  if (gwxX.open) {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    show_drawing();
  }
  XSync(gwxX.display, False);
}

bool gwxSettle(int millis) {
  if (!gwxX.open) return true;
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (!gwxT.running) return true;
    target = ++gwxQueue.settleAsked;
  }
  wake_window_thread();
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  return gwxQueueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [target] { return gwxQueue.settleDone >= target || !gwxT.running; });
}

void gwxPenState(int& width, int& pattern, int& dashes) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  width = gwxS.penwidth;
  pattern = gwxS.penpattern;
  dashes = gwxS.ndash;
}

void gwxColors(int& pen, int& fill, int& background) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  pen = gwxS.ndash == 0 && gwxS.penpattern == 0 ? gwxS.bgcolor : gwxS.fgcolor;
  fill = gwxS.fillcolor;
  background = gwxS.bgcolor;
}
