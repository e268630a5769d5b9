// The smooth window on X11 (window/x11_smooth.h): AGG draws into an image
// in the caller's memory, laid out as the screen's pixels are (32 bits, blue
// in the lowest byte), and the part that changed goes to the Pixmap when the
// drawing is to be seen.  Segments that join become one path, stroked when
// the pen changes, after 500 segments, at the end of a polyline and when the
// drawing is shown, as the PNG device strokes its paths.
#include "window/x11_smooth.h"

#include <X11/Xutil.h>

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>

#ifdef PLT_WITH_XSHM
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "devices/raster_fills.h"

namespace {

constexpr int MaxPathSegments = 500;
constexpr double DotPixels = 3.0;  // the dotted pen: 3 on, 3 off, as the exact window's
constexpr double Centre = 0.5;     // from a pixel's corner to its centre

using Path = agg::path_storage;
using Format = agg::pixfmt_bgrx32;

}  // namespace

struct SmoothSurface {
  XImage* image = nullptr;
  bool shared = false;  // the image lives in memory shared with the server
#ifdef PLT_WITH_XSHM
  XShmSegmentInfo segment{};
#endif
  int w = 0, h = 0;
  agg::rendering_buffer rows;
  Format format{rows};
  agg::renderer_base<Format> renderer{format};
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  agg::scanline_p8 scanline;
  RasterFills fills;

  // The pending path, where it ends, and the pen.
  Path path;
  agg::conv_stroke<Path> solid{path};
  agg::conv_dash<Path> dashes{path};
  agg::conv_stroke<agg::conv_dash<Path>> dotted_stroke{dashes};
  int nseg = 0;
  int xlast = INT_MIN, ylast = INT_MIN;
  double width = 1.0;
  bool dotted = false;
  agg::rgba8 pen_color{0, 0, 0};

  // What changed since the last showing: x0 > x1 when nothing did.
  int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
};

namespace {

agg::rgba8 rgba_of(int rgb) {
  return agg::rgba8(static_cast<agg::int8u>((rgb >> 16) & 0xFF), static_cast<agg::int8u>((rgb >> 8) & 0xFF),
                    static_cast<agg::int8u>(rgb & 0xFF));
}

void touch(SmoothSurface& s, int x, int y, int margin) {
  s.x0 = std::min(s.x0, x - margin);
  s.y0 = std::min(s.y0, y - margin);
  s.x1 = std::max(s.x1, x + margin);
  s.y1 = std::max(s.y1, y + margin);
}

int pen_margin(const SmoothSurface& s) { return static_cast<int>(s.width) / 2 + 2; }

void paint_span(void* target, int x, int y, int len, const agg::rgba8* colors, const agg::int8u* covers) {
  static_cast<SmoothSurface*>(target)->renderer.blend_color_hspan(x, y, len, colors, covers, agg::cover_full);
}

void paint_fills(SmoothSurface& s) {
  if (raster_fills_pending(s.fills)) raster_fills_paint(s.fills, paint_span, &s);
}

void stroke_pending(SmoothSurface& s) {
  if (s.nseg == 0) return;
  paint_fills(s);
  if (s.dotted)
    s.rasterizer.add_path(s.dotted_stroke);
  else
    s.rasterizer.add_path(s.solid);
  agg::render_scanlines_aa_solid(s.rasterizer, s.scanline, s.renderer, s.pen_color);
  s.rasterizer.reset();
  s.path.remove_all();
  s.nseg = 0;
}

// The image as the server lays out a 24-bit TrueColor pixel of 32 bits in
// this machine's byte order: blue, green, red, unused.
bool suits(Display* d, Visual* v, int depth) {
  if (v == nullptr || v->c_class != TrueColor || (depth != 24 && depth != 32)) return false;
  if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return false;
  const unsigned probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return (ImageByteOrder(d) == LSBFirst) == (first == 1);
}

#ifdef PLT_WITH_XSHM
// The image in a shared-memory segment, attached on the server; false
// (nothing left behind) when the server has no MIT-SHM, is not on this
// machine or refuses the attach.
bool make_shared(SmoothSurface& s, Display* d, Visual* v, int depth, std::atomic<int>& errors) {
  if (!XShmQueryExtension(d)) return false;
  s.image = XShmCreateImage(d, v, static_cast<unsigned>(depth), ZPixmap, nullptr, &s.segment,
                            static_cast<unsigned>(s.w), static_cast<unsigned>(s.h));
  if (s.image == nullptr) return false;
  const auto bytes = static_cast<std::size_t>(s.image->bytes_per_line) * static_cast<std::size_t>(s.h);
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid >= 0) {
    void* at = shmat(s.segment.shmid, nullptr, 0);
    if (at != reinterpret_cast<void*>(-1)) {
      s.segment.shmaddr = s.image->data = static_cast<char*>(at);
      s.segment.readOnly = False;
      errors.store(0);
      const bool attached = XShmAttach(d, &s.segment) != 0;
      XSync(d, False);
      // Removed now, so that the segment goes with the last process that
      // holds it, however the program ends.
      shmctl(s.segment.shmid, IPC_RMID, nullptr);
      if (attached && errors.load() == 0) return true;
      shmdt(at);
    } else {
      shmctl(s.segment.shmid, IPC_RMID, nullptr);
    }
  }
  s.image->data = nullptr;
  XDestroyImage(s.image);
  s.image = nullptr;
  return false;
}
#endif

