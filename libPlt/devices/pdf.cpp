// PDF file device: the plot as one PDF document, one PDF page per plot
// page, drawn as colour PostScript draws it, on the page model of
// devices/page.h: a landscape plot turned onto the portrait sheet (612 0
// translate 90 rotate) with /Rotate 90 so that viewers show it upright,
// coordinates in tenths of a point under a scale of 0.1 in the page's
// matrix, the page model's pending path, pens, dashes and colours, round
// joins; filled polygons use the even-odd rule.
//
// The page's content is cut into chunks of ChunkBytes, each compressed on
// its own (Flate) and written as one stream of the page's /Contents array,
// so memory stays the same whatever the page holds.  Objects 1 to 3 (the
// catalog, the page tree and the document information) are written last,
// when the pages are known; the cross-reference table follows them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef PLT_HAVE_LIBDEFLATE
#include <libdeflate.h>
#else
#include <zlib.h>
#endif

#include "console/console.h"
#include "devices/device_table.h"
#include "devices/page.h"

namespace {

// Chosen by measurement (W2 of bench/run, a million segments): libdeflate's
// level 1 packs them in a quarter of the time of level 6 for 7 per cent
// more bytes, and level 2 already takes twice as long as level 1.  Chunks
// of a megabyte were 5 per cent faster but took the peak memory from 6.5
// to 7.6 MB; of 64 KB, 4 per cent slower.
constexpr int Level = 1;
constexpr std::size_t ChunkBytes = 256 * 1024;
constexpr std::size_t LongestRecord = 64;  // "IIIII IIIII m IIIII IIIII l\n" with room
constexpr int CatalogObject = 1, PagesObject = 2, InfoObject = 3, FirstFreeObject = 4;

// ---- Flate: one whole chunk at a time --------------------------------------------------
#ifdef PLT_HAVE_LIBDEFLATE
struct Packer {
  libdeflate_compressor* c = nullptr;
  bool start() { return (c = libdeflate_alloc_compressor(Level)) != nullptr; }
  void stop() {
    if (c != nullptr) libdeflate_free_compressor(c);
    c = nullptr;
  }
  std::size_t bound(std::size_t n) const { return libdeflate_zlib_compress_bound(c, n); }
  // The compressed size, 0 when it did not fit.
  std::size_t pack(const char* in, std::size_t n, unsigned char* out, std::size_t room) {
    return libdeflate_zlib_compress(c, in, n, out, room);
  }
};
#else
struct Packer {
  z_stream z{};
  bool live = false;
  bool start() { return live = deflateInit(&z, Level) == Z_OK; }
  void stop() {
    if (live) deflateEnd(&z);
    live = false;
  }
  std::size_t bound(std::size_t n) { return deflateBound(&z, static_cast<uLong>(n)); }
  std::size_t pack(const char* in, std::size_t n, unsigned char* out, std::size_t room) {
    deflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(room);
    return deflate(&z, Z_FINISH) == Z_STREAM_END ? static_cast<std::size_t>(z.total_out) : 0;
  }
};
#endif

struct PdfFile {
  PlOutFile out;
  std::uint64_t written = 0;             // bytes of the file so far
  std::vector<std::uint64_t> offsets;    // of each object, by number; 0 unused
  std::vector<int> pages;                // the page objects, in order
  Packer packer;
  std::unique_ptr<char[]> chunk;         // the open chunk of content, uncompressed
  std::size_t used = 0;
  std::unique_ptr<unsigned char[]> packed;
  std::size_t packed_room = 0;
  // The page being drawn.
  bool page_open = false;
  PlPage page{11.0f, 8.5f, true};  // the page last begun
  int first_stream = 0;  // object number of the page's first content stream
  PlPendingPath path;
  PlPageAttributes attributes;
  // PLCLOSE finished the document; a later plot of the run takes it up
  // again from `resume_at`, where its pages tree began (0: it cannot be,
  // the file did not reach its place).
  bool finished = false;
  std::uint64_t resume_at = 0;
};

// ---- The file -------------------------------------------------------------------------

void emit(PdfFile& f, const void* data, std::size_t n) {
  outfile_write(f.out, data, n);
  f.written += n;
}

void emit(PdfFile& f, std::string_view text) { emit(f, text.data(), text.size()); }

void begin_object(PdfFile& f, int number) {
  if (static_cast<std::size_t>(number) >= f.offsets.size()) f.offsets.resize(number + 1, 0);
  f.offsets[number] = f.written;
  std::string head = std::to_string(number);
  head += " 0 obj\n";
  emit(f, head);
}

int new_object(PdfFile& f) {
  const int number = static_cast<int>(f.offsets.size());
  begin_object(f, number);
  return number;
}

// The chunk so far as one compressed content stream.
void pack_chunk(PdfFile& f) {
  if (f.used == 0) return;
  const std::size_t n = f.used;
  f.used = 0;
  if (f.out.failed) return;  // told once; nothing more reaches the file
  const std::size_t size = f.packer.pack(f.chunk.get(), n, f.packed.get(), f.packed_room);
  if (size == 0) {
    outfile_failed(f.out);
    return;
  }
  new_object(f);
  std::string head = "<</Length ";
  head += std::to_string(size);
  head += "/Filter/FlateDecode>>stream\n";
  emit(f, head);
  emit(f, f.packed.get(), size);
  emit(f, "\nendstream\nendobj\n");
}

// Room for one record in the open chunk.
inline char* room(PdfFile& f) {
  if (f.used + LongestRecord > ChunkBytes) pack_chunk(f);
  return f.chunk.get() + f.used;
}

inline void record_end(PdfFile& f, char* end) { f.used = static_cast<std::size_t>(end - f.chunk.get()); }

void put_record(PdfFile& f, std::string_view text) {
  char* p = room(f);
  record_end(f, std::copy(text.begin(), text.end(), p));
}

// A list of objects "a 0 R b 0 R ..." for /Contents and /Kids, written as it
// goes: a page may have many streams, a document many pages.
template <typename Each>
void emit_references(PdfFile& f, int count, Each number_of) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i > 0) list += ' ';
    list += std::to_string(number_of(i));
    list += " 0 R";
    if (list.size() > 4000) {
      emit(f, list);
      list.clear();
    }
  }
  emit(f, list);
}

