// PNG file device: each page a raster image on white paper, one file a
// page, drawn as the colour PostScript device draws its page, on the page
// model of devices/page.h (11 by 8.5 inches landscape, 8.5 by 11 portrait,
// in its points), so a point lands on the pixel under the spot Ghostscript
// paints for the same point of the PostScript file.  Paths are made and
// stroked as the page model's pending path is, and also at the end of an
// open polyline; widths, dashes and colours are the page model's.  The
// antialiased rasterizing is AGG's, the encoding libpng's.
//
// The resolution is KESTREL_PNG_DPI dots per inch (a whole number from 10
// to 600; 100 when unset or out of range).
//
// A build without libpng and AGG keeps the .png ending, which then answers
// that PNG output is not available.
#include <string>
#include <string_view>

#include "console/console.h"
#include "core/core.h"
#include "devices/device_table.h"
#include "devices/page.h"
#include "devices/raster_fills.h"

#ifdef PLT_WITH_PNG

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_gray.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_scanline_p.h>
#include <agg_scanline_u.h>
#include <png.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <cstdint>
#include <functional>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

constexpr int DefaultDpi = 100;
constexpr int MinDpi = 10;
constexpr int MaxDpi = 600;  // a portrait page of 5100 x 6600 pixels, 101 MB
// Thinning's columns and rows: this many a pixel each way (devices/thinning.h).
constexpr double ThinCellsPerPixel = 8.0;
// Lines thinner than a pixel are drawn a pixel wide, as a printer draws
// its thinnest line (pen 0) one dot wide.
constexpr double MinLinePixels = 1.0;

using Path = agg::path_storage;
using Dashed = agg::conv_dash<Path>;

// A shape rasterized once into runs of coverage around a pixel, blended
// wherever the shape is drawn again.
struct StampRun {
  int dx, dy, len;
  std::size_t at;  // its first coverage in `covers`
};
struct Coverage {
  std::vector<StampRun> runs;
  std::vector<agg::int8u> covers;
};

// A marker stamped at many points (a stamp of the road), rasterized once
// around the pixel of its centre: its fill's runs first, then its
// strokes'.  Kept while the shape and the pen width stay the same.
struct StampCache {
  bool valid = false;
  PlStamp shape;
  double width = 0.0;
  Coverage coverage;
};

// The same small run of strokes drawn at many places (the markers of a
// data line, drawn by the symbol road as pen motion, the same glyph again
// and again) is rasterized once for each eighth of a pixel it can start
// at, and blended at every place after the first.  A run is one of them
// when it is short and small (at most RunSegments segments within
// RunReach pixels of its first point), solid, and its shape (its points
// from the first, to a 64th of a pixel, and the pen's width) was drawn
// before on this file.  Each point then lands within an eighth of a pixel
// of where it is stroked: a 16th for the start taken to the middle of its
// eighth, a 64th for the shape's points, as thinning's cells bound it.
// KESTREL_SIMPLIFY=0, which draws every segment as it comes, strokes
// these runs too.
constexpr int RunSegments = 24;
constexpr double RunReach = 32.0;
constexpr double ShapeSteps = 64.0;  // a shape's points, in steps a pixel
constexpr int Phases = 8;            // a run's start, in eighths of a pixel each way
constexpr std::size_t MaxShapes = 512;

struct RunSegment {
  float x1, y1, x2, y2;  // as the line entry was given them
};
// The run of connected segments on its way: held while it may be a
// repeated shape, else stroked as it comes (`direct`).
struct HeldRun {
  bool open = false;
  bool direct = false;
  float xlast = 0.0f, ylast = 0.0f;
  int count = 0;
  RunSegment segments[RunSegments];
};

struct ShapeKey {
  double width = 0.0;
  int points = 0;
  int steps[2 * (RunSegments + 1)] = {};
  bool operator==(const ShapeKey& o) const {
    return width == o.width && points == o.points && std::equal(steps, steps + 2 * points, o.steps);
  }
};
struct ShapeHash {
  std::size_t operator()(const ShapeKey& k) const {
    std::uint64_t h = 1469598103934665603ull ^ std::hash<double>{}(k.width);
    for (int i = 0; i < 2 * k.points; ++i) h = (h ^ static_cast<std::uint32_t>(k.steps[i])) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ static_cast<std::uint64_t>(k.points));
  }
};
// A repeated run's coverage as a box of pixels around its start's pixel,
// rows of `stride` bytes (whole blocks of 16, the columns past `w` empty),
// so that a row is added to the ink a block at a time.
constexpr int InkBlock = 16;
struct CoverBox {
  int x = 0, y = 0, w = 0, h = 0, stride = 0;
  std::vector<agg::int8u> cover;
};
// A shape seen: its coverage at each start within a pixel, made when first wanted.
struct RepeatedShape {
  std::vector<CoverBox> at;  // Phases x Phases when made, by phase row, then column
  std::vector<bool> made;
};

