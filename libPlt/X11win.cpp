// The window layer over Xlib.  One plot window, served by a window thread
// that creates it, runs the event loop and turns X events into records of
// an input queue.  The caller's thread draws into an off-screen Pixmap of
// the screen's size; a flush or an expose copies it into the window.
//
// X11 has no window-class registry and no frame metrics of its own: the
// class is the WM_CLASS property "PltLib", the X window we create is the
// drawing area itself, so the frame widths (gwxXmatte, gwxYmatte, gwxYbar)
// are 0, and a window manager's frame is read from _NET_FRAME_EXTENTS only
// to report the outer corner.  A display that cannot be opened takes the
// place of a class that cannot be registered.
//
// Locks: the queue lock guards the event queue and gwxSize; the surface
// lock guards the Pixmap, the graphics contexts and the pen state.  The
// surface lock is taken before any Xlib call that draws; no lock is held
// while the caller waits for the window thread or for a resize.
#include "gwx_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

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
#include <new>
#include <string>
#include <thread>

#include "plt_internal.h"

namespace {

constexpr int MaxSurfacePoints = 1000;  // points of one polyline or polygon
constexpr int MaxRGBmap = 256;          // colours of the window layer's table
constexpr int SegmentBatch = 2048;      // lines sent in one XDrawSegments
constexpr int PollMillis = 5;           // window thread's wait between polls

// ---- Display and window -------------------------------------------------------
Display* gwxDisplay = nullptr;
int gwxScreen = 0;
Visual* gwxVisual = nullptr;
int gwxVisualDepth = 0;
bool gwxTrueColor = false;
Colormap gwxColormap = 0;
Window gwxWin = 0;
Pixmap gwxBMAP = 0;
Cursor gwxNormalC = 0;
Atom gwxDeleteAtom = 0;
Atom gwxProtocolsAtom = 0;
Atom gwxFrameAtom = 0;

int xrootsize = 0, yrootsize = 0;
int rootdepth = 8;
constexpr int gwxXmatte = 0, gwxYmatte = 0, gwxYbar = 0;
int wxstart = 0, wystart = 0, wxsize = 1, wysize = 1;
int reversevideo = 1;

// Caller-side: a window is open and its thread is running.
bool gwxOpen = false;
std::thread gwxThread;
std::atomic<int> initthread{0};  // 0 starting, 1 ready, -1 window failed, -2 surface failed
std::atomic<bool> gwxQuit{false};
std::atomic<bool> gwxGone{false};  // window destroyed by someone else
std::atomic<int> gwxLastError{0};   // last X protocol error code seen
std::mutex gwxInitLock;
std::condition_variable gwxInitCond;

// ---- Event queue (queue lock) -----------------------------------------------------
struct GwxEvent {
  Window win;
  int type, x, y, state;
  GwxEvent* next;
};
std::mutex gwxQueueLock;
std::condition_variable gwxQueueCond;
GwxEvent* gwxEvents = nullptr;
GwxEvent* gwxLEvent = nullptr;
int gwxSize[6] = {0, 1, 1, 0, 0, 0};  // 1..5 used: w, h, x, y, ready

// ---- Surface, graphics context and pen (surface lock) ------------------------------
struct GwxGC {
  Window win;
  GC pen;      // lines, with width, style and colour
  GC fgbrush;  // polygon fill and text, in the drawing colour
  GC bgbrush;  // erase, in the background colour
  int fgcolor, bgcolor;  // 0xRRGGBB
  int fillcolor;         // colour of fgbrush
  int font;
  int function;
};
std::mutex gwxSurfaceLock;
GwxGC gwxGC{};
GC gwxCopyGC = nullptr;  // the window thread's copy of the surface
int penwidth = 0;
int penpattern = -1;
int ndash = 0;
int pendash[16] = {};
XSegment gwxSegs[SegmentBatch];
int gwxNSegs = 0;
XPoint gwxPoints[MaxSurfacePoints + 1];

// ---- Colour table (caller's thread) -----------------------------------------------
struct RGBEntry {
  int index;
  int rgb;
  bool pen;             // never set on X11; kept for the release rule
  bool brushset;
  unsigned long brush;  // X pixel of the colour
  bool allocated;       // pixel came from XAllocColor and must be freed
};
RGBEntry RGBmap[MaxRGBmap];
int nRGBmap = 0;

// ---- Small helpers --------------------------------------------------------------------
void both_streams(const std::string& text) { console_window_message(text); }

short clamp_short(int v) { return static_cast<short>(std::clamp(v, -32768, 32767)); }

// Channel of a TrueColor pixel: scale 0..255 into the mask's bits.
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

// X pixel of a 0xRRGGBB colour.  TrueColor visuals need no server request.
unsigned long rgb_pixel(int rgb, bool* allocated) {
  int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  if (allocated) *allocated = false;
  if (gwxTrueColor)
    return channel_to_pixel(r, gwxVisual->red_mask) | channel_to_pixel(g, gwxVisual->green_mask) |
           channel_to_pixel(b, gwxVisual->blue_mask);
  XColor c{};
  c.red = static_cast<unsigned short>(r * 257);
  c.green = static_cast<unsigned short>(g * 257);
  c.blue = static_cast<unsigned short>(b * 257);
  if (XAllocColor(gwxDisplay, gwxColormap, &c)) {
    if (allocated) *allocated = true;
    return c.pixel;
  }
  return (r + g + b) / 3 >= 128 ? WhitePixel(gwxDisplay, gwxScreen) : BlackPixel(gwxDisplay, gwxScreen);
}

int pixel_rgb(unsigned long pixel) {
  if (gwxTrueColor)
    return (pixel_to_channel(pixel, gwxVisual->red_mask) << 16) |
           (pixel_to_channel(pixel, gwxVisual->green_mask) << 8) |
           pixel_to_channel(pixel, gwxVisual->blue_mask);
  XColor c{};
  c.pixel = pixel;
  XQueryColor(gwxDisplay, gwxColormap, &c);
  return ((c.red >> 8) << 16) | ((c.green >> 8) << 8) | (c.blue >> 8);
}

// Protocol errors are recorded, not fatal: a refused resize or a window
// destroyed under us must not end the program.
int gwx_error_handler(Display*, XErrorEvent* e) {
  gwxLastError.store(e->error_code);
  return 0;
}

// ---- Surface helpers (surface lock held) --------------------------------------------
void send_segments() {
  if (gwxNSegs > 0) {
    XDrawSegments(gwxDisplay, gwxBMAP, gwxGC.pen, gwxSegs, gwxNSegs);
    gwxNSegs = 0;
  }
}

// Dotted lines are 3 pixels on, 3 off, one pixel wide, whatever the
// pattern: the run table only tells solid from dotted.
void makenewpen() {
  send_segments();
  static const char dots[2] = {3, 3};
  if (ndash != 0) {
    XSetLineAttributes(gwxDisplay, gwxGC.pen, 0, LineOnOffDash, CapButt, JoinMiter);
    XSetDashes(gwxDisplay, gwxGC.pen, 0, dots, 2);
    XSetForeground(gwxDisplay, gwxGC.pen, rgb_pixel(gwxGC.fgcolor, nullptr));
  } else {
    // Wide lines end and join round, as the usual platform pens do.
    XSetLineAttributes(gwxDisplay, gwxGC.pen, static_cast<unsigned>(penwidth), LineSolid, CapRound,
                       JoinRound);
    int col = penpattern == 0 ? gwxGC.bgcolor : gwxGC.fgcolor;
    XSetForeground(gwxDisplay, gwxGC.pen, rgb_pixel(col, nullptr));
  }
}

GC make_gc(Drawable d, int rgb) {
  XGCValues v{};
  v.foreground = rgb_pixel(rgb, nullptr);
  v.fill_rule = EvenOddRule;
  v.graphics_exposures = False;
  v.line_width = 0;
  return XCreateGC(gwxDisplay, d, GCForeground | GCFillRule | GCGraphicsExposures | GCLineWidth, &v);
}

// The graphics context of a new window: white on black in reverse video.
void gwxgc(Window win, int font) {
  gwxGC.win = win;
  gwxGC.fgcolor = reversevideo ? 0xFFFFFF : 0x000000;
  gwxGC.bgcolor = reversevideo ? 0x000000 : 0xFFFFFF;
  gwxGC.fillcolor = gwxGC.fgcolor;
  gwxGC.pen = make_gc(gwxBMAP, gwxGC.fgcolor);
  gwxGC.fgbrush = make_gc(gwxBMAP, gwxGC.fgcolor);
  gwxGC.bgbrush = make_gc(gwxBMAP, gwxGC.bgcolor);
  gwxGC.font = font;
  gwxGC.function = 3;
}

void gwxfreegc() {
  if (gwxGC.pen) XFreeGC(gwxDisplay, gwxGC.pen);
  if (gwxGC.fgbrush) XFreeGC(gwxDisplay, gwxGC.fgbrush);
  if (gwxGC.bgbrush) XFreeGC(gwxDisplay, gwxGC.bgbrush);
  gwxGC = GwxGC{};
}

void copy_surface() {
  send_segments();
  XCopyArea(gwxDisplay, gwxBMAP, gwxWin, gwxCopyGC, 0, 0, static_cast<unsigned>(xrootsize),
            static_cast<unsigned>(yrootsize), 0, 0);
}

// ---- Event queue ---------------------------------------------------------------------------
void gwxAddEvent(int type, int x, int y, int state) {
  auto* e = new (std::nothrow) GwxEvent{gwxWin, type, x, y, state, nullptr};
  if (!e) return;  // dropped silently: no memory
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    if (gwxLEvent)
      gwxLEvent->next = e;
    else
      gwxEvents = e;
    gwxLEvent = e;
  }
  gwxQueueCond.notify_all();
}

