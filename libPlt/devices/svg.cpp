// SVG file device: each plot page as an SVG file, drawn as colour
// PostScript draws it.  One page keeps the name asked for; when a second
// page begins the first becomes the name numbered 000 and the pages go on
// as 001, 002, ..., as numbered PostScript files are named.
//
// The page is the page model's (devices/page.h) as it is seen: letter
// paper in points (11 by 8.5 inches for a landscape plot, 8.5 by 11 for a
// portrait one).  Coordinates are PostScript's integers in tenths of a
// point, under a group that scales them by 0.1 and turns y upward; a
// segment that goes on from the last one is written relative to it ("l"
// with two short numbers).  Paths are ended as the page model's pending
// path is stroked; each run of paths with one pen, pattern and colour
// shares a group that carries them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.h"
#include "devices/device_table.h"
#include "devices/page.h"

namespace {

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
  PlPage page{11.0f, 8.5f, true};  // the page last begun
  // The pending path, and where it ends in tenths.
  PlPendingPath path;
  bool path_open = false;
  int ixlast = 0, iylast = 0;
  // The group of paths: its attributes are those below unless `restyle`.
  bool group_open = false;
  bool restyle = true;
  std::string stroke = "#000000";
  std::string width = "2.5";
  std::string dashes;  // empty: solid
  PlPageAttributes attributes;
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

void end_path(SvgFile& f) {
  if (f.path_open) put(f, "\"/>\n");
  f.path_open = false;
  f.path.nseg = 0;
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

// Pen 0, PostScript's thinnest line the device can draw, is a tenth of a
// point: a width of 0 would not be drawn at all.
std::string pen_width(int ipen) {
  if (ipen == 0) return "1";
  return pen_tenths_text(ipen);
}

// The runs in tenths of a point.
std::string dash_list(int ipat) {
  std::string list;
  int runs[16];
  const int m = drawn_dash_runs(ipat, runs);
  for (int i = 0; i < m; ++i) {
    if (i > 0) list += ' ';
    list += std::to_string(runs[i] * 10);
  }
  return list;
}

std::string color_of(int icolor) {
  int rgb[3] = {0, 0, 0};
  page_rgb(icolor, rgb[0], rgb[1], rgb[2]);
  static constexpr char Hex[] = "0123456789abcdef";
  std::string c = "#";
  for (int part : rgb) {
    c += Hex[part / 16];
    c += Hex[part % 16];
  }
  return c;
}

// ---- Pages ------------------------------------------------------------------------------

void write_header(SvgFile& f) {
  const bool landscape = f.page.landscape;
  // A landscape plot is drawn with the page model's turn.
  const int height = landscape ? turn_shift(f.page) : PaperHeightPoints;
  put(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  put(f, landscape ? "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"11in\" height=\"8.5in\" "
                     "viewBox=\"0 0 792 612\">\n"
                   : "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"8.5in\" height=\"11in\" "
                     "viewBox=\"0 0 612 792\">\n");
  put(f, "<g transform=\"matrix(.1 0 0 -.1 0 " + std::to_string(height) +
             ")\" fill=\"none\" fill-rule=\"evenodd\" stroke-linejoin=\"round\">\n");
}

void begin_page(SvgFile& f, const PlPage& page) {
  if (f.pages > 0) {
    // A second page: the first one's file takes its number.
    if (f.pages == 1 && f.first_in_place) put_in_place(f.name, numbered_file_name(f.name, 0));
    if (!f.given_up && !outfile_open(f.out, numbered_file_name(f.name, f.pages))) f.given_up = true;
  }
  ++f.pages;
  f.page_open = true;
  f.page = page;
  f.used = 0;
  path_restart(f.path);
  f.path_open = false;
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
  begin_page(f, f.page);
  const PlPageAttributes& a = f.attributes;
  if (resend_pen(a)) set_pen(f, a.pen);
  if (resend_pattern(a)) set_pattern(f, a.pat);
  if (resend_color(a)) set_color(f, a.color);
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

void svg_begin(void* self, const PlPage& page) {
  SvgFile& f = file_of(self);
  end_page(f);
  begin_page(f, page);
}

// One segment: "M X1 Y1" where the path moves, then "l DX DY" from the
// last point, in tenths of a point.
void svg_line(void* self, float x1, float y1, float x2, float y2) {
  SvgFile& f = file_of(self);
  if (!f.page_open) continue_page(f);
  const float px1 = page_points(x1), py1 = page_points(y1);
  const float px2 = page_points(x2), py2 = page_points(y2);
  if (path_full(f.path.nseg)) end_path(f);
  if (!f.path_open) {
    open_group(f);
    put(f, "<path d=\"");
    f.path_open = true;
  }
  char* p = room(f);
  if (!path_continues(f.path, px1, py1)) {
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
  path_extend(f.path, px2, py2);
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
  f.attributes.pen = ipen;
  if (f.page_open) set_pen(f, ipen);
}

void svg_pattern(void* self, int ipat) {
  SvgFile& f = file_of(self);
  f.attributes.pat = ipat;
  if (f.page_open) set_pattern(f, ipat);
}

void svg_color(void* self, int icol) {
  SvgFile& f = file_of(self);
  remember_color(f.attributes, icol);
  if (f.page_open) set_color(f, icol);
}

const PlDeviceOps SVG_OPS = {
    .name = "SVG file",
    .open = [](void* self, const PlOpenRequest&) { end_page(file_of(self)); },
    .begin = svg_begin,
    .end_page = [](void* self) { end_page(file_of(self)); },
    .close = svg_close,
    // Its pages are files of their own, each complete at the end of its
    // page: a later plot of the run goes on numbering them.
    .finish_plot = [](void* self) { end_page(file_of(self)); },
    .line = svg_line,
    .polyline = svg_polyline,
    .pen = svg_pen,
    .pattern = svg_pattern,
    .color = svg_color,
    .cell = written_cell,
};

}  // namespace

extern const PlFileDeviceOps SVG_FILE_DEVICE = {
    .ending = ".svg", .ops = &SVG_OPS, .open_file = svg_open_file, .file_a_page = true};