struct PngFile {
  std::string name;  // the name asked for; page k > 0 goes to its numbered name
  int dpi = DefaultDpi;
  double scale = 0.0;          // pixels per point
  double page_top = 0.0;       // the page height in points: y runs down in the image
  int width = 0, height = 0;  // the page in pixels

  // The page, rows from the top.  A page drawn in greys only (black
  // included) is kept one byte a pixel, and written as a grey PNG; the
  // first colour turns it into RGB in place.  The room is the RGB page's,
  // of which a grey page touches the first third only.
  std::unique_ptr<unsigned char[]> pixels;
  std::size_t room = 0;
  bool grey = true;
  agg::rendering_buffer rows;
  agg::pixfmt_gray8 grey_format{rows};
  agg::renderer_base<agg::pixfmt_gray8> grey_renderer{grey_format};
  agg::pixfmt_rgb24 rgb_format{rows};
  agg::renderer_base<agg::pixfmt_rgb24> rgb_renderer{rgb_format};
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  agg::scanline_p8 scanline;
  // Fills drawn since the last stroke, painted together so that fills
  // which meet show no seam (devices/raster_fills.h).
  RasterFills fills;
  std::vector<agg::gray8> grey_span;
  StampCache stamp;
  bool repeats = true;  // repeated runs are blended (KESTREL_SIMPLIFY not "0", at each page)
  HeldRun held;
  std::unordered_map<ShapeKey, RepeatedShape, ShapeHash> shapes;
  // The repeated runs' coverage since the last change of pen, pattern or
  // colour, one byte a pixel, added up as AGG adds a path's overlapping
  // parts, and painted in the current colour at once (within the box
  // from ink_x0, ink_y0 to ink_x1, ink_y1; empty when x0 >= x1).
  std::unique_ptr<agg::int8u[]> ink;
  std::size_t ink_room = 0;
  int ink_x0 = INT_MAX, ink_y0 = INT_MAX, ink_x1 = INT_MIN, ink_y1 = INT_MIN;

  // The pending path, in pixels, and where it ends in points (compared as
  // the PostScript device compares them: exactly, in single precision).
  Path path;
  Dashed dashes{path};
  agg::conv_stroke<Path> solid_stroke{path};
  agg::conv_stroke<Dashed> dashed_stroke{dashes};
  PlPendingPath pending;

  // Attributes: as last given; a page starts with them (after PLEND) or
  // with the page prolog's (a new page begun).  Before the plot core has
  // sent a colour the page is drawn in black, as the prolog's "0 SG".
  PlPageAttributes attributes;
  bool dashed = false;
  agg::rgba8 color{0, 0, 0};

  PlPage page{11.0f, 8.5f, true};  // the page last begun
  PlOutFile out;     // the file of the open page
  bool out_open = false;
  bool page_open = false;
  int pages = 0;     // pages begun
  bool given_up = false;  // a page could not be written: told once, no more pages
};

// ---- Resolution -----------------------------------------------------------------

// KESTREL_PNG_DPI, or the default after a message when it is not a whole
// number in range.
int chosen_dpi() {
  const char* value = std::getenv("KESTREL_PNG_DPI");
  if (value == nullptr) return DefaultDpi;
  std::string_view text(value);
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  text = first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
  int dpi = 0;
  bool whole = !text.empty() && text.size() <= 4;
  for (char c : text) {
    if (c < '0' || c > '9') whole = false;
    if (whole) dpi = dpi * 10 + (c - '0');
  }
  if (whole && dpi >= MinDpi && dpi <= MaxDpi) return dpi;
  console_free("KESTREL_PNG_DPI: not a whole number of dots per inch from " + std::to_string(MinDpi) +
               " to " + std::to_string(MaxDpi) + "; " + std::to_string(DefaultDpi) +
               " used: " + value);
  return DefaultDpi;
}

// ---- Drawing ------------------------------------------------------------------------

double pixel_x(const PngFile& f, float points) { return static_cast<double>(points) * f.scale; }
double pixel_y(const PngFile& f, float points) {
  return (f.page_top - static_cast<double>(points)) * f.scale;
}

void attach_rows(PngFile& f) {
  const int bytes_per_pixel = f.grey ? 1 : 3;
  f.rows.attach(f.pixels.get(), static_cast<unsigned>(f.width), static_cast<unsigned>(f.height),
                f.width * bytes_per_pixel);
  if (f.grey) {
    f.grey_format.attach(f.rows);
    f.grey_renderer.attach(f.grey_format);
  } else {
    f.rgb_format.attach(f.rows);
    f.rgb_renderer.attach(f.rgb_format);
  }
}