bool make_plain(SmoothSurface& s, Display* d, Visual* v, int depth) {
  const std::size_t bytes = static_cast<std::size_t>(s.w) * static_cast<std::size_t>(s.h) * 4;
  char* data = static_cast<char*>(std::malloc(bytes));
  if (data == nullptr) return false;
  s.image = XCreateImage(d, v, static_cast<unsigned>(depth), ZPixmap, 0, data, static_cast<unsigned>(s.w),
                         static_cast<unsigned>(s.h), 32, s.w * 4);
  if (s.image == nullptr) std::free(data);
  return s.image != nullptr;
}

}  // namespace

bool smooth_requested() {
  const char* value = std::getenv("KESTREL_SMOOTH");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

SmoothSurface* smooth_create(Display* d, Visual* visual, int depth, int w, int h, int background,
                             std::atomic<int>& errors, std::string& why) {
  if (!suits(d, visual, depth)) {
    why = "the screen is not 24-bit TrueColor";
    return nullptr;
  }
  auto* s = new (std::nothrow) SmoothSurface;
  if (s == nullptr) {
    why = "not enough memory";
    return nullptr;
  }
  s->w = std::max(w, 1);
  s->h = std::max(h, 1);
#ifdef PLT_WITH_XSHM
  s->shared = make_shared(*s, d, visual, depth, errors);
#else
  (void)errors;
#endif
  if (!s->shared && !make_plain(*s, d, visual, depth)) {
    delete s;
    why = "not enough memory";
    return nullptr;
  }
  if (s->image->bits_per_pixel != 32 || s->image->bytes_per_line != s->w * 4) {
    smooth_release(s, d, true);
    why = "the screen's image layout is not 32 bits a pixel";
    return nullptr;
  }
  s->rows.attach(reinterpret_cast<unsigned char*>(s->image->data), static_cast<unsigned>(s->w),
                 static_cast<unsigned>(s->h), s->image->bytes_per_line);
  s->format.attach(s->rows);
  s->renderer.attach(s->format);
  s->renderer.clear(rgba_of(background));
  s->rasterizer.clip_box(0.0, 0.0, s->w, s->h);
  raster_fills_size(s->fills, s->w, s->h);
  // Joins round, as the exact window's wide pen has them; the ends are
  // set with the width (smooth_pen), the dotted pen's dots end square.
  s->solid.line_join(agg::round_join);
  s->dotted_stroke.line_cap(agg::butt_cap);
  s->dashes.add_dash(DotPixels, DotPixels);
  smooth_pen(s, 0, false, 0);
  return s;
}

void smooth_release(SmoothSurface* s, Display* d, bool connected) {
  if (s == nullptr) return;
  if (s->image != nullptr) {
#ifdef PLT_WITH_XSHM
    if (s->shared) {
      if (connected) {
        XShmDetach(d, &s->segment);
        XSync(d, False);
      }
      shmdt(s->segment.shmaddr);
      s->image->data = nullptr;
    }
#else
    (void)d;
    (void)connected;
#endif
    XDestroyImage(s->image);  // frees a plain image's pixels too
  }
  delete s;
}

void smooth_pen(SmoothSurface* s, int width, bool dotted, int rgb) {
  stroke_pending(*s);
  s->dotted = dotted;
  s->width = dotted ? 1.0 : std::max(1, width);
  s->solid.width(s->width);
  // A thin line covers both its end pixels whole, as the server draws it
  // (square ends reach half a pixel beyond the end points, and cost a third
  // less time than round ones on a page of short lines); a wide one ends
  // round, as the exact window's wide pen.
  s->solid.line_cap(s->width > 1.0 ? agg::round_cap : agg::square_cap);
  s->dotted_stroke.width(1.0);
  s->dashes.dash_start(0.0);
  s->pen_color = rgba_of(rgb);
}

void smooth_line(SmoothSurface* s, int x1, int y1, int x2, int y2) {
  if (s->nseg >= MaxPathSegments) stroke_pending(*s);
  if (s->nseg == 0 || x1 != s->xlast || y1 != s->ylast) s->path.move_to(x1 + Centre, y1 + Centre);
  // A line of no length still marks its pixel, as a server draws it.
  const double nudge = x1 == x2 && y1 == y2 ? 1e-3 : 0.0;
  s->path.line_to(x2 + Centre + nudge, y2 + Centre);
  s->xlast = x2;
  s->ylast = y2;
  ++s->nseg;
  const int margin = pen_margin(*s);
  touch(*s, x1, y1, margin);
  touch(*s, x2, y2, margin);
}

void smooth_polyline(SmoothSurface* s, const XPoint points[], int n) {
  stroke_pending(*s);
  if (n == 1) smooth_line(s, points[0].x, points[0].y, points[0].x, points[0].y);
  for (int i = 1; i < n; ++i) smooth_line(s, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  stroke_pending(*s);
}

void smooth_polygon(SmoothSurface* s, const XPoint points[], int n, int fill_rgb) {
  stroke_pending(*s);
  Path outline;
  for (int i = 0; i < n; ++i) {
    const double x = points[i].x + Centre, y = points[i].y + Centre;
    if (i == 0)
      outline.move_to(x, y);
    else
      outline.line_to(x, y);
    touch(*s, points[i].x, points[i].y, pen_margin(*s));
  }
  raster_fills_add(s->fills, outline, rgba_of(fill_rgb));
  if (raster_fills_full(s->fills)) paint_fills(*s);
  if (s->width > 1.0 && !s->dotted) smooth_polyline(s, points, n);
}

void smooth_fill_rect(SmoothSurface* s, int w, int h, int rgb) {
  stroke_pending(*s);
  paint_fills(*s);
  const int x1 = std::min(w, s->w) - 1, y1 = std::min(h, s->h) - 1;
  if (x1 < 0 || y1 < 0) return;
  s->renderer.copy_bar(0, 0, x1, y1, rgba_of(rgb));
  touch(*s, 0, 0, 0);
  touch(*s, x1, y1, 0);
}

void smooth_show(SmoothSurface* s, Display* d, Drawable to, GC gc) {
  stroke_pending(*s);
  paint_fills(*s);
  const int x0 = std::max(s->x0, 0), y0 = std::max(s->y0, 0);
  const int x1 = std::min(s->x1, s->w - 1), y1 = std::min(s->y1, s->h - 1);
  s->x0 = s->y0 = INT_MAX;
  s->x1 = s->y1 = INT_MIN;
  if (x0 > x1 || y0 > y1) return;
  const auto w = static_cast<unsigned>(x1 - x0 + 1), h = static_cast<unsigned>(y1 - y0 + 1);
#ifdef PLT_WITH_XSHM
  if (s->shared) {
    XShmPutImage(d, to, gc, s->image, x0, y0, x0, y0, w, h, False);
    // The server reads the image while it carries the request out: it is
    // not drawn into again before then.
    XSync(d, False);
    return;
  }
#endif
  XPutImage(d, to, gc, s->image, x0, y0, x0, y0, w, h);
}

void smooth_repaint(SmoothSurface* s, Display* d, Window to, GC gc) {
  stroke_pending(*s);
  paint_fills(*s);
  // A plain transfer: the shared segment is attached on the caller's
  // connection only.
  XPutImage(d, to, gc, s->image, 0, 0, 0, 0, static_cast<unsigned>(s->w), static_cast<unsigned>(s->h));
}
