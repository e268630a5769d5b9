// The windows over Xlib: two kinds of window of the window layer's table
// (window/platform_shared.h), GWX_X11 with exact pixels and GWX_X11_SMOOTH,
// antialiased (window/x11_smooth.h), which differ only in how they draw.
//
// Every window is a record of its own (X11Window) with two connections to
// the X server, each used by one thread only.  The caller's thread (the
// thread that draws the window) opens the first at GWXOPEN and keeps it
// until GWXCLOSE: on it the caller draws into a Pixmap as large as the
// screen, copies it into the window at a flush, allocates colours and asks
// for sizes and the pointer.  The window's thread has the second: it
// creates the window there, selects its input, copies the Pixmap into the
// window on Expose, and sleeps in poll() on that connection's socket and on
// a wake-up pipe until the server sends an event or the caller wants
// something (close, settle).  No other thread reads the window thread's
// connection, so no event can wait unseen in Xlib's queue while the thread
// sleeps; and after a lost connection, whose Xlib lock stays with the
// thread that noticed, no other thread is left to wait for that lock.
// Windows share no connection, so windows drawn from different threads
// take no lock in common.
//
// The window is a plain top-level window whose whole area is the drawing
// area; a window manager's frame is read from _NET_FRAME_EXTENTS only to
// report the outer corner.  WM_CLASS and the title are "PltLib", the pointer
// is the crosshair cursor, WM_DELETE_WINDOW (the close box) is reported as
// key 283 and F10 as 377, and the window takes the focus when the pointer
// enters it or moves over it.
//
// Who owns what, in each window's record:
//   c         caller's connection, screen facts,    the caller's thread
//             window open flag, the thread handle
//   RGBmap,   colour table (window/platform_shared.h), and   the caller's thread
//   cells     the X pixel of each handle
//   queue     event queue, hand-off to GWXCURS,     queue lock (window/platform_shared.h)
//             drawing-area size, ready flag, gone
//             flag (destroyed by another client, or
//             a connection lost), settle counts
//   t         loop-running flag, handback           queue lock
//             start record                          written before the thread starts
//             own connection, window, frame, focus  window thread only
//   s         Pixmap, its graphics contexts, the    surface lock; drawn by the caller,
//             pen, batched segments, the smooth     copied by the window thread
//             window's image (window/x11_smooth.h)  (which finishes a smooth image)
//   ops, drawing  the kind                          set at GWXOPEN; GWXWINOPEN turns a
//                                                   smooth window exact on a screen
//                                                   it cannot draw for
// And the process's (gwxProcess): the open windows, for the error handlers
// and the exit, and the host program's handlers, under the process lock,
// which is never held while Xlib is called; the window system unreachable
// (an atomic flag).
// Hand-shake: GWXWINOPEN empties the colour table, readies the surface and
// fills t.start (display name, position, size, background, atoms,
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
// Points of a run sent in one XDrawLines, 64 KB: few large writes to the
// server rather than many of Xlib's buffer each (every write wakes it).
constexpr int RunBatch = 16384;
constexpr int ReportedDepth = 8;        // the depth the driver is told
constexpr int MapWaitMillis = 2000;     // longest wait for a new window's MapNotify
// The screen reported when there is no display: the driver sizes a window
// that is never shown from it as from a screen of the usual size.
constexpr int NominalScreenWidth = 1024, NominalScreenHeight = 768;

// Xlib is used from two threads, so it must be thread-safe before any Xlib
// call of the process: this runs before main.
[[maybe_unused]] const bool threads_initialised = XInitThreads() != 0;

// ---- The caller's connection (the thread drawing the window) -----------------------------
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
  // Queue lock, as the window's queue.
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
  XPoint runpoints[RunBatch];
#ifdef PLT_WITH_PNG
  // The smooth window's image, drawn instead of the Pixmap and put into it
  // when the drawing is to be seen; nullptr for the exact window.
  SmoothSurface* smooth = nullptr;
#endif
};

// ---- X pixels of the colour handles (the caller's thread) ----------------------------
struct ColorCell {
  unsigned long pixel;  // X pixel of the colour
  bool allocated;       // a colormap cell from XAllocColor, freed with the entry
};

struct X11Window;
// What the exact and the smooth window draw differently besides their
// operations: how the drawing reaches the Pixmap (show), how a repaint
// fills the window (repaint, the window thread's), and how a pen is made.
struct X11Drawing {
  void (*show)(X11Window& xw);
  void (*repaint)(X11Window& xw);
  void (*make_pen)(X11Window& xw);
};

// ---- One window's record ----------------------------------------------------------------
struct X11Window : GwxWindow {
  const X11Drawing* drawing = nullptr;  // chosen with ops, at GWXOPEN and GWXWINOPEN
  Connection c;                         // the caller's thread
  WindowThread t;                       // as marked there
  std::atomic<int> initthread{0};       // 0 starting, 1 ready, -1 no window
  std::mutex surfaceLock;
  Surface s;                            // surface lock
  ColorCell cells[MaxRGBmap + 1] = {};  // by handle; the caller's thread
  // Set by the error handlers, which may run in either thread.
  std::atomic<Display*> drawDisplay{nullptr};    // c.display, for the handlers
  std::atomic<Display*> threadDisplay{nullptr};  // the window thread's connection
  std::atomic<bool> lost{false};        // the caller's connection died: no more Xlib on it
  std::atomic<bool> threadLost{false};  // the window thread's connection died
  std::atomic<bool> reported{false};    // the loss of this window has been reported
  std::atomic<int> drawError{0};        // last protocol error on the caller's connection
  std::atomic<int> threadError{0};      // and on the window thread's
};

// ---- What the process shares (process lock) ---------------------------------------------
// Xlib's error handlers are the process's: they find the window whose
// connection failed in the list of windows.  The list and the host
// program's own handlers are guarded by the process lock, never held while
// Xlib is called.  `unreachable` is set once the window system cannot be
// reached (no display, or a connection lost with the server) or a window
// or its surface cannot be made: a later window quietly shows nothing.
struct X11Process {
  std::mutex lock;
  std::vector<X11Window*> windows;
  bool handlers = false;
  XErrorHandler prevError = nullptr;      // the host program's handlers, for
  XIOErrorHandler prevIOError = nullptr;  // errors of other connections
  std::atomic<bool> unreachable{false};
};
X11Process gwxProcess;

X11Window& self(GwxWindow* g) { return *static_cast<X11Window*>(g); }

// ---- Small helpers --------------------------------------------------------------------
void window_message(const std::string& text) { console_window_message(text); }