// Unlinks the first record; the queue lock is held by the caller.
GwxEvent* take_first() {
  GwxEvent* e = gwxEvents;
  if (e) {
    gwxEvents = e->next;
    if (!gwxEvents) gwxLEvent = nullptr;
  }
  return e;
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
  x = e->x;
  y = e->y;
  state = e->state;
  delete e;
  return true;
}

void empty_queue() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
}

// ---- Window thread ---------------------------------------------------------------------------
void set_window_properties(Window win) {
  XStoreName(gwxDisplay, win, "PltLib");
  XClassHint cls;
  cls.res_name = const_cast<char*>("PltLib");
  cls.res_class = const_cast<char*>("PltLib");
  XSetClassHint(gwxDisplay, win, &cls);
  XSizeHints hints{};
  hints.flags = USPosition | USSize | PWinGravity;
  hints.x = wxstart;
  hints.y = wystart;
  hints.width = wxsize;
  hints.height = wysize;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(gwxDisplay, win, &hints);
  XSetWMProtocols(gwxDisplay, win, &gwxDeleteAtom, 1);
  XDefineCursor(gwxDisplay, win, gwxNormalC);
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

bool gwxReparented = false;  // window thread only: a window manager framed the window

// Size changes: a new drawing-area size is recorded and announced.
void on_configure(XConfigureEvent& c) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    // Real events of a window inside a manager's frame are relative to the
    // frame; synthetic ones, and those of an unframed window, to the screen.
    if (c.send_event || !gwxReparented) {
      gwxSize[3] = c.x;
      gwxSize[4] = c.y;
    }
    if (gwxSize[5] && (c.width != gwxSize[1] || c.height != gwxSize[2])) {
      gwxSize[1] = c.width;
      gwxSize[2] = c.height;
      changed = true;
    }
  }
  if (changed) gwxAddEvent(12, c.width, c.height, 1);
}