// ---- Records ----------------------------------------------------------------------------

[[gnu::always_inline]] inline char* put_tenths(char* out, float points) {
  return put_i0(out, tenths_of(points));
}

void stroke_pending(PdfFile& f) {
  if (f.path.nseg > 0) {
    put_record(f, "S\n");
    f.path.nseg = 0;
  }
}

void put_pen(PdfFile& f, int ipen) { put_record(f, pen_tenths_text(ipen) + " w\n"); }

// The runs in tenths of a point.
void put_pattern(PdfFile& f, int ipat) {
  std::string rec = "[";
  int runs[16];
  const int m = drawn_dash_runs(ipat, runs);
  for (int i = 0; i < m; ++i) {
    if (i > 0) rec += ' ';
    rec += std::to_string(runs[i] * 10);
  }
  rec += "] 0 d\n";
  put_record(f, rec);
}

// A part 0 to 255 as a fraction with three decimals, which gives the same
// eight-bit value back.
void put_part(std::string& rec, int part) {
  if (part == 0 || part == 255) {
    rec += part == 0 ? '0' : '1';
    return;
  }
  const int thousandths = (part * 2000 + 255) / 510;  // rounded
  char digits[5] = {'.', static_cast<char>('0' + thousandths / 100),
                    static_cast<char>('0' + thousandths / 10 % 10), static_cast<char>('0' + thousandths % 10)};
  rec.append(digits, 4);
}

void put_color(PdfFile& f, int icolor) {
  int ir = 0, ig = 0, ib = 0;
  page_rgb(icolor, ir, ig, ib);
  std::string rgb;
  put_part(rgb, ir);
  rgb += ' ';
  put_part(rgb, ig);
  rgb += ' ';
  put_part(rgb, ib);
  put_record(f, rgb + " RG " + rgb + " rg\n");
}