short clamp_short(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

// Xlib may be called on the caller's connection.
bool connected(X11Window& xw) { return xw.c.display && !xw.lost.load(std::memory_order_relaxed); }
// A window is open and the caller's connection works: drawing goes on.
bool drawable(X11Window& xw) { return xw.c.open && !xw.lost.load(std::memory_order_relaxed); }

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
unsigned long rgb_pixel(X11Window& xw, int rgb, bool& allocated) {
  int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  allocated = false;
  if (xw.c.truecolor)
    return channel_to_pixel(r, xw.c.visual->red_mask) | channel_to_pixel(g, xw.c.visual->green_mask) |
           channel_to_pixel(b, xw.c.visual->blue_mask);
  XColor c{};
  c.red = static_cast<unsigned short>(r * 257);
  c.green = static_cast<unsigned short>(g * 257);
  c.blue = static_cast<unsigned short>(b * 257);
  if (XAllocColor(xw.c.display, xw.c.colormap, &c)) {
    allocated = true;
    return c.pixel;
  }
  return (r + g + b) / 3 >= 128 ? WhitePixel(xw.c.display, xw.c.screen) : BlackPixel(xw.c.display, xw.c.screen);
}

int pixel_rgb(X11Window& xw, unsigned long pixel) {
  if (xw.c.truecolor)
    return (pixel_to_channel(pixel, xw.c.visual->red_mask) << 16) |
           (pixel_to_channel(pixel, xw.c.visual->green_mask) << 8) |
           pixel_to_channel(pixel, xw.c.visual->blue_mask);
  XColor c{};
  c.pixel = pixel;
  XQueryColor(xw.c.display, xw.c.colormap, &c);
  return ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
}

// ---- Error handlers ---------------------------------------------------------------------
// The window with the connection d, and whether d is its caller's
// connection or its window thread's; nullptr for a connection not ours.
// The handlers run inside an Xlib call of the thread that uses d: the
// caller's thread or the window thread, either of which keeps the window
// alive until the call returns.
X11Window* window_of(Display* d, bool& drawing) {
  std::lock_guard<std::mutex> hold(gwxProcess.lock);
  for (X11Window* w : gwxProcess.windows) {
    drawing = d == w->drawDisplay.load();
    if (drawing || d == w->threadDisplay.load()) return w;
  }
  return nullptr;
}

// Protocol errors on our connections are recorded, not fatal: a refused
// resize or a window destroyed under us must not end the program.  Errors
// of the host program's own connections go to its handler.
int gwx_error_handler(Display* d, XErrorEvent* e) {
  bool drawing = false;
  X11Window* w = window_of(d, drawing);
  if (w) {
    (drawing ? w->drawError : w->threadError).store(e->error_code);
    return 0;
  }
  XErrorHandler host;
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    host = gwxProcess.prevError;
  }
  return host ? host(d, e) : 0;
}

// A connection of ours is gone: the server ended, or a client killed the
// window's.  The window is marked gone and the loss written once.  The
// caller's connection goes only with the server: no later window is tried.
int gwx_io_error_handler(Display* d) {
  bool drawing = false;
  X11Window* w = window_of(d, drawing);
  if (!w) {
    XIOErrorHandler host;
    {
      std::lock_guard<std::mutex> hold(gwxProcess.lock);
      host = gwxProcess.prevIOError;
    }
    return host ? host(d) : 0;
  }
  X11Window& xw = *w;
  if (drawing) {
    xw.lost.store(true);
    gwxProcess.unreachable.store(true);
  } else {
    xw.threadLost.store(true);
  }
  if (!xw.reported.exchange(true))
    window_message(std::string("Kestrel.gwxioerror: connection to display \"") + DisplayString(d) +
                   "\" lost; plot window closed");
  gwx_mark_gone(xw);
  return 0;
}