// A grey page becomes RGB: each grey byte, from the last, spreads into
// three, which never reach a byte not yet read.
void make_rgb(PngFile& f) {
  const std::size_t n = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  unsigned char* p = f.pixels.get();
  for (std::size_t i = n; i-- > 0;) p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = p[i];
  f.grey = false;
  attach_rows(f);
}

void paint_grey_span(void* target, int x, int y, int len, const agg::rgba8* colors, const agg::int8u* covers) {
  PngFile& f = *static_cast<PngFile*>(target);
  f.grey_span.resize(static_cast<std::size_t>(len));
  for (int i = 0; i < len; ++i) f.grey_span[static_cast<std::size_t>(i)] = agg::gray8(colors[i].r);
  f.grey_renderer.blend_color_hspan(x, y, len, f.grey_span.data(), covers, agg::cover_full);
}

void paint_rgb_span(void* target, int x, int y, int len, const agg::rgba8* colors, const agg::int8u* covers) {
  static_cast<PngFile*>(target)->rgb_renderer.blend_color_hspan(x, y, len, colors, covers, agg::cover_full);
}

// The fills of the run, under whatever is drawn next.
void paint_fills(PngFile& f) {
  if (!raster_fills_pending(f.fills)) return;
  if (f.grey && !raster_fills_grey(f.fills)) make_rgb(f);
  raster_fills_paint(f.fills, f.grey ? paint_grey_span : paint_rgb_span, &f);
}

// What the rasterizer holds, painted in the current colour.
void render(PngFile& f) {
  paint_fills(f);
  if (f.grey && !(f.color.r == f.color.g && f.color.g == f.color.b)) make_rgb(f);
  if (f.grey)
    agg::render_scanlines_aa_solid(f.rasterizer, f.scanline, f.grey_renderer, agg::gray8(f.color.r));
  else
    agg::render_scanlines_aa_solid(f.rasterizer, f.scanline, f.rgb_renderer, f.color);
  f.rasterizer.reset();
}

void stroke_pending(PngFile& f) {
  if (f.pending.nseg == 0) return;
  if (f.dashed)
    f.rasterizer.add_path(f.dashed_stroke);
  else
    f.rasterizer.add_path(f.solid_stroke);
  render(f);
  f.path.remove_all();
  f.pending.nseg = 0;
}

// The attributes take effect on the open page; between pages they are
// only remembered, and the next page starts with them.
void apply_pen(PngFile& f) {
  // A width in points written as the PostScript device writes it; a huge
  // pen is held to the page, which it covers anyway.
  double w = std::fabs(static_cast<double>(pen_points(f.attributes.pen))) * f.scale;
  w = std::clamp(w, MinLinePixels, static_cast<double>(f.width + f.height));
  f.solid_stroke.width(w);
  f.dashed_stroke.width(w);
}

// The page model's dash runs; an odd count repeats as PostScript repeats
// it (on and off swapping each round).
void apply_pattern(PngFile& f) {
  int iruns[16];
  const int m = drawn_dash_runs(f.attributes.pat, iruns);
  f.dashed = m > 0;
  if (!f.dashed) return;
  f.dashes.remove_all_dashes();
  const int count = m % 2 == 0 ? m : 2 * m;
  for (int i = 0; i < count; i += 2)
    f.dashes.add_dash(iruns[i % m] * f.scale, iruns[(i + 1) % m] * f.scale);
  f.dashes.dash_start(0.0);
}

void apply_color(PngFile& f) {
  if (!resend_color(f.attributes)) {
    f.color = agg::rgba8(0, 0, 0);
    return;
  }
  int r = 0, g = 0, b = 0;
  page_rgb(f.attributes.color, r, g, b);
  f.color = agg::rgba8(static_cast<agg::int8u>(r), static_cast<agg::int8u>(g), static_cast<agg::int8u>(b));
}

// Round joins ("1 setlinejoin" of the page prolog) and PostScript's butt caps.
void set_up_strokes(PngFile& f) {
  f.solid_stroke.line_join(agg::round_join);
  f.solid_stroke.line_cap(agg::butt_cap);
  f.dashed_stroke.line_join(agg::round_join);
  f.dashed_stroke.line_cap(agg::butt_cap);
}

// ---- Pages and files ----------------------------------------------------------------

// The file of page `k` (from 0): the name itself while the run has one page.
std::string page_file_name(const PngFile& f, int k) {
  return k == 0 ? f.name : numbered_file_name(f.name, k);
}