// ---- Pages ------------------------------------------------------------------------------

void begin_page(PdfFile& f, const PlPage& page) {
  f.page_open = true;
  f.page = page;
  f.first_stream = static_cast<int>(f.offsets.size());
  path_restart(f.path);
  if (page.landscape) {
    // The page model's turn, then tenths of a point.
    put_record(f, "0 .1 -.1 0 " + std::to_string(turn_shift(page)) + " 0 cm\n");
  } else {
    put_record(f, ".1 0 0 .1 0 0 cm\n");
  }
  // The PostScript page's defaults: round joins, pen 1, solid, black.
  put_record(f, "1 j 2.5 w [] 0 d 0 G 0 g\n");
}

void end_page(PdfFile& f) {
  if (!f.page_open) return;
  stroke_pending(f);
  pack_chunk(f);
  const int first = f.first_stream, streams = static_cast<int>(f.offsets.size()) - first;
  const int page = new_object(f);
  emit(f, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 " + std::to_string(PaperWidthPoints) + " " +
              std::to_string(PaperHeightPoints) + "]");
  if (f.page.landscape) emit(f, "/Rotate 90");
  emit(f, "/Contents[");
  emit_references(f, streams, [&](int i) { return first + i; });
  emit(f, "]>>\nendobj\n");
  f.pages.push_back(page);
  f.page_open = false;
}

// Drawing after the end of a page begins the next one, with the pen,
// pattern and colour already given, as the PostScript device does.
void continue_page(PdfFile& f) {
  begin_page(f, f.page);
  const PlPageAttributes& a = f.attributes;
  if (resend_pen(a)) put_pen(f, a.pen);
  if (resend_pattern(a)) put_pattern(f, a.pat);
  if (resend_color(a)) put_color(f, a.color);
}

void finish_document(PdfFile& f) {
  begin_object(f, PagesObject);
  emit(f, "<</Type/Pages/Resources<<>>/Count " + std::to_string(f.pages.size()) + "/Kids[");
  emit_references(f, static_cast<int>(f.pages.size()), [&](int i) { return f.pages[i]; });
  emit(f, "]>>\nendobj\n");
  begin_object(f, CatalogObject);
  emit(f, "<</Type/Catalog/Pages 2 0 R>>\nendobj\n");
  begin_object(f, InfoObject);
  emit(f, "<</Creator(Kestrel)/Producer(libPlt)>>\nendobj\n");

  const std::uint64_t xref = f.written;
  const std::size_t count = f.offsets.size();
  emit(f, "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n");
  std::string table;
  char entry[32];
  for (std::size_t n = 1; n < count; ++n) {
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(f.offsets[n]));
    table += entry;
    if (table.size() > 4000) {
      emit(f, table);
      table.clear();
    }
  }
  emit(f, table);
  emit(f, "trailer\n<</Size " + std::to_string(count) + "/Root 1 0 R/Info 3 0 R>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n");
}

// ---- The device's entries -----------------------------------------------------------------

PdfFile& file_of(void* self) { return *static_cast<PdfFile*>(self); }