// The handlers are set once, before the first connection of ours is used,
// and the host program's kept for its own connections.
void set_handlers() {
  std::lock_guard<std::mutex> hold(gwxProcess.lock);
  if (gwxProcess.handlers) return;
  gwxProcess.handlers = true;
  gwxProcess.prevError = XSetErrorHandler(gwx_error_handler);
  gwxProcess.prevIOError = XSetIOErrorHandler(gwx_io_error_handler);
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
void send_segments(X11Window& xw) {
  if (xw.s.nsegs > 0) {
    XDrawSegments(xw.c.display, xw.s.pixmap, xw.s.pen, xw.s.segs, xw.s.nsegs);
    xw.s.nsegs = 0;
  }
}

// Everything drawn so far into the Pixmap (the window's drawing hook):
// the batched segments, or what the smooth window's image holds that the
// Pixmap does not.
void show_drawing(X11Window& xw) { xw.drawing->show(xw); }

// The pen as its width, pattern and colour now are.
void makenewpen(X11Window& xw) { xw.drawing->make_pen(xw); }

// Dotted lines are 3 pixels on, 3 off, zero width (the server's fastest
// one-pixel line), whatever the pattern: the run count only tells solid
// from dotted.  Wide solid lines end and join round.
void exact_pen(X11Window& xw) {
  send_segments(xw);
  static const char dots[2] = {3, 3};
  if (xw.s.ndash != 0) {
    XSetLineAttributes(xw.c.display, xw.s.pen, 0, LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(xw.c.display, xw.s.pen, 0, dots, 2);
    XSetForeground(xw.c.display, xw.s.pen, xw.s.fgpixel);
  } else {
    XSetLineAttributes(xw.c.display, xw.s.pen, static_cast<unsigned>(xw.s.penwidth), LineSolid, CapRound,
                       JoinRound);
    XSetForeground(xw.c.display, xw.s.pen, xw.s.penpattern == 0 ? xw.s.bgpixel : xw.s.fgpixel);
  }
}

// A repaint shows what the server has drawn into the Pixmap; lines the
// caller still holds in its batch or in its connection's buffer show at
// the next flush.  On the window thread's connection.
void exact_repaint(X11Window& xw) {
  XCopyArea(xw.t.own, xw.s.pixmap, xw.t.win, xw.t.copy, 0, 0, static_cast<unsigned>(xw.t.start.rootw),
            static_cast<unsigned>(xw.t.start.rooth), 0, 0);
}

const X11Drawing ExactDrawing = {.show = send_segments, .repaint = exact_repaint, .make_pen = exact_pen};

#ifdef PLT_WITH_PNG
void smooth_show_drawing(X11Window& xw) { smooth_show(xw.s.smooth, xw.c.display, xw.s.pixmap, xw.s.copy); }

// The smooth window shows its whole image, finished.
void smooth_repaint_window(X11Window& xw) { smooth_repaint(xw.s.smooth, xw.t.own, xw.t.win, xw.t.copy); }

void smooth_make_pen(X11Window& xw) {
  const bool erase = xw.s.ndash == 0 && xw.s.penpattern == 0;
  smooth_pen(xw.s.smooth, xw.s.penwidth, xw.s.ndash != 0, erase ? xw.s.bgcolor : xw.s.fgcolor);
}

const X11Drawing SmoothDrawing = {
    .show = smooth_show_drawing, .repaint = smooth_repaint_window, .make_pen = smooth_make_pen};
#endif

GC make_gc(X11Window& xw, unsigned long pixel) {
  XGCValues v{};
  v.foreground = pixel;
  v.fill_rule = EvenOddRule;
  v.graphics_exposures = False;
  v.line_width = 0;
  return XCreateGC(xw.c.display, xw.s.pixmap, GCForeground | GCFillRule | GCGraphicsExposures | GCLineWidth,
                   &v);
}

void copy_surface(X11Window& xw) {
  show_drawing(xw);
  if (!xw.s.win) return;
  XCopyArea(xw.c.display, xw.s.pixmap, xw.s.win, xw.s.copy, 0, 0, static_cast<unsigned>(xw.c.rootw),
            static_cast<unsigned>(xw.c.rooth), 0, 0);
}

// The smooth window's image; a screen it cannot draw for makes the window
// an exact one, with a message.
void create_smooth_image(X11Window& xw) {
#ifdef PLT_WITH_PNG
  if (xw.ops != &GWX_X11_SMOOTH) return;
  std::string why;
  xw.s.smooth = smooth_create(xw.c.display, xw.c.visual, xw.c.depth, xw.c.rootw, xw.c.rooth, xw.s.bgcolor,
                              xw.drawError, why);
  xw.drawError.store(0);
  if (!xw.s.smooth) {
    window_message("Kestrel.gwxwinopen: no smooth window (" + why + "); drawing exact pixels");
    xw.ops = &GWX_X11;
    xw.drawing = &ExactDrawing;
    return;
  }
  // The pen of a new window: thin, solid, in the drawing colour.
  smooth_pen(xw.s.smooth, xw.s.penwidth, false, xw.s.fgcolor);
#endif
}

// The surface of a new window: the Pixmap in the background colour, thin
// solid pen, white on black in reverse video.
bool create_surface(X11Window& xw) {
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  Display* d = xw.c.display;
  xw.drawError.store(0);
  xw.s.pixmap = XCreatePixmap(d, RootWindow(d, xw.c.screen), static_cast<unsigned>(xw.c.rootw),
                              static_cast<unsigned>(xw.c.rooth), static_cast<unsigned>(xw.c.depth));
  unsigned long white = WhitePixel(d, xw.c.screen), black = BlackPixel(d, xw.c.screen);
  xw.s.win = 0;
  xw.s.fgcolor = xw.c.reversevideo ? 0xFFFFFF : 0x000000;
  xw.s.bgcolor = xw.c.reversevideo ? 0x000000 : 0xFFFFFF;
  xw.s.fillcolor = xw.s.fgcolor;
  xw.s.fgpixel = xw.c.reversevideo ? white : black;
  xw.s.bgpixel = xw.c.reversevideo ? black : white;
  xw.s.pen = make_gc(xw, xw.s.fgpixel);
  xw.s.fgbrush = make_gc(xw, xw.s.fgpixel);
  xw.s.bgbrush = make_gc(xw, xw.s.bgpixel);
  xw.s.copy = XCreateGC(d, xw.s.pixmap, 0, nullptr);
  XSetGraphicsExposures(d, xw.s.copy, False);
  xw.s.penwidth = 0;
  xw.s.penpattern = -1;
  xw.s.ndash = 0;
  xw.s.nsegs = 0;
  XFillRectangle(d, xw.s.pixmap, xw.s.bgbrush, 0, 0, static_cast<unsigned>(xw.c.rootw),
                 static_cast<unsigned>(xw.c.rooth));
  XSync(d, False);
  if (!xw.s.pixmap || xw.drawError.load()) return false;
  create_smooth_image(xw);
  return true;
}

// A GC is also Xlib's memory, freed even when the connection is lost
// (Xlib then sends nothing).
void release_surface(X11Window& xw) {
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
#ifdef PLT_WITH_PNG
  smooth_release(xw.s.smooth, xw.c.display, connected(xw));
  xw.s.smooth = nullptr;
#endif
  for (GC gc : {xw.s.pen, xw.s.fgbrush, xw.s.bgbrush, xw.s.copy})
    if (gc) XFreeGC(xw.c.display, gc);
  if (connected(xw)) {
    if (xw.s.pixmap) XFreePixmap(xw.c.display, xw.s.pixmap);
    XSync(xw.c.display, False);
  }
  xw.s.pen = xw.s.fgbrush = xw.s.bgbrush = xw.s.copy = nullptr;
  xw.s.pixmap = 0;
  xw.s.win = 0;
  xw.s.nsegs = 0;
}

// ---- Colour table helpers ---------------------------------------------------------------
void free_cell(X11Window& xw, const ColorCell& c) {
  if (!c.allocated || !connected(xw)) return;
  unsigned long pixel = c.pixel;
  XFreeColors(xw.c.display, xw.c.colormap, &pixel, 1, 0);
}

// A new window starts with an empty table; the cells of the old entries
// go back to the colormap.
void empty_color_table(X11Window& xw) {
  for (int i = 0; i < xw.nRGBmap; ++i) free_cell(xw, xw.cells[xw.RGBmap[i].index]);
  xw.nRGBmap = 0;
}

// ---- Window thread ---------------------------------------------------------------------------
void set_window_properties(X11Window& xw, Display* d, Window win) {
  const ThreadStart& s = xw.t.start;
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

void on_key(X11Window& xw, XKeyEvent& k) {
  char buf[16];
  KeySym sym = NoSymbol;
  int n = XLookupString(&k, buf, sizeof buf, &sym, nullptr);
  if (sym == XK_F10) {
    gwxAddEvent(xw, 2, k.x, k.y, 377);
    return;
  }
  for (int i = 0; i < n; ++i) {
    int c = static_cast<unsigned char>(buf[i]);
    if (c != 27) gwxAddEvent(xw, 2, k.x, k.y, c);
  }
}

// A new drawing-area size is recorded and announced with an expose event.
void on_configure(X11Window& xw, XConfigureEvent& c) {
  // Real events of a window inside a manager's frame are relative to the
  // frame; synthetic ones, and those of an unframed window, to the screen.
  if (c.send_event || !xw.t.reparented) gwx_record_position(xw, c.x, c.y);
  int w, h;
  gwx_report_size(xw, c.width, c.height, w, h);
}

void copy_to_window(X11Window& xw) {
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  if (xw.s.pixmap) xw.drawing->repaint(xw);
}

void on_expose(X11Window& xw) {
  copy_to_window(xw);
  gwx_queue_expose(xw);
}

// Focus follows the pointer: the window comes forward and takes the
// keyboard when the pointer enters or moves over it.
void take_focus(X11Window& xw) {
  if (xw.t.focused) return;
  XRaiseWindow(xw.t.own, xw.t.win);
  XSetInputFocus(xw.t.own, xw.t.win, RevertToPointerRoot, CurrentTime);
  xw.t.focused = true;
}

void gwxWndProc(X11Window& xw, XEvent& ev) {
  if (ev.xany.window != xw.t.win) return;
  switch (ev.type) {
    case DestroyNotify:
      if (!xw.t.quit.load()) {
        gwx_mark_gone(xw);
        gwxAddEvent(xw, 2, 0, 0, 283);
      }
      break;
    case ReparentNotify:
      xw.t.reparented = ev.xreparent.parent != RootWindow(xw.t.own, DefaultScreen(xw.t.own));
      break;
    case ConfigureNotify: on_configure(xw, ev.xconfigure); break;
    case Expose:
      if (ev.xexpose.count == 0) on_expose(xw);
      break;
    case ClientMessage:
      if (ev.xclient.message_type == xw.t.start.protocolsAtom &&
          static_cast<Atom>(ev.xclient.data.l[0]) == xw.t.start.deleteAtom)
        gwxAddEvent(xw, 2, 0, 0, 283);  // the close box: the window stays open
      break;
    case KeyPress: on_key(xw, ev.xkey); break;
    case ButtonPress:
    case ButtonRelease: {
      int b = button_number(ev.xbutton.button, ev.xbutton.state);
      if (b) gwxAddEvent(xw, ev.type == ButtonPress ? 4 : 5, ev.xbutton.x, ev.xbutton.y, b);
      break;
    }
    case EnterNotify:
    case MotionNotify: take_focus(xw); break;
    case FocusIn: xw.t.focused = true; break;
    case FocusOut: xw.t.focused = false; break;
    default: break;
  }
}

// Handles every event Xlib has or can read without waiting.  XNextEvent is
// called only with an event queued, so a dead connection never blocks.
void handle_pending(X11Window& xw, Display* d) {
  while (!xw.threadLost.load() && XPending(d) > 0) {
    XEvent ev;
    XNextEvent(d, &ev);
    gwxWndProc(xw, ev);
  }
}

// Sleeps until the server sends something, the caller writes to the wake-up
// pipe, or the timeout (-1: none) passes.  A closed or broken X socket is a
// lost connection.
void sleep_until_needed(X11Window& xw, Display* d, int millis) {
  pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {xw.t.start.wake, POLLIN, 0}};
  if (poll(p, 2, millis) < 0) return;  // EINTR: the caller looks again
  if (p[1].revents & POLLIN) {
    char buf[64];
    while (read(xw.t.start.wake, buf, sizeof buf) > 0) {
    }
  }
  if ((p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !(p[0].revents & POLLIN))
    gwx_io_error_handler(d);
}

// Waits, up to a limit, until the window is mapped, so that a ready window
// can be drawn into and read back at once.
void wait_mapped(X11Window& xw, Display* d) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(MapWaitMillis);
  for (;;) {
    while (!xw.threadLost.load() && XPending(d) > 0) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && ev.xmap.window == xw.t.win) return;
      gwxWndProc(xw, ev);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xw.threadLost.load()) return;
    sleep_until_needed(xw, d, static_cast<int>(left.count()) + 1);
  }
}