void give_up(PngFile& f) {
  f.given_up = true;
  if (f.out_open) outfile_discard(f.out);
  f.out_open = false;
}

// The page size in pixels for the plot's page, and the raster made white.
bool make_raster(PngFile& f) {
  const PlPage page = drawable_page(f.page);
  const float xpage = page.xpage, ypage = page.ypage;
  f.scale = f.dpi / static_cast<double>(PointsPerInch);
  f.page_top = static_cast<double>(ypage) * PointsPerInch;
  f.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(xpage) * f.dpi)));
  f.height = std::max(1, static_cast<int>(std::lround(static_cast<double>(ypage) * f.dpi)));
  const std::size_t pixels = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  if (f.room < 3 * pixels) {
    f.pixels.reset();
    f.room = 0;
    // Left unwritten: the part of the room a grey page never touches costs no memory.
    f.pixels.reset(new (std::nothrow) unsigned char[3 * pixels]);
    if (!f.pixels) {
      call_failed(PLT_FILE_FAILED);
      console_free("*** Not enough memory for a page of " + std::to_string(f.width) + " x " +
                   std::to_string(f.height) + " pixels; no more pages written to " + f.name);
      return false;
    }
    f.room = 3 * pixels;
  }
  f.grey = true;
  std::memset(f.pixels.get(), 255, pixels);
  attach_rows(f);
  f.rasterizer.reset();
  f.rasterizer.clip_box(0.0, 0.0, f.width, f.height);
  raster_fills_size(f.fills, f.width, f.height);
  return true;
}

void start_page(PngFile& f) {
  if (f.given_up) return;
  const int k = f.pages++;
  if (k == 1) {
    // A second page: the first file takes its number, as every page's does.
    put_in_place(f.name, numbered_file_name(f.name, 0));
  }
  if (!f.out_open) {
    if (!outfile_open(f.out, page_file_name(f, k))) {
      give_up(f);
      return;
    }
    f.out_open = true;
  }
  if (!make_raster(f)) {
    give_up(f);
    return;
  }
  f.page_open = true;
  f.path.remove_all();
  path_restart(f.pending);
  f.held = HeldRun{};
  f.repeats = thinning_wanted();
  apply_pen(f);
  apply_pattern(f);
  apply_color(f);
}

// A page begun by PLOPEN or a replay starts as the PostScript page prolog
// starts it: pen 1's width, solid, black.  The plot core sends its own
// settings next.
void begin_fresh_page(PngFile& f, const PlPage& page) {
  f.attributes = PlPageAttributes{};
  f.page = page;
  start_page(f);
}

// ---- Encoding -----------------------------------------------------------------------

void png_write_data(png_structp png, png_bytep data, png_size_t n) {
  outfile_write(*static_cast<PlOutFile*>(png_get_io_ptr(png)), data, n);
}
void png_flush_data(png_structp) {}
[[noreturn]] void png_failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_warned(png_structp, png_const_charp) {}

// The raster as a grey or an RGB PNG, written through the page's file.
// False when libpng gave up (it can only run out of memory here).
bool encode(PngFile& f) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &f.out, png_write_data, png_flush_data);
  png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), 8,
               f.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(std::lround(f.dpi / 0.0254));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  // Line drawings on white compress best unfiltered (filters cost time
  // and gain nothing on them); an 8 KB window keeps deflate's memory to a
  // third of the usual 32 KB one's, for files a few per cent larger on
  // sparse pages and no larger on dense ones.
  png_set_compression_level(png, 6);
  png_set_compression_window_bits(png, 13);
  png_set_compression_mem_level(png, 7);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < f.height; ++y) png_write_row(png, f.rows.row_ptr(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void settle(PngFile& f);

void end_page(PngFile& f) {
  if (!f.page_open) return;
  settle(f);
  paint_fills(f);
  f.page_open = false;
  if (!encode(f)) outfile_failed(f.out);
  f.out_open = false;
  if (!outfile_close(f.out)) f.given_up = true;
}

// Drawing after the end of a page begins the next one, with the pen,
// pattern and colour last given.
bool drawable(PngFile& f) {
  if (!f.page_open) start_page(f);
  return f.page_open;
}

// ---- The device's entries -----------------------------------------------------------

PngFile& file_of(void* self) { return *static_cast<PngFile*>(self); }

// A segment into the pending path, which is stroked 500 segments at a time.
void path_line(PngFile& f, float x1, float y1, float x2, float y2) {
  const float px1 = page_points(x1), py1 = page_points(y1), px2 = page_points(x2), py2 = page_points(y2);
  if (path_full(f.pending.nseg)) stroke_pending(f);
  if (!path_continues(f.pending, px1, py1)) f.path.move_to(pixel_x(f, px1), pixel_y(f, py1));
  f.path.line_to(pixel_x(f, px2), pixel_y(f, py2));
  path_extend(f.pending, px2, py2);
}

// The stamp's own rasterizer, unclipped: the stamp is made around pixel
// (0, 0), where the page's rasterizer would cut it.
using StampRasterizer = agg::rasterizer_scanline_aa<agg::rasterizer_sl_no_clip>;

// What the rasterizer holds, swept into runs of the stamp (the rasterizer
// emptied).
void sweep_into(StampRasterizer& ras, Coverage& c) {
  agg::scanline_u8 sl;
  if (ras.rewind_scanlines()) {
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
      const int y = sl.y();
      auto span = sl.begin();
      for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
        c.runs.push_back({span->x, y, span->len, c.covers.size()});
        c.covers.insert(c.covers.end(), span->covers, span->covers + span->len);
      }
    }
  }
  ras.reset();
}

