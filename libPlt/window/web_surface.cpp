// The picture the browser layer keeps (window/web.h): every message sent to
// the tabs is drawn here too, with AGG, into an RGB raster of the drawing
// area, so that a tab that connects later, reloads or was dropped for
// reading too slowly starts from a PNG of it.  The memory kept is three
// bytes a pixel of the drawing area, however much was drawn.
//
// The picture draws on a thread of its own: the server thread hands it
// each message (web_surface_hand) and goes back to its tabs; the picture's
// thread draws what it was handed, in order, while the program draws on.
// A tab that needs the picture, and the tests' read-back, wait for it to
// catch up (web_surface_catch_up): what it holds undrawn is bounded
// (HeldBytes), so that wait is too.
//
// The picture's lock guards the raster and the pen; its queue lock the
// messages handed and whether its thread is drawing one.  Never both at
// once: the thread takes a message under the queue lock, lets it go, and
// draws it under the picture's lock.
#include <agg_clip_liang_barsky.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_primitives.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "window/web.h"

namespace {

using Path = agg::path_storage;
constexpr std::size_t StrokeRun = 2048;  // segments of a lines record stroked together
// Bytes of messages handed to the picture and not yet drawn, past which
// the hand-off waits for its thread.  Its thin lines are drawn faster than
// any program makes them, so only records slow to rasterize (wide pens,
// dots, polygons) in great number ever reach it.
constexpr std::size_t HeldBytes = 8u << 20;
constexpr std::size_t MessageOverhead = 64;  // a held message's own record, counted against it

using Base = agg::renderer_base<agg::pixfmt_rgb24>;
constexpr int ThinSub = agg::line_bresenham_interpolator::subpixel_scale;  // the thin lines' steps a pixel

}  // namespace

struct WebPicture {
  std::mutex lock;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // rows of RGB, top row first
  WebPenState pen;
  agg::rendering_buffer rows;
  agg::pixfmt_rgb24 format{rows};
  Base renderer{format};
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  agg::scanline_p8 scanline;
  agg::renderer_primitives<Base> thin{renderer};
  agg::rect_i thin_box;  // in the thin lines' sub-pixel steps

  // The picture's thread and what it was handed (queue lock).
  std::mutex queue_lock;
  std::condition_variable queue_cond;
  std::deque<WebMessage> handed;
  std::size_t handed_bytes = 0;
  bool drawing = false;  // its thread has taken a message and draws it
  bool stopping = false;
  std::thread thread;  // started with the first message handed
};