bool create_window(X11Window& xw, Display* d) {
  const ThreadStart& s = xw.t.start;
  xw.threadError.store(0);
  Window win = XCreateSimpleWindow(d, RootWindow(d, DefaultScreen(d)), s.x, s.y, static_cast<unsigned>(s.w),
                                   static_cast<unsigned>(s.h), 0, s.background, s.background);
  XSync(d, False);
  if (!win || xw.threadError.load()) return false;
  xw.t.win = win;
  gwx_queue_window(xw, win);
  xw.t.reparented = false;
  xw.t.focused = false;
  xw.t.copy = XCreateGC(d, win, 0, nullptr);
  XSetGraphicsExposures(d, xw.t.copy, False);
  set_window_properties(xw, d, win);
  XSelectInput(d, win,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                   EnterWindowMask | PointerMotionMask | FocusChangeMask);
  return true;
}

void signal_init(X11Window& xw, int value, Window win) {
  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    xw.t.handback = win;
    xw.t.running = value > 0;
    xw.initthread.store(value);
  }
  xw.queueCond.notify_all();
}

// A settle request: everything the server has sent so far is read (the
// reply to XSync comes behind it) and handled, and what handling it asked
// of the server (a repaint's copy) is carried out, before the answer.
void answer_settle(X11Window& xw, Display* d) {
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    if (xw.queue.settleAsked == xw.queue.settleDone) return;
    target = xw.queue.settleAsked;
  }
  XSync(d, False);
  handle_pending(xw, d);
  XSync(d, False);
  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    xw.queue.settleDone = target;
  }
  xw.queueCond.notify_all();
}

void Thread1(X11Window& xw) {
  Display* d = connect_display(xw.t.start.display_name.c_str());
  if (!d) {
    signal_init(xw, -1, 0);
    return;
  }
  xw.threadDisplay.store(d);
  survive_loss(d);
  xw.t.own = d;
  if (!create_window(xw, d)) {
    xw.threadDisplay.store(nullptr);
    XCloseDisplay(d);
    signal_init(xw, -1, 0);
    return;
  }
  XMapRaised(d, xw.t.win);
  wait_mapped(xw, d);
  gwx_queue_ready(xw, xw.t.start.w, xw.t.start.h, xw.t.start.x, xw.t.start.y);
  copy_to_window(xw);
  XFlush(d);
  signal_init(xw, 1, xw.t.win);

  for (;;) {
    handle_pending(xw, d);
    if (xw.t.quit.load() || xw.threadLost.load()) break;
    answer_settle(xw, d);
    sleep_until_needed(xw, d, -1);
  }

  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    xw.t.running = false;
  }
  xw.queueCond.notify_all();
  // Closing the connection destroys the window and everything else the
  // thread made on it; the GC's client side is Xlib's memory.
  XFreeGC(d, xw.t.copy);
  XCloseDisplay(d);
  xw.threadDisplay.store(nullptr);
  xw.t.own = nullptr;
  xw.t.copy = nullptr;
}