// A path's strokes in the given width, solid, with round joins and butt
// caps as every stroke is, swept into runs.
void sweep_strokes(Path& strokes, double width, Coverage& c) {
  agg::conv_stroke<Path> stroke(strokes);
  stroke.width(width);
  stroke.line_join(agg::round_join);
  stroke.line_cap(agg::butt_cap);
  StampRasterizer ras;
  ras.add_path(stroke);
  sweep_into(ras, c);
}

// Runs of coverage blended in the current colour around pixel (ix, iy).
void blend_coverage(PngFile& f, const Coverage& c, int ix, int iy) {
  if (f.grey && !(f.color.r == f.color.g && f.color.g == f.color.b)) make_rgb(f);
  if (f.grey) {
    const agg::gray8 grey(f.color.r);
    for (const StampRun& r : c.runs)
      f.grey_renderer.blend_solid_hspan(ix + r.dx, iy + r.dy, r.len, grey, c.covers.data() + r.at);
  } else {
    for (const StampRun& r : c.runs)
      f.rgb_renderer.blend_solid_hspan(ix + r.dx, iy + r.dy, r.len, f.color, c.covers.data() + r.at);
  }
}

// The stamp rasterized with its centre in the middle of pixel (0, 0), in
// the current pen's width, solid, with round joins and butt caps as every
// stroke is.
void make_stamp(PngFile& f, const PlStamp& s) {
  StampCache& stamp = f.stamp;
  Coverage& c = stamp.coverage;
  c.runs.clear();
  c.covers.clear();
  stamp.shape = s;
  stamp.width = f.solid_stroke.width();
  const double k = static_cast<double>(PointsPerInch) * f.scale;
  if (s.fill_x.size() >= 3) {
    Path fill;
    fill.move_to(0.5 + s.fill_x[0] * k, 0.5 - s.fill_y[0] * k);
    for (std::size_t i = 1; i < s.fill_x.size(); ++i) fill.line_to(0.5 + s.fill_x[i] * k, 0.5 - s.fill_y[i] * k);
    fill.close_polygon();
    StampRasterizer ras;
    ras.filling_rule(agg::fill_even_odd);
    ras.add_path(fill);
    sweep_into(ras, c);
  }
  Path strokes;
  for (std::size_t i = 0; i < s.x0.size(); ++i) {
    strokes.move_to(0.5 + s.x0[i] * k, 0.5 - s.y0[i] * k);
    strokes.line_to(0.5 + s.x1[i] * k, 0.5 - s.y1[i] * k);
  }
  sweep_strokes(strokes, stamp.width, c);
  stamp.valid = true;
}

// ---- Repeated runs ------------------------------------------------------------------

// A distance of at most RunReach pixels in ShapeSteps, to the nearest.
int nearest_step(double pixels) {
  const double v = pixels * ShapeSteps;
  return static_cast<int>(v < 0.0 ? v - 0.5 : v + 0.5);
}

// The held run's shape, and the pixel and eighth its first point lies in;
// false when it is not small enough to be one.
bool shape_of(const PngFile& f, const HeldRun& run, ShapeKey& key, int& ix, int& iy, int& phase) {
  const double x0 = pixel_x(f, page_points(run.segments[0].x1)), y0 = pixel_y(f, page_points(run.segments[0].y1));
  if (!(std::fabs(x0) < 1e6 && std::fabs(y0) < 1e6)) return false;
  key.width = f.solid_stroke.width();
  key.points = run.count + 1;
  for (int k = 0; k < run.count; ++k) {
    const double dx = pixel_x(f, page_points(run.segments[k].x2)) - x0;
    const double dy = pixel_y(f, page_points(run.segments[k].y2)) - y0;
    if (!(std::fabs(dx) <= RunReach && std::fabs(dy) <= RunReach)) return false;
    key.steps[2 * k + 2] = nearest_step(dx);
    key.steps[2 * k + 3] = nearest_step(dy);
  }
  const double fx = std::floor(x0), fy = std::floor(y0);
  ix = static_cast<int>(fx);
  iy = static_cast<int>(fy);
  const int px = std::min(Phases - 1, static_cast<int>((x0 - fx) * Phases));
  const int py = std::min(Phases - 1, static_cast<int>((y0 - fy) * Phases));
  phase = py * Phases + px;
  return true;
}