namespace {

using KeptPicture = WebPicture;

agg::rgba8 rgb_of(int rgb) {
  return agg::rgba8(static_cast<agg::int8u>((rgb >> 16) & 255), static_cast<agg::int8u>((rgb >> 8) & 255),
                    static_cast<agg::int8u>(rgb & 255));
}

void attach(KeptPicture& k) {
  k.rows.attach(k.pixels.data(), static_cast<unsigned>(k.width), static_cast<unsigned>(k.height), k.width * 3);
  k.format.attach(k.rows);
  k.renderer.attach(k.format);
  k.rasterizer.clip_box(-2.0, -2.0, k.width + 2.0, k.height + 2.0);
  // A line beyond the picture costs nothing but its clipping.
  k.thin_box = agg::rect_i(-2 * ThinSub, -2 * ThinSub, (k.width + 2) * ThinSub, (k.height + 2) * ThinSub);
}

void fill_rect(KeptPicture& k, int w, int h, int rgb) {
  w = std::min(w, k.width);
  h = std::min(h, k.height);
  if (w > 0 && h > 0) k.renderer.copy_bar(0, 0, w - 1, h - 1, rgb_of(rgb));
}

// A new size keeps what lies inside both, as a window's surface does.
void resize(KeptPicture& k, int w, int h) {
  if (w == k.width && h == k.height) return;
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  for (std::size_t i = 0; i < grown.size(); i += 3) {
    grown[i] = static_cast<std::uint8_t>((k.pen.background >> 16) & 255);
    grown[i + 1] = static_cast<std::uint8_t>((k.pen.background >> 8) & 255);
    grown[i + 2] = static_cast<std::uint8_t>(k.pen.background & 255);
  }
  int cw = std::min(w, k.width), ch = std::min(h, k.height);
  for (int y = 0; y < ch; ++y)
    std::copy_n(&k.pixels[static_cast<std::size_t>(y) * k.width * 3], static_cast<std::size_t>(cw) * 3,
                &grown[static_cast<std::size_t>(y) * w * 3]);
  k.pixels.swap(grown);
  k.width = w;
  k.height = h;
  attach(k);
}

// The canvas's own rules: a width-0 pen is one pixel, positions are pixel
// centres, dotted lines 3 on and 3 off.
void stroke(KeptPicture& k, Path& path) {
  int color = web_pen_style(k.pen) == 1 ? k.pen.background : k.pen.color;
  double width = std::max(1, k.pen.width);
  if (web_pen_style(k.pen) == 2) {
    agg::conv_dash<Path> dashes(path);
    dashes.add_dash(3.0, 3.0);
    agg::conv_stroke<agg::conv_dash<Path>> s(dashes);
    s.width(1.0);
    k.rasterizer.add_path(s);
  } else {
    agg::conv_stroke<Path> s(path);
    s.width(width);
    s.line_cap(agg::round_cap);
    s.line_join(agg::round_join);
    k.rasterizer.add_path(s);
  }
  agg::render_scanlines_aa_solid(k.rasterizer, k.scanline, k.renderer, rgb_of(color));
  k.rasterizer.reset();
}

int u16_at(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
int s16_at(const std::uint8_t* p) {
  int v = u16_at(p);
  return v >= 32768 ? v - 65536 : v;
}
// A pixel's centre, as the canvas takes it.
double i16_at(const std::uint8_t* p) { return s16_at(p) + 0.5; }

// A lines record holds up to 65535 segments.  Stroked at once, its cells
// would be held and sorted all together: memory and time that grow with
// the record, not with the picture.  A run of StrokeRun segments at a time
// bounds both; runs differ from one stroke only where two runs' segments
// cross, by a shade in the antialiased edge.
void stroke_lines(KeptPicture& k, const std::uint8_t* q, std::size_t n) {
  Path path;
  for (std::size_t i = 0; i < n; ++i, q += 8) {
    path.move_to(i16_at(q), i16_at(q + 2));
    path.line_to(i16_at(q + 4), i16_at(q + 6));
    if ((i + 1) % StrokeRun == 0 || i + 1 == n) {
      stroke(k, path);
      path.remove_all();
    }
  }
}

// The thinnest solid line, what plots draw in volume, is drawn at its
// pixels, as the exact window draws it: AGG's Bresenham stepper, every
// pixel from the first point's to the last's, at a cost of a few pixels
// a segment.  Antialiased, with AGG's outline renderer, it cost three
// times as much, and with the stroker nearly thirty: on the program's core, that
// was the program's own time again.  Either way the picture's ink is the
// canvas's within a pixel, the canvas's one-pixel line being centred on
// the same pixels.
void thin_segment_to(KeptPicture& k, int x1, int y1, int x2, int y2) {
  constexpr int Half = ThinSub / 2;  // a pixel's centre is half a pixel in
  x1 = x1 * ThinSub + Half;
  y1 = y1 * ThinSub + Half;
  x2 = x2 * ThinSub + Half;
  y2 = y2 * ThinSub + Half;
  if (agg::clip_line_segment(&x1, &y1, &x2, &y2, k.thin_box) >= 4) return;
  k.thin.line(x1, y1, x2, y2, true);
}

bool thin_pen(const KeptPicture& k) { return k.pen.width <= 1 && web_pen_style(k.pen) != 2; }

void thin_lines(KeptPicture& k, const std::uint8_t* q, std::size_t n) {
  k.thin.line_color(rgb_of(web_pen_style(k.pen) == 1 ? k.pen.background : k.pen.color));
  for (std::size_t i = 0; i < n; ++i, q += 8) thin_segment_to(k, s16_at(q), s16_at(q + 2), s16_at(q + 4), s16_at(q + 6));
}

// One record of a message from the layer itself; false at a record that
// does not fit in what is left.
bool draw_record(KeptPicture& k, const std::uint8_t*& p, const std::uint8_t* end) {
  auto left = static_cast<std::size_t>(end - p);
  switch (*p) {
    case WebLines:
    case WebPolyline:
    case WebPolygon: {
      if (left < 3) return false;
      std::size_t n = u16_at(p + 1), each = *p == WebLines ? 8 : 4;
      if (left < 3 + n * each) return false;
      const std::uint8_t* q = p + 3;
      Path path;
      if (*p == WebLines) {
        (thin_pen(k) ? thin_lines : stroke_lines)(k, q, n);
        p += 3 + n * each;
        return true;
      }
      for (std::size_t i = 0; i < n; ++i, q += each) {
        if (i == 0) {
          path.move_to(i16_at(q), i16_at(q + 2));
        } else {
          path.line_to(i16_at(q), i16_at(q + 2));
        }
      }
      if (*p == WebPolygon && n > 0) {
        k.rasterizer.filling_rule(agg::fill_even_odd);
        k.rasterizer.add_path(path);
        agg::render_scanlines_aa_solid(k.rasterizer, k.scanline, k.renderer, rgb_of(k.pen.color));
        k.rasterizer.reset();
        k.rasterizer.filling_rule(agg::fill_non_zero);
        path.close_polygon();
      }
      if (n > 0) stroke(k, path);
      p += 3 + n * each;
      return true;
    }
    case WebPen:
      if (left < 3) return false;
      k.pen.width = p[1];
      k.pen.ndash = p[2] == 2 ? 1 : 0;
      k.pen.pattern = p[2] == 1 ? 0 : -1;
      p += 3;
      return true;
    case WebColor:
    case WebBackground: {
      if (left < 4) return false;
      int rgb = (p[1] << 16) | (p[2] << 8) | p[3];
      (*p == WebColor ? k.pen.color : k.pen.background) = rgb;
      p += 4;
      return true;
    }
    case WebErase:
    case WebSize:
      if (left < 5) return false;
      if (*p == WebErase)
        fill_rect(k, u16_at(p + 1), u16_at(p + 3), k.pen.background);
      else
        resize(k, std::max(1, u16_at(p + 1)), std::max(1, u16_at(p + 3)));
      p += 5;
      return true;
    case WebShow:
    case WebClosed:
      p += 1;
      return true;
    default:
      return false;
  }
}

void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void png_no_flush(png_structp) {}
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

}  // namespace

WebPicture* web_surface_make() { return new WebPicture; }

namespace {

// The picture's thread: each message handed, in order, drawn under the
// picture's lock; a waiter is told at each one drawn.
void draw_handed(WebPicture* k) {
  std::unique_lock<std::mutex> queue(k->queue_lock);
  for (;;) {
    k->queue_cond.wait(queue, [k] { return k->stopping || !k->handed.empty(); });
    if (k->handed.empty()) return;  // stopping, and nothing left
    WebMessage m = std::move(k->handed.front());
    k->handed.pop_front();
    k->handed_bytes -= m->size() + MessageOverhead;
    k->drawing = true;
    queue.unlock();
    {
      std::lock_guard<std::mutex> hold(k->lock);
      const std::uint8_t *p = m->data(), *end = m->data() + m->size();
      while (p < end && draw_record(*k, p, end)) {
      }
    }
    queue.lock();
    k->drawing = false;
    k->queue_cond.notify_all();
  }
}

// Waits, the queue lock held, until nothing handed is left undrawn.
void wait_drawn(WebPicture* k, std::unique_lock<std::mutex>& queue) {
  k->queue_cond.wait(queue, [k] { return k->handed.empty() && !k->drawing; });
}

}  // namespace

void web_surface_free(WebPicture* k) {
  {
    std::lock_guard<std::mutex> queue(k->queue_lock);
    k->stopping = true;
    k->handed.clear();  // the window is gone: what was not drawn never will be looked at
    k->handed_bytes = 0;
  }
  k->queue_cond.notify_all();
  if (k->thread.joinable()) k->thread.join();
  delete k;
}

void web_surface_hand(WebPicture* k, const WebMessage& m) {
  std::unique_lock<std::mutex> queue(k->queue_lock);
  if (!k->thread.joinable()) {
    try {
      k->thread = std::thread(draw_handed, k);
    } catch (const std::system_error&) {
      // No thread to be had (the process's threads used up): the message
      // is drawn here, and a later one tries again.
      queue.unlock();
      web_surface_draw(k, m->data(), m->size());
      return;
    }
  }
  k->queue_cond.wait(queue, [k] { return k->handed_bytes <= HeldBytes; });
  k->handed.push_back(m);
  k->handed_bytes += m->size() + MessageOverhead;
  k->queue_cond.notify_all();
}

void web_surface_catch_up(WebPicture* k) {
  std::unique_lock<std::mutex> queue(k->queue_lock);
  wait_drawn(k, queue);
}

// What was handed before the reset belongs to the picture before it: the
// message being drawn is let finish, the rest is dropped.
void web_surface_reset(WebPicture* picture, int w, int h, int background) {
  {
    std::unique_lock<std::mutex> queue(picture->queue_lock);
    picture->handed.clear();
    picture->handed_bytes = 0;
    wait_drawn(picture, queue);
  }
  std::lock_guard<std::mutex> hold(picture->lock);
  KeptPicture& k = *picture;
  k.pen = WebPenState{};
  k.pen.background = background;
  k.pen.color = background == 0 ? 0xFFFFFF : 0x000000;
  k.width = k.height = 0;
  k.pixels.clear();
  resize(k, std::max(1, w), std::max(1, h));
  fill_rect(k, k.width, k.height, background);
}

void web_surface_draw(WebPicture* picture, const std::uint8_t* data, std::size_t n) {
  std::lock_guard<std::mutex> hold(picture->lock);
  const std::uint8_t *p = data, *end = data + n;
  while (p < end && draw_record(*picture, p, end)) {
  }
}

void web_surface_state(WebPicture* picture, WebPenState& pen, int& w, int& h) {
  std::lock_guard<std::mutex> hold(picture->lock);
  pen = picture->pen;
  w = picture->width;
  h = picture->height;
}

// Fast and unfiltered: the PNG is made while a tab waits for it.
std::vector<std::uint8_t> web_surface_png(WebPicture* picture) {
  std::vector<std::uint8_t> out;
  std::lock_guard<std::mutex> hold(picture->lock);
  const KeptPicture& k = *picture;
  if (k.width < 1 || k.height < 1) return out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, png_append, png_no_flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(k.width), static_cast<png_uint_32>(k.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < k.height; ++y)
    png_write_row(png, const_cast<png_bytep>(&k.pixels[static_cast<std::size_t>(y) * k.width * 3]));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<unsigned long> web_surface_pixels(WebPicture* picture, int x, int y, int w, int h) {
  std::vector<unsigned long> out;
  std::lock_guard<std::mutex> hold(picture->lock);
  const KeptPicture& k = *picture;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) {
      if (i < 0 || j < 0 || i >= k.width || j >= k.height) {
        out.push_back(static_cast<unsigned long>(k.pen.background));
        continue;
      }
      const std::uint8_t* p = &k.pixels[(static_cast<std::size_t>(j) * k.width + i) * 3];
      out.push_back((static_cast<unsigned long>(p[0]) << 16) | (p[1] << 8) | p[2]);
    }
  return out;
}