// Drawing-area origin of the window on the screen, less the frame a
// window manager put around it.
void outer_corner(X11Window& xw, int& x, int& y) {
  Display* d = xw.c.display;
  Window child;
  int rx = 0, ry = 0;
  XTranslateCoordinates(d, xw.c.win, RootWindow(d, xw.c.screen), 0, 0, &rx, &ry, &child);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, xw.c.win, xw.c.frameAtom, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after,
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

bool drawing_area(X11Window& xw, int& w, int& h) {
  Window root;
  int gx, gy;
  unsigned gw = 0, gh = 0, border, depth;
  if (!XGetGeometry(xw.c.display, xw.c.win, &root, &gx, &gy, &gw, &gh, &border, &depth)) return false;
  w = static_cast<int>(gw);
  h = static_cast<int>(gh);
  return true;
}

// No window can be had (no display, no descriptors, no surface): the
// program goes on as after a lost connection, its other devices drawn and
// finished, the cursor reading as a close, and no further window is tried.
void give_up_screen(X11Window& xw) {
  xw.lost.store(true);
  xw.reported.store(true);
  gwxProcess.unreachable.store(true);
  gwx_mark_gone(xw);
}

void wake_window_thread(X11Window& xw) {
  char c = 1;
  // A full pipe already wakes the thread.
  [[maybe_unused]] ssize_t n = write(xw.c.wake[1], &c, 1);
}

// The window thread ends and the surface goes; the record stays, closed.
// No lock is held while the caller waits for the thread.
void end_window(X11Window& xw) {
  if (!xw.c.open) return;
  // Xlib without an exit handler may end the program from the window
  // thread; that thread cannot wait for itself.
  if (std::this_thread::get_id() == xw.c.thread.get_id()) return;
  xw.t.quit.store(true);
  wake_window_thread(xw);
  xw.c.thread.join();
  xw.c.open = false;
  xw.c.win = 0;
  release_surface(xw);
  gwx_mark_closed(xw);
}

// A program may end (return from main, a Fortran STOP, a fatal message)
// with windows still open: each window thread is then ended first, as
// GWXCLOSE does, instead of being destroyed while it runs.  The records
// stay for the driver's own close, which then only frees them.
void close_at_exit() {
  std::vector<X11Window*> open;
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    open = gwxProcess.windows;
  }
  for (X11Window* w : open) end_window(*w);
}

// The caller's connection of a new window, with what the window needs of
// the screen; false when the window system cannot be reached.
bool connect(X11Window& xw) {
  Display* d = connect_display(nullptr);
  if (!d) return false;
  xw.c.display = d;
  set_handlers();
  xw.drawDisplay.store(d);
  survive_loss(d);
  xw.c.screen = DefaultScreen(d);
  xw.c.visual = DefaultVisual(d, xw.c.screen);
  xw.c.depth = DefaultDepth(d, xw.c.screen);
  xw.c.colormap = DefaultColormap(d, xw.c.screen);
  xw.c.truecolor = xw.c.visual->c_class == TrueColor;
  xw.c.deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
  xw.c.protocolsAtom = XInternAtom(d, "WM_PROTOCOLS", False);
  xw.c.frameAtom = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  xw.c.crosshair = XCreateFontCursor(d, XC_crosshair);
  xw.c.rootw = DisplayWidth(d, xw.c.screen);
  xw.c.rooth = DisplayHeight(d, xw.c.screen);
  if (pipe(xw.c.wake) == 0) {
    for (int fd : xw.c.wake) fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(xw.c.wake[0], F_SETFL, O_NONBLOCK);
    fcntl(xw.c.wake[1], F_SETFL, O_NONBLOCK);
  }
  return true;
}

// ---- Window, thread and events ------------------------------------------------------

GwxWindow* open_kind(const GwxOps* ops, const X11Drawing* drawing, int& w, int& h, int& depth) {
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  auto* xw = new X11Window;
  xw->ops = ops;
  xw->drawing = drawing;
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    gwxProcess.windows.push_back(xw);
  }
  if (!gwxProcess.unreachable.load()) {
    XInitThreads();  // done before main already, unless a static initializer called us first
    if (!connect(*xw)) {
      window_message(std::string("Kestrel.gwxopen: cannot open display \"") + XDisplayName(nullptr) +
                     "\"; no plot window");
      give_up_screen(*xw);
    }
  } else {
    // The window system is gone: quietly no window, as after the loss.
    xw->lost.store(true);
    xw->reported.store(true);
    gwx_mark_gone(*xw);
  }
  if (!xw->c.display) {
    xw->c.rootw = NominalScreenWidth;
    xw->c.rooth = NominalScreenHeight;
  }
  w = xw->c.rootw;
  h = xw->c.rooth;
  depth = ReportedDepth;
  GWXREVFLAG(xw->c.reversevideo);
  return xw;
}

GwxWindow* x11_open(int& w, int& h, int& depth) { return open_kind(&GWX_X11, &ExactDrawing, w, h, depth); }

#ifdef PLT_WITH_PNG
GwxWindow* smooth_open(int& w, int& h, int& depth) {
  return open_kind(&GWX_X11_SMOOTH, &SmoothDrawing, w, h, depth);
}
#endif

void x11_winopen(GwxWindow* g, int x, int y, int w, int h) {
  X11Window& xw = self(g);
  if (!connected(xw) || xw.c.open) return;
  if (xw.c.wake[0] < 0) {  // no pipe (no descriptors left): no window thread
    window_message("Error: NULL window handle.");
    give_up_screen(xw);
    return;
  }
  empty_color_table(xw);
  if (!create_surface(xw)) {
    release_surface(xw);
    window_message("Error: NULL window DC.");
    give_up_screen(xw);
    return;
  }
  ThreadStart& s = xw.t.start;
  s.display_name = DisplayString(xw.c.display);
  s.rootw = xw.c.rootw;
  s.rooth = xw.c.rooth;
  s.x = x;
  s.y = y;
  // X refuses empty or oversized windows.
  s.w = std::clamp(w, 1, 32767);
  s.h = std::clamp(h, 1, 32767);
  s.background = xw.c.reversevideo ? BlackPixel(xw.c.display, xw.c.screen) : WhitePixel(xw.c.display, xw.c.screen);
  s.deleteAtom = xw.c.deleteAtom;
  s.protocolsAtom = xw.c.protocolsAtom;
  s.crosshair = xw.c.crosshair;
  s.wake = xw.c.wake[0];
  gwx_queue_opening(xw);
  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    xw.t.running = false;
    xw.t.handback = 0;
  }
  xw.t.quit.store(false);
  xw.threadLost.store(false);
  xw.reported.store(false);
  xw.initthread.store(0);
  xw.c.thread = std::thread(Thread1, std::ref(xw));
  Window win;
  {
    std::unique_lock<std::mutex> hold(xw.queueLock);
    xw.queueCond.wait(hold, [&xw] { return xw.initthread.load() != 0; });
    win = xw.t.handback;
  }
  if (xw.initthread.load() < 0) {
    xw.c.thread.join();
    release_surface(xw);
    window_message("Error: NULL window handle.");
    give_up_screen(xw);
    return;
  }
  xw.c.win = win;
  xw.c.open = true;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  xw.s.win = win;
}