// The run's strokes rasterized with its first point in the middle of its
// eighth of pixel (0, 0), the rest at the run's own distances from it.
void make_repeat(const PngFile& f, const HeldRun& run, int phase, CoverBox& box) {
  const double x0 = pixel_x(f, page_points(run.segments[0].x1)), y0 = pixel_y(f, page_points(run.segments[0].y1));
  const double sx = (phase % Phases + 0.5) / Phases - x0, sy = (phase / Phases + 0.5) / Phases - y0;
  Path strokes;
  strokes.move_to(x0 + sx, y0 + sy);
  for (int k = 0; k < run.count; ++k)
    strokes.line_to(pixel_x(f, page_points(run.segments[k].x2)) + sx, pixel_y(f, page_points(run.segments[k].y2)) + sy);
  Coverage c;
  sweep_strokes(strokes, f.solid_stroke.width(), c);
  box = CoverBox{};
  if (c.runs.empty()) return;
  int x1 = INT_MIN, y1 = INT_MIN;
  box.x = box.y = INT_MAX;
  for (const StampRun& r : c.runs) {
    box.x = std::min(box.x, r.dx);
    box.y = std::min(box.y, r.dy);
    x1 = std::max(x1, r.dx + r.len);
    y1 = std::max(y1, r.dy + 1);
  }
  box.w = x1 - box.x;
  box.h = y1 - box.y;
  box.stride = (box.w + InkBlock - 1) / InkBlock * InkBlock;
  box.cover.assign(static_cast<std::size_t>(box.stride) * static_cast<std::size_t>(box.h), 0);
  // A path's spans never overlap: each is copied into its place.
  for (const StampRun& r : c.runs)
    std::memcpy(box.cover.data() + static_cast<std::size_t>(r.dy - box.y) * box.stride + (r.dx - box.x),
                c.covers.data() + r.at, static_cast<std::size_t>(r.len));
}

// Sixteen coverages added at once, each held to full coverage: GCC and
// Clang's vector type, a sum that wrapped past 255 set to 255.
typedef agg::int8u InkBytes __attribute__((vector_size(InkBlock)));
void add_block(agg::int8u* ink, const agg::int8u* cover) {
  InkBytes a, b;
  std::memcpy(&a, ink, sizeof a);
  std::memcpy(&b, cover, sizeof b);
  InkBytes sum = a + b;
  sum |= reinterpret_cast<InkBytes>(sum < a);
  std::memcpy(ink, &sum, sizeof sum);
}

// A box of coverage added to the ink around pixel (ix, iy), held to the
// page and to full coverage: a block at a time where its rows' blocks lie
// on the page, else pixel by pixel.
void add_ink(PngFile& f, const CoverBox& box, int ix, int iy) {
  if (box.h == 0) return;
  const int bx = ix + box.x, by = iy + box.y;
  const int from_x = std::max(0, bx), to_x = std::min(f.width, bx + box.w);
  const int from_y = std::max(0, by), to_y = std::min(f.height, by + box.h);
  if (from_x >= to_x || from_y >= to_y) return;
  const bool blocks = bx >= 0 && bx + box.stride <= f.width;
  for (int y = from_y; y < to_y; ++y) {
    agg::int8u* row = f.ink.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width);
    const agg::int8u* cover = box.cover.data() + static_cast<std::size_t>(y - by) * box.stride;
    if (blocks) {
      for (int k = 0; k < box.stride; k += InkBlock) add_block(row + bx + k, cover + k);
      continue;
    }
    for (int x = from_x; x < to_x; ++x) {
      const unsigned sum = row[x] + cover[x - bx];
      row[x] = static_cast<agg::int8u>(sum < 255u ? sum : 255u);
    }
  }
  f.ink_x0 = std::min(f.ink_x0, from_x);
  f.ink_x1 = std::max(f.ink_x1, to_x);
  f.ink_y0 = std::min(f.ink_y0, from_y);
  f.ink_y1 = std::max(f.ink_y1, to_y);
}