void on_expose() {
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    copy_surface();
  }
  int w, h;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    w = gwxSize[1];
    h = gwxSize[2];
  }
  gwxAddEvent(12, w, h, 1);
}

// Focus follows the pointer: the window comes forward and takes the
// keyboard when the pointer enters or moves over it.
void take_focus(bool& focused) {
  if (focused) return;
  XRaiseWindow(gwxDisplay, gwxWin);
  XSetInputFocus(gwxDisplay, gwxWin, RevertToPointerRoot, CurrentTime);
  focused = true;
}

void gwxWndProc(XEvent& ev, bool& focused) {
  if (ev.xany.window != gwxWin) return;
  switch (ev.type) {
    case DestroyNotify:
      if (!gwxQuit.load()) {
        gwxGone.store(true);
        gwxAddEvent(2, 0, 0, 283);
      }
      break;
    case ReparentNotify:
      gwxReparented = ev.xreparent.parent != RootWindow(gwxDisplay, gwxScreen);
      break;
    case ConfigureNotify: on_configure(ev.xconfigure); break;
    case Expose:
      if (ev.xexpose.count == 0) on_expose();
      break;
    case ClientMessage:
      if (ev.xclient.message_type == gwxProtocolsAtom &&
          static_cast<Atom>(ev.xclient.data.l[0]) == gwxDeleteAtom)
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
    case MotionNotify: take_focus(focused); break;
    case FocusIn: focused = true; break;
    case FocusOut: focused = false; break;
    default: break;
  }
}

// Waits, up to a limit, until the window is mapped, so that a ready window
// can be drawn into and read back at once.
void wait_mapped(bool& focused) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    while (XPending(gwxDisplay)) {
      XEvent ev;
      XNextEvent(gwxDisplay, &ev);
      if (ev.type == MapNotify && ev.xmap.window == gwxWin) return;
      gwxWndProc(ev, focused);
    }
    pollfd p{ConnectionNumber(gwxDisplay), POLLIN, 0};
    poll(&p, 1, PollMillis);
  }
}