void x11_status(GwxWindow* g, int& x, int& y, int& w, int& h) {
  X11Window& xw = self(g);
  if (!drawable(xw) || gwx_window_gone(xw)) return;
  int nw, nh;
  if (!drawing_area(xw, nw, nh)) return;
  outer_corner(xw, x, y);
  w = nw;
  h = nh;
}

void x11_resize(GwxWindow* g, int w, int h) {
  X11Window& xw = self(g);
  if (!drawable(xw) || gwx_window_gone(xw)) return;
  int oldw = 0, oldh = 0;
  drawing_area(xw, oldw, oldh);
  // A size X cannot carry is not asked for: the size stays as it is and
  // the caller sees the refusal in GWXSTATUS.
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;
  gwx_set_recorded_size(xw, w, h);
  XResizeWindow(xw.c.display, xw.c.win, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSync(xw.c.display, False);
  // A window manager may take a moment to carry the request out.
  int nw = oldw, nh = oldh;
  for (int i = 0; i < 50 && connected(xw); ++i) {
    if (drawing_area(xw, nw, nh) && nw == w && nh == h) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gwx_set_recorded_size(xw, nw, nh);
}

// The window and its thread end, a cursor wait in another thread returns,
// and the record goes with its connection (and so with the colormap cells
// and the cursor it holds).
void x11_close(GwxWindow* g) {
  X11Window& xw = self(g);
  end_window(xw);
  if (xw.c.open) return;  // called from the window thread itself
  gwx_release_waiters(xw);
  {
    std::lock_guard<std::mutex> hold(gwxProcess.lock);
    auto& all = gwxProcess.windows;
    all.erase(std::remove(all.begin(), all.end(), &xw), all.end());
  }
  if (xw.c.display) {
    empty_color_table(xw);
    if (connected(xw)) XFreeCursor(xw.c.display, xw.c.crosshair);
    XCloseDisplay(xw.c.display);
  }
  for (int fd : xw.c.wake)
    if (fd >= 0) close(fd);
  gwx_empty_queue(xw);
  delete &xw;
}

int x11_gone(GwxWindow* g) {
  X11Window& xw = self(g);
  if (!xw.c.open) return 0;
  return xw.lost.load() || gwx_window_gone(xw) ? 1 : 0;
}

// No window, or one that is gone, reads as a close.
void x11_curs(GwxWindow* g, int& x, int& y, int& state) {
  X11Window& xw = self(g);
  // What was drawn so far reaches the server before the user is asked.
  if (drawable(xw)) {
    {
      std::lock_guard<std::mutex> surface(xw.surfaceLock);
      show_drawing(xw);
    }
    XFlush(xw.c.display);
  }
  gwx_wait_press(xw, x, y, state);
}

void x11_curs2(GwxWindow* g, int& x, int& y, int& state) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  Window root, child;
  int rx, ry, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(xw.c.display, xw.c.win, &root, &child, &rx, &ry, &wx, &wy, &mask);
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

GwxHandle x11_current_pointer(GwxWindow* g, int& x, int& y) {
  X11Window& xw = self(g);
  if (!connected(xw)) return 0;
  Display* d = xw.c.display;
  Window root, child = 0;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(d, RootWindow(d, xw.c.screen), &root, &child, &rx, &ry, &wx, &wy, &mask);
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

void x11_set_pointer(GwxWindow* g, GwxHandle win, int x, int y) {
  X11Window& xw = self(g);
  if (!connected(xw) || !win) return;
  Display* d = xw.c.display;
  XRaiseWindow(d, win);
  XSetInputFocus(d, win, RevertToPointerRoot, CurrentTime);
  XWarpPointer(d, None, win, 0, 0, 0, 0, x, y);
  XFlush(d);
}

// ---- Drawing: the exact window ----------------------------------------------------------

// Lines with the same pen are gathered and sent as one request.
void add_segment(X11Window& xw, int x1, int y1, int x2, int y2) {
  if (xw.s.nsegs == SegmentBatch) send_segments(xw);
  xw.s.segs[xw.s.nsegs++] = XSegment{clamp_short(x1), clamp_short(y1), clamp_short(x2), clamp_short(y2)};
}

void x11_line(GwxWindow* g, int x1, int y1, int x2, int y2) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  add_segment(xw, x1, y1, x2, y2);
}

// Points i to j - 1 of a run as their segments, into the batch.
void add_run_segments(X11Window& xw, const int x[], const int y[], int i, int j) {
  for (int k = i + 1; k < j; ++k) add_segment(xw, x[k - 1], y[k - 1], x[k], y[k]);
}

// A run of connected zero-width solid segments, as polylines of up to
// RunBatch points each, within the server's largest request (one begins
// where the one before ends): half the
// bytes of the segments, to the same pixels: a zero-width segment's pixels
// do not depend on its neighbours, and the pen copies its colour, so an
// end two segments share is the same however often it is drawn.  A piece that ends where it began (a dot, a closed loop)
// goes as segments, for the server may leave a closed polyline's last
// point to its first, and a dot would then be left out.
void add_solid_run(X11Window& xw, const int x[], const int y[], int n) {
  // The request's header is 3 units of 4 bytes, a point one.
  const long most = std::min<long>(RunBatch, XMaxRequestSize(xw.c.display) - 3);
  for (int i = 0; i + 1 < n;) {
    const int j = static_cast<int>(std::min<long>(n, i + most));
    if (j - i == 2 || (x[j - 1] == x[i] && y[j - 1] == y[i])) {
      add_run_segments(xw, x, y, i, j);
    } else {
      send_segments(xw);
      for (int k = i; k < j; ++k) xw.s.runpoints[k - i] = XPoint{clamp_short(x[k]), clamp_short(y[k])};
      XDrawLines(xw.c.display, xw.s.pixmap, xw.s.pen, xw.s.runpoints, j - i, CoordModeOrigin);
    }
    i = j - 1;
  }
}

// The same pixels as one GWXLINE a segment, under one lock.
void x11_lines(GwxWindow* g, const int x[], const int y[], const int runs[], int nruns) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  const bool solid_zero_width = xw.s.ndash == 0 && xw.s.penwidth == 0;
  int at = 0;
  for (int k = 0; k < nruns; ++k) {
    if (solid_zero_width)
      add_solid_run(xw, x + at, y + at, runs[k]);
    else
      add_run_segments(xw, x + at, y + at, 0, runs[k]);
    at += runs[k];
  }
}

// The points of a polyline or polygon into the surface's array (the
// surface lock held), closed with the first when asked and the last
// differs; the count.
int put_points(X11Window& xw, const int x[], const int y[], int n, bool closed) {
  send_segments(xw);
  for (int i = 0; i < n; ++i) xw.s.points[i] = XPoint{clamp_short(x[i]), clamp_short(y[i])};
  int m = n;
  if (closed && (x[n - 1] != x[0] || y[n - 1] != y[0])) xw.s.points[m++] = xw.s.points[0];
  return m;
}

// The ellipse of 180 chords into the surface's array; 181 points.
int put_arc(X11Window& xw, int x, int y, int rx, int ry) {
  send_segments(xw);
  xw.s.points[0] = XPoint{clamp_short(x + rx), clamp_short(y)};
  for (int i = 1; i <= 180; ++i) {
    double t = 2.0 * i * 0.017453292;
    double px = std::trunc(x + rx * std::cos(t)), py = std::trunc(y + ry * std::sin(t));
    xw.s.points[i] = XPoint{clamp_short(static_cast<int>(std::clamp(px, -1e6, 1e6))),
                            clamp_short(static_cast<int>(std::clamp(py, -1e6, 1e6)))};
  }
  return 181;
}

bool linez_fits(int n) {
  if (n <= MaxSurfacePoints) return true;
  window_message("Kestrel.gwxlinez: Too many points in polyline");
  return false;
}

bool poly_fits(int n) {
  if (n < MaxSurfacePoints) return true;
  window_message("Kestrel.gwxpoly: Too many points in polyline");
  return false;
}

void x11_linez(GwxWindow* g, const int x[], const int y[], int n) {
  X11Window& xw = self(g);
  if (!linez_fits(n) || !drawable(xw) || n < 1) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  int m = put_points(xw, x, y, n, false);
  XDrawLines(xw.c.display, xw.s.pixmap, xw.s.pen, xw.s.points, m, CoordModeOrigin);
}

// Filled even-odd in the drawing colour, then outlined with the pen.
void x11_poly(GwxWindow* g, const int x[], const int y[], int n) {
  X11Window& xw = self(g);
  if (!poly_fits(n) || !drawable(xw) || n < 1) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  int m = put_points(xw, x, y, n, true);
  XFillPolygon(xw.c.display, xw.s.pixmap, xw.s.fgbrush, xw.s.points, m, Complex, CoordModeOrigin);
  XDrawLines(xw.c.display, xw.s.pixmap, xw.s.pen, xw.s.points, m, CoordModeOrigin);
}

void x11_arc(GwxWindow* g, int x, int y, int rx, int ry) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  int m = put_arc(xw, x, y, rx, ry);
  XDrawLines(xw.c.display, xw.s.pixmap, xw.s.pen, xw.s.points, m, CoordModeOrigin);
}