// The ink painted in the current colour over what is drawn, and emptied.
void paint_ink(PngFile& f) {
  if (f.ink_x0 >= f.ink_x1) return;
  paint_fills(f);
  if (f.grey && !(f.color.r == f.color.g && f.color.g == f.color.b)) make_rgb(f);
  const int len = f.ink_x1 - f.ink_x0;
  for (int y = f.ink_y0; y < f.ink_y1; ++y) {
    agg::int8u* cover = f.ink.get() + static_cast<std::size_t>(y) * static_cast<std::size_t>(f.width) + f.ink_x0;
    if (f.grey) f.grey_renderer.blend_solid_hspan(f.ink_x0, y, len, agg::gray8(f.color.r), cover);
    else f.rgb_renderer.blend_solid_hspan(f.ink_x0, y, len, f.color, cover);
    std::memset(cover, 0, static_cast<std::size_t>(len));
  }
  f.ink_x0 = f.ink_y0 = INT_MAX;
  f.ink_x1 = f.ink_y1 = INT_MIN;
}

// The ink for the page, clear; false when there is no memory for it (the
// runs are then stroked).
bool ink_ready(PngFile& f) {
  const std::size_t pixels = static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
  if (f.ink_room >= pixels) return true;
  f.ink.reset();
  f.ink_room = 0;
  f.ink.reset(new (std::nothrow) agg::int8u[pixels]());
  if (!f.ink) return false;
  f.ink_room = pixels;
  return true;
}

// The held run blended as a shape drawn before; false when it is to be
// stroked (not a small shape, or its first time).
bool blend_repeat(PngFile& f, const HeldRun& run) {
  ShapeKey key;
  int ix, iy, phase;
  if (!shape_of(f, run, key, ix, iy, phase) || !ink_ready(f)) return false;
  const auto seen = f.shapes.find(key);
  if (seen == f.shapes.end()) {
    if (f.shapes.size() < MaxShapes) f.shapes.emplace(key, RepeatedShape{});
    return false;
  }
  RepeatedShape& shape = seen->second;
  if (shape.at.empty()) {
    shape.at.resize(Phases * Phases);
    shape.made.assign(Phases * Phases, false);
  }
  if (!shape.made[static_cast<std::size_t>(phase)]) {
    make_repeat(f, run, phase, shape.at[static_cast<std::size_t>(phase)]);
    shape.made[static_cast<std::size_t>(phase)] = true;
  }
  add_ink(f, shape.at[static_cast<std::size_t>(phase)], ix, iy);
  return true;
}

// The held run ends: blended, or its segments into the path as they came.
void end_run(PngFile& f) {
  HeldRun& run = f.held;
  run.open = false;
  const int count = run.count;
  run.count = 0;
  if (count == 0) return;
  run.count = count;
  const bool blended = blend_repeat(f, run);
  run.count = 0;
  if (!blended)
    for (int k = 0; k < count; ++k) {
      const RunSegment& s = run.segments[k];
      path_line(f, s.x1, s.y1, s.x2, s.y2);
    }
}

// Before anything but a line reaches the page: the held run ended, the
// pending path stroked.
void settle(PngFile& f) {
  end_run(f);
  paint_ink(f);
  stroke_pending(f);
}

void png_line(void* self, float x1, float y1, float x2, float y2) {
  PngFile& f = file_of(self);
  if (!drawable(f)) return;
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2))) return;
  if (!f.repeats || f.dashed) {
    path_line(f, x1, y1, x2, y2);
    return;
  }
  HeldRun& run = f.held;
  if (!(run.open && x1 == run.xlast && y1 == run.ylast)) {
    end_run(f);
    run.open = true;
    run.direct = false;
  }
  run.xlast = x2;
  run.ylast = y2;
  if (!run.direct && run.count == RunSegments) {
    // Longer than a shape: the run goes on as it came.
    const int count = run.count;
    run.count = 0;
    for (int k = 0; k < count; ++k) {
      const RunSegment& s = run.segments[k];
      path_line(f, s.x1, s.y1, s.x2, s.y2);
    }
    run.direct = true;
  }
  if (run.direct) path_line(f, x1, y1, x2, y2);
  else run.segments[run.count++] = {x1, y1, x2, y2};
}

// An open polyline is stroked at its end; a polygon is filled (even-odd)
// in the current colour, its outline not stroked, as one of the run of
// fills that meet without a seam.
void png_polyline(void* self, const float x[], const float y[], int n, int ifill) {
  PngFile& f = file_of(self);
  if (n <= 1 || !drawable(f)) return;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;
  settle(f);
  for (int i = 1; i < n; ++i) path_line(f, x[i - 1], y[i - 1], x[i], y[i]);
  if (ifill == 0) {
    stroke_pending(f);
    return;
  }
  raster_fills_add(f.fills, f.path, f.color);
  if (raster_fills_full(f.fills)) paint_fills(f);
  f.path.remove_all();
  f.pending.nseg = 0;
}