bool create_window() {
  unsigned long bg = reversevideo ? BlackPixel(gwxDisplay, gwxScreen) : WhitePixel(gwxDisplay, gwxScreen);
  gwxLastError.store(0);
  Window win = XCreateSimpleWindow(gwxDisplay, RootWindow(gwxDisplay, gwxScreen), wxstart, wystart,
                                   static_cast<unsigned>(wxsize), static_cast<unsigned>(wysize), 0,
                                   bg, bg);
  XSync(gwxDisplay, False);
  if (!win || gwxLastError.load()) return false;
  gwxWin = win;
  gwxReparented = false;
  set_window_properties(win);
  XSelectInput(gwxDisplay, win,
               ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask |
                   StructureNotifyMask | EnterWindowMask | PointerMotionMask | FocusChangeMask);
  return true;
}

bool create_surface() {
  gwxLastError.store(0);
  gwxBMAP = XCreatePixmap(gwxDisplay, gwxWin, static_cast<unsigned>(xrootsize),
                          static_cast<unsigned>(yrootsize), static_cast<unsigned>(gwxVisualDepth));
  gwxCopyGC = XCreateGC(gwxDisplay, gwxWin, 0, nullptr);
  XSetGraphicsExposures(gwxDisplay, gwxCopyGC, False);
  XSync(gwxDisplay, False);
  return gwxBMAP && !gwxLastError.load();
}

// A new window's drawing state: thin solid pen, the context's colours,
// the whole surface in the background, an empty colour table.
void ready_drawing() {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  penwidth = 0;
  penpattern = -1;
  ndash = 0;
  gwxNSegs = 0;
  gwxgc(gwxWin, 1);
  XFillRectangle(gwxDisplay, gwxBMAP, gwxGC.bgbrush, 0, 0, static_cast<unsigned>(xrootsize),
                 static_cast<unsigned>(yrootsize));
  nRGBmap = 0;
}

void release_window() {
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    gwxNSegs = 0;
    gwxfreegc();
    if (gwxCopyGC) XFreeGC(gwxDisplay, gwxCopyGC);
    gwxCopyGC = nullptr;
    if (gwxBMAP) XFreePixmap(gwxDisplay, gwxBMAP);
    gwxBMAP = 0;
  }
  if (gwxWin && !gwxGone.load()) XDestroyWindow(gwxDisplay, gwxWin);
  XSync(gwxDisplay, False);
}

void signal_init(int value) {
  {
    std::lock_guard<std::mutex> hold(gwxInitLock);
    initthread.store(value);
  }
  gwxInitCond.notify_all();
}

void Thread1() {
  if (!create_window()) {
    signal_init(-1);
    return;
  }
  if (!create_surface()) {
    signal_init(-2);
    return;
  }
  XMapRaised(gwxDisplay, gwxWin);
  bool focused = false;
  wait_mapped(focused);
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = wxsize;
    gwxSize[2] = wysize;
    gwxSize[3] = wxstart + 2 * gwxXmatte;
    gwxSize[4] = wystart + 2 * gwxYmatte + gwxYbar;
    gwxSize[5] = 1;
  }
  ready_drawing();
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    copy_surface();
  }
  XFlush(gwxDisplay);
  signal_init(1);

  // Xlib may read our events while the caller waits for a reply, so the
  // loop looks at the queue Xlib already holds before it sleeps on the socket.
  while (!gwxQuit.load()) {
    while (!gwxQuit.load() && XPending(gwxDisplay)) {
      XEvent ev;
      XNextEvent(gwxDisplay, &ev);
      gwxWndProc(ev, focused);
    }
    pollfd p{ConnectionNumber(gwxDisplay), POLLIN, 0};
    poll(&p, 1, PollMillis);
  }
  release_window();
}

// Drawing-area origin of the window on the screen, less the frame a
// window manager put around it.
void outer_corner(int& x, int& y) {
  Window child;
  int rx = 0, ry = 0;
  XTranslateCoordinates(gwxDisplay, gwxWin, RootWindow(gwxDisplay, gwxScreen), 0, 0, &rx, &ry, &child);
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(gwxDisplay, gwxWin, gwxFrameAtom, 0, 4, False, XA_CARDINAL, &type, &format,
                         &n, &after, &data) == Success &&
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
  if (!XGetGeometry(gwxDisplay, gwxWin, &root, &gx, &gy, &gw, &gh, &border, &depth)) return false;
  w = static_cast<int>(gw) - 2 * gwxXmatte;
  h = static_cast<int>(gh) - 2 * gwxYmatte - gwxYbar;
  return true;
}

// The lowest handle no entry holds.  While entries are only appended this
// is the entry count plus one; after a free in the middle it fills the gap,
// so no two entries ever share a handle (the entry count alone would hand
// out one that a later entry still holds, and that entry's colour would be
// selected instead).
int unused_handle() {
  bool used[MaxRGBmap + 2] = {};
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index >= 1 && RGBmap[i].index <= MaxRGBmap + 1) used[RGBmap[i].index] = true;
  int h = 1;
  while (used[h]) ++h;
  return h;
}