// Text in the server's default font, drawn transparent on its baseline.
// The server draws it into the Pixmap, over what the smooth window's image
// has shown of the drawing so far.
void x11_string(GwxWindow* g, int x, int y, std::string_view text) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  show_drawing(xw);
  XDrawString(xw.c.display, xw.s.pixmap, xw.s.fgbrush, x, y, text.data(), static_cast<int>(text.size()));
}

void x11_clear(GwxWindow* g) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  int w, h;
  gwx_recorded_size(xw, w, h);
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  send_segments(xw);
  XFillRectangle(xw.c.display, xw.s.pixmap, xw.s.bgbrush, 0, 0, static_cast<unsigned>(std::max(w, 1)),
                 static_cast<unsigned>(std::max(h, 1)));
}

// The copy is waited for, so a flushed picture is on the screen and a
// program that draws frames cannot run ahead of the server.
void x11_flush(GwxWindow* g) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  {
    std::lock_guard<std::mutex> hold(xw.surfaceLock);
    copy_surface(xw);
  }
  XSync(xw.c.display, False);
}

void x11_pen(GwxWindow* g, int w) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  xw.s.penwidth = std::clamp(w, 0, 1000);
  makenewpen(xw);
}

void x11_dash(GwxWindow* g, int p) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  xw.s.penpattern = p;
  if (p == 0 || p == -1) {
    xw.s.ndash = 0;
  } else {
    int runs[16];
    MSKBITS(p, runs, xw.s.ndash);
  }
  makenewpen(xw);
}

// ---- Drawing: the smooth window ----------------------------------------------------------
// The same operations drawn antialiased into the window's image
// (window/x11_smooth.h); the server draws only text.
#ifdef PLT_WITH_PNG
void smooth_gwx_line(GwxWindow* g, int x1, int y1, int x2, int y2) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  smooth_line(xw.s.smooth, x1, y1, x2, y2);
}

void smooth_gwx_lines(GwxWindow* g, const int x[], const int y[], const int runs[], int nruns) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  SmoothSurface* s = xw.s.smooth;
  gwx_each_segment(x, y, runs, nruns, [s](int x1, int y1, int x2, int y2) { smooth_line(s, x1, y1, x2, y2); });
}

void smooth_gwx_linez(GwxWindow* g, const int x[], const int y[], int n) {
  X11Window& xw = self(g);
  if (!linez_fits(n) || !drawable(xw) || n < 1) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  smooth_polyline(xw.s.smooth, xw.s.points, put_points(xw, x, y, n, false));
}

void smooth_gwx_poly(GwxWindow* g, const int x[], const int y[], int n) {
  X11Window& xw = self(g);
  if (!poly_fits(n) || !drawable(xw) || n < 1) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  smooth_polygon(xw.s.smooth, xw.s.points, put_points(xw, x, y, n, true), xw.s.fillcolor);
}

void smooth_gwx_arc(GwxWindow* g, int x, int y, int rx, int ry) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  smooth_polyline(xw.s.smooth, xw.s.points, put_arc(xw, x, y, rx, ry));
}

void smooth_gwx_clear(GwxWindow* g) {
  X11Window& xw = self(g);
  if (!drawable(xw)) return;
  int w, h;
  gwx_recorded_size(xw, w, h);
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  smooth_fill_rect(xw.s.smooth, std::max(w, 1), std::max(h, 1), xw.s.bgcolor);
}
#endif

// ---- Colours -------------------------------------------------------------------------------

void x11_alloc_color(GwxWindow* g, int r, int gr, int b, int& handle) {
  X11Window& xw = self(g);
  const GwxColor* e = gwx_alloc_color(xw, r, gr, b, handle);
  if (!e) return;
  ColorCell& c = xw.cells[e->index];
  c.allocated = false;
  c.pixel = connected(xw) ? rgb_pixel(xw, e->rgb, c.allocated) : 0;
}