bool same_stamp(const StampCache& c, const PlStamp& s, double width) {
  return c.valid && c.width == width && c.shape.x0 == s.x0 && c.shape.y0 == s.y0 && c.shape.x1 == s.x1 &&
         c.shape.y1 == s.y1 && c.shape.fill_x == s.fill_x && c.shape.fill_y == s.fill_y;
}

// A stamped marker: the runs made once, blended at the pixel of each
// centre (the centre taken to the middle of its pixel).
void png_stamp(void* self, const PlStamp& s, float x, float y) {
  PngFile& f = file_of(self);
  if (!drawable(f) || !std::isfinite(x) || !std::isfinite(y)) return;
  settle(f);
  paint_fills(f);
  if (!same_stamp(f.stamp, s, f.solid_stroke.width())) make_stamp(f, s);
  const double px = std::floor(pixel_x(f, page_points(x))), py = std::floor(pixel_y(f, page_points(y)));
  if (!(std::fabs(px) < 1e6 && std::fabs(py) < 1e6)) return;
  blend_coverage(f, f.stamp.coverage, static_cast<int>(px), static_cast<int>(py));
}

void png_pen(void* self, int ipen) {
  PngFile& f = file_of(self);
  settle(f);
  f.attributes.pen = ipen;
  if (f.page_open) apply_pen(f);
}

void png_pattern(void* self, int ipat) {
  PngFile& f = file_of(self);
  settle(f);
  f.attributes.pat = ipat;
  if (f.page_open) apply_pattern(f);
}

void png_color(void* self, int icol) {
  PngFile& f = file_of(self);
  settle(f);
  remember_color(f.attributes, icol);
  if (f.page_open) apply_color(f);
}

// A pixel coordinate in thinning's cells, held to a range no page reaches.
long sub_cell(double pixels) {
  const double c = std::floor(pixels * ThinCellsPerPixel);
  return c > -1.0e9 && c < 1.0e9 ? static_cast<long>(c) : 0;
}

// The cell of a point: the page's pixels, cut ThinCellsPerPixel ways.
// The page is begun first, as drawing would begin it, so that its scale
// is the one the point is drawn at.
bool png_cell(void* self, float x, float y, long& cx, long& cy) {
  PngFile& f = file_of(self);
  drawable(f);
  cx = sub_cell(pixel_x(f, page_points(x)));
  cy = sub_cell(pixel_y(f, page_points(y)));
  return true;
}

void png_begin(void* self, const PlPage& page) {
  PngFile& f = file_of(self);
  end_page(f);
  begin_fresh_page(f, page);
}

void png_end_page(void* self) { end_page(file_of(self)); }

void png_close(void* self) {
  PngFile& f = file_of(self);
  end_page(f);
  if (f.out_open) outfile_discard(f.out);
  delete &f;
}

void* png_open_file(std::string_view name) {
  auto* f = new PngFile;
  f->name.assign(name);
  f->dpi = chosen_dpi();
  set_up_strokes(*f);
  // The first page's file is made now, so that a name that cannot be
  // written is told at once and nothing is drawn for it.
  if (!outfile_open(f->out, f->name)) {
    delete f;
    return nullptr;
  }
  f->out_open = true;
  return f;
}

const PlDeviceOps PNG_OPS = {
    .name = "PNG file",
    .open = [](void* self, const PlOpenRequest&) { png_end_page(self); },
    .begin = png_begin,
    .end_page = png_end_page,
    .close = png_close,
    // Its pages are files of their own, each complete at the end of its
    // page: a later plot of the run goes on numbering them.
    .finish_plot = png_end_page,
    .line = png_line,
    .polyline = png_polyline,
    .pen = png_pen,
    .pattern = png_pattern,
    .color = png_color,
    .cell = png_cell,
    .stamp = png_stamp,
};

}  // namespace

extern const PlFileDeviceOps PNG_FILE_DEVICE = {
    .ending = ".png", .ops = &PNG_OPS, .open_file = png_open_file, .file_a_page = true};

#else  // a build without libpng or AGG

namespace {

void* png_unavailable(std::string_view name) {
  call_failed(PLT_REFUSED);
  console_free("PNG output is not available in this build; nothing written: " + std::string(name));
  return nullptr;
}

}  // namespace

extern const PlFileDeviceOps PNG_FILE_DEVICE = {
    .ending = ".png", .open_file = png_unavailable, .file_a_page = true};

#endif