// A busy server may find its queue of new connections full for a moment;
// such a refusal (EAGAIN) is tried again, any other failure is final.
Display* connect_display() {
  for (int attempt = 0;; ++attempt) {
    errno = 0;
    Display* d = XOpenDisplay(nullptr);
    if (d || errno != EAGAIN || attempt == 50) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

RGBEntry* find_entry(int handle) {
  for (int i = 0; i < nRGBmap; ++i)
    if (RGBmap[i].index == handle) return &RGBmap[i];
  return nullptr;
}

}  // namespace

// ---- Window, thread and events ------------------------------------------------------

void GWXOPEN(int& w, int& h, int& depth) {
  if (!gwxDisplay) {
    XInitThreads();
    gwxDisplay = connect_display();
    if (!gwxDisplay) {
      both_streams(std::string("Kestrel.gwxopen: cannot open display \"") + XDisplayName(nullptr) + "\"");
      std::exit(1);
    }
    XSetErrorHandler(gwx_error_handler);
    gwxScreen = DefaultScreen(gwxDisplay);
    gwxVisual = DefaultVisual(gwxDisplay, gwxScreen);
    gwxVisualDepth = DefaultDepth(gwxDisplay, gwxScreen);
    gwxColormap = DefaultColormap(gwxDisplay, gwxScreen);
    gwxTrueColor = gwxVisual->c_class == TrueColor;
    gwxDeleteAtom = XInternAtom(gwxDisplay, "WM_DELETE_WINDOW", False);
    gwxProtocolsAtom = XInternAtom(gwxDisplay, "WM_PROTOCOLS", False);
    gwxFrameAtom = XInternAtom(gwxDisplay, "_NET_FRAME_EXTENTS", False);
    gwxNormalC = XCreateFontCursor(gwxDisplay, XC_crosshair);
  }
  rootdepth = 8;
  xrootsize = DisplayWidth(gwxDisplay, gwxScreen);
  yrootsize = DisplayHeight(gwxDisplay, gwxScreen);
  w = xrootsize;
  h = yrootsize;
  depth = rootdepth;
  GWXREVFLAG(reversevideo);
  if (!gwxOpen) empty_queue();
}

// A program may end (return from main, a Fortran STOP, a fatal message)
// with the window still open: the window thread is then ended first, as
// GWXCLOSE does, instead of being destroyed while it runs.
void close_at_exit() { GWXCLOSE(); }

void GWXWINOPEN(const int& x, const int& y, const int& w, const int& h) {
  if (!gwxDisplay || gwxOpen) return;
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  wxstart = x;
  wystart = y;
  // X refuses empty or oversized windows.
  wxsize = std::clamp(w, 1, 32767);
  wysize = std::clamp(h, 1, 32767);
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[5] = 0;
  }
  gwxQuit.store(false);
  gwxGone.store(false);
  initthread.store(0);
  gwxThread = std::thread(Thread1);
  {
    std::unique_lock<std::mutex> hold(gwxInitLock);
    gwxInitCond.wait(hold, [] { return initthread.load() != 0; });
  }
  int result = initthread.load();
  if (result < 0) {
    gwxThread.join();
    both_streams(result == -1 ? "Error: NULL window handle." : "Error: NULL window DC.");
    std::exit(1);
  }
  gwxOpen = true;
}

void GWXSTATUS(int& x, int& y, int& w, int& h) {
  if (!gwxOpen || gwxGone.load()) return;
  int nw, nh;
  if (!drawing_area(nw, nh)) return;
  outer_corner(x, y);
  w = nw;
  h = nh;
}

void GWXRESIZE(const int& w, const int& h) {
  if (!gwxOpen || gwxGone.load()) return;
  int oldw = 0, oldh = 0;
  drawing_area(oldw, oldh);
  // A size X cannot carry is not asked for: the size stays as it is and
  // the caller sees the refusal in GWXSTATUS.
  if (w < 1 || h < 1 || w > 32767 || h > 32767) return;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[1] = w;
    gwxSize[2] = h;
  }
  XResizeWindow(gwxDisplay, gwxWin, static_cast<unsigned>(w + 2 * gwxXmatte),
                static_cast<unsigned>(h + 2 * gwxYmatte + gwxYbar));
  XSync(gwxDisplay, False);
  // A window manager may take a moment to carry the request out.
  int nw = oldw, nh = oldh;
  for (int i = 0; i < 50; ++i) {
    if (drawing_area(nw, nh) && nw == w && nh == h) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  gwxSize[1] = nw;
  gwxSize[2] = nh;
}