void* pdf_open_file(std::string_view name) {
  auto f = std::make_unique<PdfFile>();
  if (!f->packer.start()) {
    call_failed(PLT_FILE_FAILED);
    console_free("*** Cannot create file " + std::string(name));
    return nullptr;
  }
  f->chunk.reset(new char[ChunkBytes]);
  f->packed_room = f->packer.bound(ChunkBytes);
  f->packed.reset(new unsigned char[f->packed_room]);
  if (!outfile_open(f->out, name)) {
    f->packer.stop();
    return nullptr;
  }
  f->offsets.assign(FirstFreeObject, 0);
  // The binary comment tells transfer programs that the file is not text.
  emit(*f, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  return f.release();
}

void pdf_close(void* self) {
  PdfFile& f = file_of(self);
  if (!f.finished) {
    end_page(f);
    finish_document(f);
    outfile_close(f.out);
  }
  f.packer.stop();
  delete &f;
}

// The document complete and in place; the pages tree, the catalogue and
// the cross-reference table, written last, are written again after the
// pages of a later plot.
void pdf_finish_plot(void* self) {
  PdfFile& f = file_of(self);
  end_page(f);
  const std::uint64_t pages_tree = f.written;
  finish_document(f);
  f.finished = true;
  f.resume_at = outfile_close(f.out) ? pages_tree : 0;
}

void pdf_begin(void* self, const PlPage& page) {
  PdfFile& f = file_of(self);
  if (f.finished) {
    f.finished = false;
    // A file that cannot be taken up gets nothing more: every write to a
    // file that is not open is dropped.
    if (f.resume_at > 0 && outfile_resume(f.out, f.out.name, f.resume_at)) f.written = f.resume_at;
    else f.out.file = nullptr;
  }
  end_page(f);
  begin_page(f, page);
}

void pdf_line(void* self, float x1, float y1, float x2, float y2) {
  PdfFile& f = file_of(self);
  if (!f.page_open) continue_page(f);
  const float px1 = page_points(x1), py1 = page_points(y1);
  const float px2 = page_points(x2), py2 = page_points(y2);
  if (path_full(f.path.nseg)) stroke_pending(f);
  // "X1 Y1 m X2 Y2 l", or "X2 Y2 l" where the path goes on.
  char* p = room(f);
  if (!path_continues(f.path, px1, py1)) {
    p = put_tenths(p, px1);
    *p++ = ' ';
    p = put_tenths(p, py1);
    std::memcpy(p, " m ", 3);
    p += 3;
  }
  p = put_tenths(p, px2);
  *p++ = ' ';
  p = put_tenths(p, py2);
  std::memcpy(p, " l\n", 3);
  record_end(f, p + 3);
  path_extend(f.path, px2, py2);
}

// A polygon is a path of its own: filled (even-odd) and not outlined, or,
// open, stroked at once.
void pdf_polyline(void* self, const float x[], const float y[], int n, int ifill) {
  PdfFile& f = file_of(self);
  if (n <= 1) return;
  if (!f.page_open) continue_page(f);
  stroke_pending(f);
  for (int i = 1; i < n; ++i) pdf_line(self, x[i - 1], y[i - 1], x[i], y[i]);
  put_record(f, ifill == 0 ? "S\n" : "f*\n");
  f.path.nseg = 0;
}

// Between pages an attribute is only remembered: the next page starts with it.
void pdf_pen(void* self, int ipen) {
  PdfFile& f = file_of(self);
  f.attributes.pen = ipen;
  if (!f.page_open) return;
  stroke_pending(f);
  put_pen(f, ipen);
}

void pdf_pattern(void* self, int ipat) {
  PdfFile& f = file_of(self);
  f.attributes.pat = ipat;
  if (!f.page_open) return;
  stroke_pending(f);
  put_pattern(f, ipat);
}

void pdf_color(void* self, int icol) {
  PdfFile& f = file_of(self);
  remember_color(f.attributes, icol);
  if (!f.page_open) return;
  stroke_pending(f);
  put_color(f, icol);
}

const PlDeviceOps PDF_OPS = {
    .name = "PDF file",
    .open = [](void* self, const PlOpenRequest&) { end_page(file_of(self)); },
    .begin = pdf_begin,
    .end_page = [](void* self) { end_page(file_of(self)); },
    .close = pdf_close,
    .finish_plot = pdf_finish_plot,
    .line = pdf_line,
    .polyline = pdf_polyline,
    .pen = pdf_pen,
    .pattern = pdf_pattern,
    .color = pdf_color,
    .cell = written_cell,
};

}  // namespace

extern const PlFileDeviceOps PDF_FILE_DEVICE = {
    .ending = ".pdf", .ops = &PDF_OPS, .open_file = pdf_open_file};
