// SVG file device: each plot page as an SVG file, drawn as colour
// PostScript draws it.  One page keeps the name asked for; when a second
// page begins the first becomes the name numbered 000 and the pages go on
// as 001, 002, ..., as numbered PostScript files are named.
//
// The page is the PostScript page as it is seen: letter paper in points
// (11 by 8.5 inches for a landscape plot, 8.5 by 11 for a portrait one),
// 72 points per inch and 10 points offset.  Coordinates are PostScript's
// integers in tenths of a point, under a group that scales them by 0.1 and
// turns y upward; a segment that goes on from the last one is written
// relative to it ("l" with two short numbers).  Paths are ended when an
// attribute changes, after 500 segments and at the end of a page, as in
// PostScript; each run of paths with one pen, pattern and colour shares a
// group that carries them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "devices/postscript.h"
#include "colour/colour.h"
#include "console/console.h"
#include "devices/device_table.h"

namespace {

constexpr float PointsPerInch = 72.0f;
constexpr float Offset = 10.0f;  // points, as the PostScript device's psxoff, psyoff
constexpr int MaxPathSegments = 500;
constexpr float NoPoint = -99999.0f;
constexpr std::size_t BufferBytes = 64 * 1024;
constexpr std::size_t LongestRecord = 96;  // a group's opening tag, or a segment with room

struct SvgFile {
  std::string name;  // as asked for
  PlOutFile out;     // the page being written
  int pages = 0;     // pages begun
  bool first_in_place = false;  // the first page's file stands under `name`
  // A page could not be made or written (a full disk): told once, and the
  // later pages are not written, as the PNG device gives up.
  bool given_up = false;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  bool page_open = false;
  // The pending path, as PostScript keeps it: segments since the last
  // stroke and the end of the last one, in points and in tenths.
  int nseg = 0;
  bool path_open = false;
  float xlast = NoPoint, ylast = NoPoint;
  int ixlast = 0, iylast = 0;
  // The group of paths: its attributes are those below unless `restyle`.
  bool group_open = false;
  bool restyle = true;
  std::string stroke = "#000000";
  std::string width = "2.5";
  std::string dashes;  // empty: solid
  // Pen, pattern and colour last given, for a page begun by drawing after
  // the end of a page.
  int pen = 1;
  int pat = -1;
  int color = 1;
  bool color_set = false;
};

// ---- The page's file ------------------------------------------------------------------

void flush(SvgFile& f) {
  outfile_write(f.out, f.buffer.get(), f.used);
  f.used = 0;
}

inline char* room(SvgFile& f) {
  if (f.used + LongestRecord > BufferBytes) flush(f);
  return f.buffer.get() + f.used;
}

inline void put_end(SvgFile& f, char* end) { f.used = static_cast<std::size_t>(end - f.buffer.get()); }

void put(SvgFile& f, std::string_view text) {
  if (f.used + text.size() > BufferBytes) flush(f);
  if (text.size() > BufferBytes) {
    outfile_write(f.out, text.data(), text.size());
    return;
  }
  std::memcpy(f.buffer.get() + f.used, text.data(), text.size());
  f.used += text.size();
}

// ---- Records ----------------------------------------------------------------------------

// A point in tenths of a point, truncated toward zero as PostScript writes
// it (the product is exact in double).  The road hands over clipped page
// coordinates; anything else is held to a range a reader takes.
[[gnu::always_inline]] inline int tenths_of(float points) {
  const double tenths = static_cast<double>(points) * 10.0;
  return tenths > -1.0e6 && tenths < 1.0e6 ? static_cast<int>(tenths) : 0;
}

void end_path(SvgFile& f) {
  if (f.path_open) put(f, "\"/>\n");
  f.path_open = false;
  f.nseg = 0;
}

// The group for the paths that follow, opened when an attribute has changed.
void open_group(SvgFile& f) {
  if (!f.restyle) return;
  if (f.group_open) put(f, "</g>\n");
  std::string tag = "<g stroke=\"" + f.stroke + "\" stroke-width=\"" + f.width + "\"";
  if (!f.dashes.empty()) tag += " stroke-dasharray=\"" + f.dashes + "\"";
  tag += ">\n";
  put(f, tag);
  f.group_open = true;
  f.restyle = false;
}

// Pen k is k * 0.25 points, 2.5 k tenths; a negative pen is taken by its
// size, as PostScript's setlinewidth takes it.  Pen 0, PostScript's
// thinnest line the device can draw, is a tenth of a point: a width of 0
// would not be drawn at all.
std::string pen_width(int ipen) {
  const std::int64_t halves = (ipen < 0 ? -static_cast<std::int64_t>(ipen) : ipen) * 5;
  if (halves == 0) return "1";
  std::string w = std::to_string(halves / 2);
  if (halves % 2 != 0) w += ".5";
  return w;
}

// BITPAT's runs, at most 8 as PostScript writes them, in tenths of a point.
std::string dash_list(int ipat) {
  std::string list;
  if (ipat == 0 || ipat == -1) return list;
  int nruns = 0;
  int iruns[16];
  BITPAT(ipat, nruns, iruns);
  for (int i = 0; i < std::min(nruns, 8); ++i) {
    if (i > 0) list += ' ';
    list += std::to_string(iruns[i] * 10);
  }
  return list;
}

// PostScript's setrgbcolor holds a part outside 0 to 255 to the range, and
// so is it here.
std::string color_of(int icolor) {
  int rgb[3] = {0, 0, 0};
  device_rgb(icolor, rgb[0], rgb[1], rgb[2]);
  static constexpr char Hex[] = "0123456789abcdef";
  std::string c = "#";
  for (int part : rgb) {
    part = std::clamp(part, 0, 255);
    c += Hex[part / 16];
    c += Hex[part % 16];
  }
  return c;
}

// ---- Pages ------------------------------------------------------------------------------

void write_header(SvgFile& f) {
  const bool landscape = PL_PLOTI.landscape == 1;
  // A landscape plot is drawn as PostScript turns it, translated by the
  // page height in points, truncated.
  int height = 792;
  if (landscape) {
    const double h = static_cast<double>(PL_PLOTR.ypage) * PointsPerInch;
    height = h > -1.0e6 && h < 1.0e6 ? static_cast<int>(h) : 0;
  }
  put(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put(f, landscape ? "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"11in\" height=\"8.5in\" "
                     "viewBox=\"0 0 792 612\">\n"
                   : "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"8.5in\" height=\"11in\" "
                     "viewBox=\"0 0 612 792\">\n");
  put(f, "<g transform=\"matrix(.1 0 0 -.1 0 " + std::to_string(height) +
             ")\" fill=\"none\" fill-rule=\"evenodd\" stroke-linejoin=\"round\">\n");
}

void begin_page(SvgFile& f) {
  if (f.pages > 0) {
    // A second page: the first one's file takes its number.
    if (f.pages == 1 && f.first_in_place) put_in_place(f.name, numbered_file_name(f.name, 0));
    if (!f.given_up && !outfile_open(f.out, numbered_file_name(f.name, f.pages))) f.given_up = true;
  }
  ++f.pages;
  f.page_open = true;
  f.used = 0;
  f.nseg = 0;
  f.path_open = false;
  f.xlast = f.ylast = NoPoint;
  f.group_open = false;
  // The PostScript page's defaults: pen 1, solid, black.
  f.restyle = true;
  f.stroke = "#000000";
  f.width = "2.5";
  f.dashes.clear();
  write_header(f);
}

void end_page(SvgFile& f) {
  if (!f.page_open) return;
  end_path(f);
  if (f.group_open) put(f, "</g>\n");
  put(f, "</g>\n</svg>\n");
  flush(f);
  const bool in_place = outfile_close(f.out);
  if (f.pages == 1) f.first_in_place = in_place;
  if (!in_place) f.given_up = true;
  f.page_open = false;
}

void set_pen(SvgFile& f, int ipen) {
  end_path(f);
  f.width = pen_width(ipen);
  f.restyle = true;
}

void set_pattern(SvgFile& f, int ipat) {
  end_path(f);
  f.dashes = dash_list(ipat);
  f.restyle = true;
}

void set_color(SvgFile& f, int icolor) {
  end_path(f);
  f.stroke = color_of(icolor);
  f.restyle = true;
}

// Drawing after the end of a page begins the next one, with the pen,
// pattern and colour already given, as the PostScript device does.
void continue_page(SvgFile& f) {
  begin_page(f);
  if (f.pen != 1) set_pen(f, f.pen);
  if (f.pat != 0 && f.pat != -1) set_pattern(f, f.pat);
  if (f.color_set) set_color(f, f.color);
}

// ---- The device's entries -----------------------------------------------------------------

SvgFile& file_of(void* self) { return *static_cast<SvgFile*>(self); }

// The first page's file is made at once, so that a name that cannot be
// written is told before anything is drawn.
void* svg_open_file(std::string_view name) {
  auto f = std::make_unique<SvgFile>();
  f->name.assign(name);
  f->buffer.reset(new char[BufferBytes]);
  if (!outfile_open(f->out, name)) return nullptr;
  return f.release();
}

void svg_close(void* self) {
  SvgFile& f = file_of(self);
  end_page(f);
  outfile_discard(f.out);  // made and never begun
  delete &f;
}

void svg_begin(void* self) {
  SvgFile& f = file_of(self);
  end_page(f);
  begin_page(f);
}

// One segment: "M X1 Y1" where the path moves, then "l DX DY" from the
// last point, in tenths of a point.
void svg_line(void* self, float x1, float y1, float x2, float y2) {
  SvgFile& f = file_of(self);
  if (!f.page_open) continue_page(f);
  const float px1 = PointsPerInch * x1 + Offset, py1 = PointsPerInch * y1 + Offset;
  const float px2 = PointsPerInch * x2 + Offset, py2 = PointsPerInch * y2 + Offset;
  if (f.nseg >= MaxPathSegments) end_path(f);
  if (!f.path_open) {
    open_group(f);
    put(f, "<path d=\"");
    f.path_open = true;
  }
  char* p = room(f);
  if (f.nseg == 0 || px1 != f.xlast || py1 != f.ylast) {
    f.ixlast = tenths_of(px1);
    f.iylast = tenths_of(py1);
    *p++ = 'M';
    p = put_i0(p, f.ixlast);
    *p++ = ' ';
    p = put_i0(p, f.iylast);
  }
  const int ix = tenths_of(px2), iy = tenths_of(py2);
  *p++ = 'l';
  p = put_i0(p, ix - f.ixlast);
  if (iy >= f.iylast) *p++ = ' ';  // a minus sign separates by itself
  p = put_i0(p, iy - f.iylast);
  put_end(f, p);
  f.ixlast = ix;
  f.iylast = iy;
  f.xlast = px2;
  f.ylast = py2;
  ++f.nseg;
}

// A polygon is a path of its own: filled (even-odd) in the current colour
// and not outlined, or, open, stroked at once.
void svg_polyline(void* self, const float x[], const float y[], int n, int ifill) {
  SvgFile& f = file_of(self);
  if (n <= 1) return;
  if (!f.page_open) continue_page(f);
  end_path(f);
  if (ifill != 0) {
    put(f, "<path fill=\"" + f.stroke + "\" stroke=\"none\" d=\"");
    f.path_open = true;
  }
  for (int i = 1; i < n; ++i) svg_line(self, x[i - 1], y[i - 1], x[i], y[i]);
  if (ifill != 0) put(f, "Z");
  end_path(f);
}

// Between pages an attribute is only remembered: the next page starts with it.
void svg_pen(void* self, int ipen) {
  SvgFile& f = file_of(self);
  f.pen = ipen;
  if (f.page_open) set_pen(f, ipen);
}

void svg_pattern(void* self, int ipat) {
  SvgFile& f = file_of(self);
  f.pat = ipat;
  if (f.page_open) set_pattern(f, ipat);
}

void svg_color(void* self, int icol) {
  SvgFile& f = file_of(self);
  f.color = icol;
  f.color_set = true;
  if (f.page_open) set_color(f, icol);
}

const PlDeviceOps SVG_OPS = {
    "SVG file",
    nullptr,
    [](void* self, const PlOpenRequest&) { end_page(file_of(self)); },
    svg_begin,
    nullptr,
    [](void* self) { end_page(file_of(self)); },
    nullptr,
    svg_close,
    svg_line,
    svg_polyline,
    svg_pen,
    svg_pattern,
    svg_color,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern const PlFileDeviceOps SVG_FILE_DEVICE = {".svg", &SVG_OPS, svg_open_file};