void GWXCLOSE() {
  if (!gwxOpen) return;
  gwxQuit.store(true);
  gwxThread.join();
  gwxOpen = false;
  gwxWin = 0;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    gwxSize[5] = 0;
  }
  gwxQueueCond.notify_all();
}

// The X server releases the window's resources with the window; the
// drawing contexts go when the window thread ends.
void GWXDESTROY() {}

void GWXRESET() {}

int GWXGONE() { return gwxOpen && gwxGone.load() ? 1 : 0; }

int GWXNUMEVENTS() {
  std::lock_guard<std::mutex> hold(gwxQueueLock);
  return gwxEvents ? 1 : 0;
}

void GWXEVENT(int& type, int& x, int& y, int& state) { gwxRemEvent(type, x, y, state); }

int GWXGETEVENT(const int& type, int& x, int& y, int& state) {
  GwxEvent* found = nullptr;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    GwxEvent* prev = nullptr;
    for (GwxEvent* e = gwxEvents; e; prev = e, e = e->next) {
      if (e->type != type) continue;
      (prev ? prev->next : gwxEvents) = e->next;
      if (gwxLEvent == e) gwxLEvent = prev;
      found = e;
      break;
    }
  }
  if (!found) return -1;
  x = found->x;
  y = found->y;
  state = found->state;
  delete found;
  return 0;
}

// Stale events are dropped, then the caller sleeps on the queue until a
// key or button press arrives.  A window that is gone reads as a close.
void GWXCURS(int& x, int& y, int& state) {
  // What was drawn so far reaches the server before the user is asked.
  if (gwxOpen) {
    {
      std::lock_guard<std::mutex> surface(gwxSurfaceLock);
      send_segments();
    }
    XFlush(gwxDisplay);
  }
  std::unique_lock<std::mutex> hold(gwxQueueLock);
  while (GwxEvent* e = take_first()) delete e;
  for (;;) {
    gwxQueueCond.wait(hold, [] { return gwxEvents || !gwxSize[5] || gwxGone.load(); });
    GwxEvent* e = take_first();
    if (!e) {
      x = 0;
      y = 0;
      state = 283;
      return;
    }
    bool wanted = e->type == 2 || e->type == 4;
    if (wanted) {
      x = e->x;
      y = e->y;
      state = e->state;
    }
    delete e;
    if (wanted) return;
  }
}

void GWXCURS2(int& x, int& y, int& state) {
  if (!gwxOpen) return;
  Window root, child;
  int rx, ry, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(gwxDisplay, gwxWin, &root, &child, &rx, &ry, &wx, &wy, &mask);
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
  if (!gwxDisplay) return 0;
  Window root, child = 0;
  int rx = 0, ry = 0, wx, wy;
  unsigned mask;
  XQueryPointer(gwxDisplay, RootWindow(gwxDisplay, gwxScreen), &root, &child, &rx, &ry, &wx, &wy, &mask);
  x = rx;
  y = ry;
  if (child) {
    Window r;
    int gx, gy;
    unsigned gw, gh, b, d;
    if (XGetGeometry(gwxDisplay, child, &r, &gx, &gy, &gw, &gh, &b, &d)) {
      x = rx - gx;
      y = ry - gy;
    }
  }
  return child;
}

void GWXSETPOINTER(GwxHandle win, const int& x, const int& y) {
  if (!gwxDisplay || !win) return;
  XRaiseWindow(gwxDisplay, win);
  XSetInputFocus(gwxDisplay, win, RevertToPointerRoot, CurrentTime);
  XWarpPointer(gwxDisplay, None, win, 0, 0, 0, 0, x, y);
  XFlush(gwxDisplay);
}

// ---- Drawing ---------------------------------------------------------------------------------

// Lines with the same pen are gathered and sent as one request.
void GWXLINE(const int& x1, const int& y1, const int& x2, const int& y2) {
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  if (gwxNSegs == SegmentBatch) send_segments();
  gwxSegs[gwxNSegs++] = XSegment{clamp_short(x1), clamp_short(y1), clamp_short(x2), clamp_short(y2)};
}