void x11_free_color(GwxWindow* g, int handle) {
  X11Window& xw = self(g);
  if (gwx_free_color(xw, handle)) free_cell(xw, xw.cells[handle]);
}

void x11_set_color(GwxWindow* g, int handle) {
  X11Window& xw = self(g);
  const GwxColor* e = gwx_find_color(xw, handle, "gwxsetcolor");
  if (!e || !drawable(xw)) return;
  unsigned long pixel = xw.cells[handle].pixel;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  xw.s.fgcolor = e->rgb;
  xw.s.fgpixel = pixel;
  makenewpen(xw);
  xw.s.fillcolor = e->rgb;
  XSetForeground(xw.c.display, xw.s.fgbrush, pixel);
}

void x11_set_bg_color(GwxWindow* g, int handle) {
  X11Window& xw = self(g);
  const GwxColor* e = gwx_find_color(xw, handle, "gwxsetbgcolor");
  if (!e || !drawable(xw)) return;
  unsigned long pixel = xw.cells[handle].pixel;
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  send_segments(xw);
  xw.s.bgcolor = e->rgb;
  xw.s.bgpixel = pixel;
  XSetForeground(xw.c.display, xw.s.bgbrush, pixel);
}

// ---- Inspection -------------------------------------------------------------------------------

GwxHandle x11_window_id(GwxWindow* g) {
  X11Window& xw = self(g);
  return xw.c.open ? xw.c.win : 0;
}

std::vector<unsigned long> x11_read_pixels(GwxWindow* g, bool window, int x, int y, int w, int h) {
  X11Window& xw = self(g);
  std::vector<unsigned long> out;
  if (!drawable(xw) || w < 1 || h < 1) return out;
  XImage* img;
  {
    std::lock_guard<std::mutex> hold(xw.surfaceLock);
    show_drawing(xw);
    img = XGetImage(xw.c.display, window ? xw.c.win : xw.s.pixmap, x, y, static_cast<unsigned>(w),
                    static_cast<unsigned>(h), AllPlanes, ZPixmap);
  }
  if (!img) return out;
  out.reserve(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out.push_back(static_cast<unsigned long>(pixel_rgb(xw, XGetPixel(img, i, j))));
  XDestroyImage(img);
  return out;
}

void x11_sync(GwxWindow* g) {
  X11Window& xw = self(g);
  if (!connected(xw)) return;
  if (xw.c.open) {
    std::lock_guard<std::mutex> hold(xw.surfaceLock);
    show_drawing(xw);
  }
  XSync(xw.c.display, False);
}

bool x11_settle(GwxWindow* g, int millis) {
  X11Window& xw = self(g);
  if (!xw.c.open) return true;
  unsigned target;
  {
    std::lock_guard<std::mutex> hold(xw.queueLock);
    if (!xw.t.running) return true;
    target = ++xw.queue.settleAsked;
  }
  wake_window_thread(xw);
  std::unique_lock<std::mutex> hold(xw.queueLock);
  return xw.queueCond.wait_for(hold, std::chrono::milliseconds(millis),
                               [&xw, target] { return xw.queue.settleDone >= target || !xw.t.running; });
}

void x11_pen_state(GwxWindow* g, int& width, int& pattern, int& dashes) {
  X11Window& xw = self(g);
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  width = xw.s.penwidth;
  pattern = xw.s.penpattern;
  dashes = xw.s.ndash;
}

void x11_colors(GwxWindow* g, int& pen, int& fill, int& background) {
  X11Window& xw = self(g);
  std::lock_guard<std::mutex> hold(xw.surfaceLock);
  pen = xw.s.ndash == 0 && xw.s.penpattern == 0 ? xw.s.bgcolor : xw.s.fgcolor;
  fill = xw.s.fillcolor;
  background = xw.s.bgcolor;
}

}  // namespace

// ---- The kinds ---------------------------------------------------------------------------------

const GwxOps GWX_X11 = {
    .name = "x11",
    .open = x11_open,
    .winopen = x11_winopen,
    .status = x11_status,
    .resize = x11_resize,
    .close = x11_close,
    .gone = x11_gone,
    .curs = x11_curs,
    .curs2 = x11_curs2,
    .current_pointer = x11_current_pointer,
    .set_pointer = x11_set_pointer,
    .line = x11_line,
    .lines = x11_lines,
    .linez = x11_linez,
    .poly = x11_poly,
    .arc = x11_arc,
    .string = x11_string,
    .clear = x11_clear,
    .flush = x11_flush,
    .pen = x11_pen,
    .dash = x11_dash,
    .alloc_color = x11_alloc_color,
    .free_color = x11_free_color,
    .set_color = x11_set_color,
    .set_bg_color = x11_set_bg_color,
    .window_id = x11_window_id,
    .read_pixels = x11_read_pixels,
    .sync = x11_sync,
    .settle = x11_settle,
    .pen_state = x11_pen_state,
    .colors = x11_colors,
};

#ifdef PLT_WITH_PNG
// The exact window's operations but for what is drawn.  A window whose
// screen the image cannot be drawn for turns exact when it opens.
const GwxOps GWX_X11_SMOOTH = {
    .name = "x11 smooth",
    .open = smooth_open,
    .winopen = x11_winopen,
    .status = x11_status,
    .resize = x11_resize,
    .close = x11_close,
    .gone = x11_gone,
    .curs = x11_curs,
    .curs2 = x11_curs2,
    .current_pointer = x11_current_pointer,
    .set_pointer = x11_set_pointer,
    .line = smooth_gwx_line,
    .lines = smooth_gwx_lines,
    .linez = smooth_gwx_linez,
    .poly = smooth_gwx_poly,
    .arc = smooth_gwx_arc,
    .string = x11_string,
    .clear = smooth_gwx_clear,
    .flush = x11_flush,
    .pen = x11_pen,
    .dash = x11_dash,
    .alloc_color = x11_alloc_color,
    .free_color = x11_free_color,
    .set_color = x11_set_color,
    .set_bg_color = x11_set_bg_color,
    .window_id = x11_window_id,
    .read_pixels = x11_read_pixels,
    .sync = x11_sync,
    .settle = x11_settle,
    .pen_state = x11_pen_state,
    .colors = x11_colors,
};
#endif

// KESTREL_SMOOTH=1 asks for the smooth window, where this libPlt has one.
const GwxOps* gwx_platform_kind() {
#ifdef PLT_WITH_PNG
  if (smooth_requested()) return &GWX_X11_SMOOTH;
#endif
  return &GWX_X11;
}