void GWXLINEZ(const int x[], const int y[], const int& n) {
  if (n > MaxSurfacePoints) {
    both_streams("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (!gwxOpen || n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  for (int i = 0; i < n; ++i) gwxPoints[i] = XPoint{clamp_short(x[i]), clamp_short(y[i])};
  XDrawLines(gwxDisplay, gwxBMAP, gwxGC.pen, gwxPoints, n, CoordModeOrigin);
}

// Filled even-odd in the drawing colour, then outlined with the pen.
void GWXPOLY(const int x[], const int y[], const int& n) {
  if (n >= MaxSurfacePoints) {
    both_streams("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (!gwxOpen || n < 1) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  int m = n;
  for (int i = 0; i < n; ++i) gwxPoints[i] = XPoint{clamp_short(x[i]), clamp_short(y[i])};
  if (x[n - 1] != x[0] || y[n - 1] != y[0]) gwxPoints[m++] = gwxPoints[0];
  XFillPolygon(gwxDisplay, gwxBMAP, gwxGC.fgbrush, gwxPoints, m, Complex, CoordModeOrigin);
  XDrawLines(gwxDisplay, gwxBMAP, gwxGC.pen, gwxPoints, m, CoordModeOrigin);
}

void GWXARC(const int& x, const int& y, const int& rx, const int& ry, const int&, const int&) {
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  gwxPoints[0] = XPoint{clamp_short(x + rx), clamp_short(y)};
  for (int i = 1; i <= 180; ++i) {
    double t = 2.0 * i * 0.017453292;
    double px = std::trunc(x + rx * std::cos(t)), py = std::trunc(y + ry * std::sin(t));
    gwxPoints[i] = XPoint{clamp_short(static_cast<int>(std::clamp(px, -1e6, 1e6))),
                          clamp_short(static_cast<int>(std::clamp(py, -1e6, 1e6)))};
  }
  XDrawLines(gwxDisplay, gwxBMAP, gwxGC.pen, gwxPoints, 181, CoordModeOrigin);
}

// Text in the server's default font, drawn transparent on its baseline.
void GWXSTRING(const int& x, const int& y, std::string_view text, const int& n) {
  if (!gwxOpen) return;
  int len = std::clamp(n, 0, static_cast<int>(text.size()));
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  XDrawString(gwxDisplay, gwxBMAP, gwxGC.fgbrush, x + gwxXmatte, y + gwxYmatte, text.data(), len);
}

void GWXCLEAR() {
  if (!gwxOpen) return;
  int w, h;
  {
    std::lock_guard<std::mutex> hold(gwxQueueLock);
    w = gwxSize[1];
    h = gwxSize[2];
  }
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  XFillRectangle(gwxDisplay, gwxBMAP, gwxGC.bgbrush, 0, 0, static_cast<unsigned>(std::max(w + 2 * gwxXmatte, 1)),
                 static_cast<unsigned>(std::max(h + 2 * gwxYmatte + gwxYbar, 1)));
}

// The copy is waited for, so a flushed picture is on the screen and a
// program that draws frames cannot run ahead of the server.
void GWXFLUSH() {
  if (!gwxOpen) return;
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    copy_surface();
  }
  XSync(gwxDisplay, False);
}

void GWXDISPLAYBUFFER() {}
void GWXDRAWTOBUFFER() {}
void GWXDRAWTOWINDOW() {}

void GWXPEN(const int& w) {
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  penwidth = std::clamp(w, 0, 1000);
  makenewpen();
}

void GWXDASH(const int& p) {
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  penpattern = p;
  if (p == 0 || p == -1) {
    ndash = 0;
  } else {
    MSKBITS(p, pendash, ndash);
  }
  makenewpen();
}

void MSKBITS(const int& p, int runs[16], int& n) {
  unsigned bits = static_cast<unsigned>(p) & 0xFFFFu;
  for (int i = 0; i < 16; ++i) runs[i] = 0;
  if (bits == 0) {
    runs[0] = 16;
    n = 1;
    return;
  }
  int start = 0;
  while (!((bits >> start) & 1u)) ++start;
  n = 0;
  int current = 1, length = 0;
  for (int i = 0; i < 16; ++i) {
    int bit = static_cast<int>((bits >> ((start + i) % 16)) & 1u);
    if (bit != current) {
      runs[n++] = length;
      current = bit;
      length = 0;
    }
    ++length;
  }
  runs[n++] = length;
}

// ---- Colours -------------------------------------------------------------------------------

void GWXALLOCRGBCOLOR(const int& r, const int& g, const int& b, int& handle) {
  int v = ((r & 255) << 16) + ((g & 255) << 8) + (b & 255);
  handle = -1;
  for (int i = 0; i < nRGBmap; ++i) {
    if (RGBmap[i].rgb == v) {
      handle = RGBmap[i].index;
      return;
    }
  }
  if (nRGBmap == MaxRGBmap) {
    both_streams("Kestrel.gwxallocrgbcolor: can't allocate color.");
    return;
  }
  RGBEntry& e = RGBmap[nRGBmap];
  e.index = unused_handle();
  e.rgb = v;
  e.pen = false;
  e.brushset = gwxDisplay != nullptr;
  e.brush = gwxDisplay ? rgb_pixel(v, &e.allocated) : 0;
  if (!gwxDisplay) e.allocated = false;
  ++nRGBmap;
  handle = e.index;
}

void GWXFREECOLOR(const int& handle) {
  std::string message = "Kestrel.gwxfreecolor: color index " + std::to_string(handle) + " out of range";
  if (handle < 1 || handle > MaxRGBmap) {
    both_streams(message);
    return;
  }
  for (int i = 0; i < nRGBmap; ++i) {
    if (RGBmap[i].index != handle) continue;
    if (RGBmap[i].brushset && RGBmap[i].allocated) {
      unsigned long pixel = RGBmap[i].brush;
      XFreeColors(gwxDisplay, gwxColormap, &pixel, 1, 0);
    }
    for (int j = i; j + 1 < nRGBmap; ++j) RGBmap[j] = RGBmap[j + 1];
    --nRGBmap;
    return;
  }
  both_streams(message);
}

void GWXSETCOLOR(const int& handle) {
  RGBEntry* e = find_entry(handle);
  if (!e) {
    both_streams("Kestrel.gwxsetcolor: color index " + std::to_string(handle) + " out of range");
    return;
  }
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  gwxGC.fgcolor = e->rgb;
  makenewpen();
  gwxGC.fillcolor = e->rgb;
  XSetForeground(gwxDisplay, gwxGC.fgbrush, e->brush);
}

void GWXSETBGCOLOR(const int& handle) {
  RGBEntry* e = find_entry(handle);
  if (!e) {
    both_streams("Kestrel.gwxsetbgcolor: color index " + std::to_string(handle) + " out of range");
    return;
  }
  if (!gwxOpen) return;
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  send_segments();
  gwxGC.bgcolor = e->rgb;
  XSetForeground(gwxDisplay, gwxGC.bgbrush, e->brush);
}

void GWXCOLORNAME2RGB(int& r, int& g, int& b, const int& n, const char name[]) {
  int len = std::max(n, 0);
  if (len > 31) {
    len = 31;
    both_streams("Kestrel.gwxcolorname2rgb: color name '" + std::string(name, strnlen(name, 31)) +
                 "' truncated");
  }
  char buffer[32] = {};
  for (int i = 0; i < len && name[i] != '\0'; ++i) buffer[i] = name[i];
  r = g = b = -1;
  int value = 0;
  if (gwxlookupcolor(buffer, value)) {
    r = (value >> 16) & 255;
    g = (value >> 8) & 255;
    b = value & 255;
  } else {
    both_streams(std::string("Kestrel.gwxcolorname2rgb: color name '") + buffer + "' not found");
  }
}

int gwxlookupcolor(const char* name, int& value) {
  char buffer[32] = {};
  for (int i = 0; i < 31 && name[i] != '\0'; ++i)
    buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  for (int i = 0; i < gwxNumColorNames; ++i) {
    if (std::strcmp(buffer, gwxColorNames[i].name) == 0) {
      value = gwxColorNames[i].rgb;
      return 1;
    }
  }
  return 0;
}

void GWXREVFLAG(int& flag) {
  flag = 1;
  const char* value = std::getenv("KESTREL_BACKGROUND");
  if (!value) return;
  std::string lower;
  for (const char* c = value; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  flag = lower == "white" ? 0 : 1;
}

// ---- Inspection -------------------------------------------------------------------------------

GwxHandle gwxWindowId() { return gwxOpen ? gwxWin : 0; }

bool gwxSettle(int) {
  gwxSync();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  return true;
}

std::vector<unsigned long> gwxReadPixels(bool window, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  if (!gwxOpen || w < 1 || h < 1) return out;
  XImage* img;
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    send_segments();
    img = XGetImage(gwxDisplay, window ? gwxWin : gwxBMAP, x, y, static_cast<unsigned>(w),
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
  if (!gwxDisplay) return;
  {
    std::lock_guard<std::mutex> hold(gwxSurfaceLock);
    if (gwxOpen) send_segments();
  }
  XSync(gwxDisplay, False);
}

int gwxColorCount() { return nRGBmap; }

void gwxPenState(int& width, int& pattern, int& dashes) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  width = penwidth;
  pattern = penpattern;
  dashes = ndash;
}

void gwxColors(int& pen, int& fill, int& background) {
  std::lock_guard<std::mutex> hold(gwxSurfaceLock);
  pen = ndash == 0 && penpattern == 0 ? gwxGC.bgcolor : gwxGC.fgcolor;
  fill = gwxGC.fillcolor;
  background = gwxGC.bgcolor;
}
