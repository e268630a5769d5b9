// Decoder of fuzz inputs: every public routine of the core, colour, text
// and legacy interfaces, with arguments drawn from edge values.  It never
// selects the screen (device codes 1, 3, 5 become 0, 2, 4).  A spectrum
// whose base count or colour axis the builder stops on is made with the
// choice to go on (PltError), and must leave the colour table as it was.
#include "plt_calls.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "window/platform_shared.h"
#include "window/web.h"

namespace pltfuzz {

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Reals: ordinary plot values first, then the sentinel, tiny, huge and
// non-finite values, and values just beyond the range of an int.
const float float_edges[] = {
    0.0f,   1.0f,    -1.0f,   0.5f,     2.0f,    3.0f,      5.5f,    8.5f,      11.0f,  0.04f,
    0.1f,   -0.1f,   0.25f,   999.0f,   -999.0f, 1e-30f,    -1e-30f, 1e6f,      -1e6f,  1e30f,
    -1e30f, FLT_MAX, -FLT_MAX, Inf,     -Inf,    NaN,       -NaN,    1e-45f,    100000.0f,
    2.5e9f, -2.5e9f, 4.25f,   45.0f,    90.0f,   -90.0f,    360.0f,  0.999f,    1.0001f, 1e-7f,
    -0.0f,  7.0f,    0.75f,   1.5f,     10.0f,   1000.0f,   -5.0f};
constexpr int NumFloatEdges = sizeof float_edges / sizeof float_edges[0];

// Integers: counts, codes, pens, colour indices, unit numbers, masks and
// the ends of the range.
const int int_edges[] = {
    0,     1,       2,       3,     -1,    -2,     -3,      4,      5,     6,
    7,     10,      11,      13,    14,    15,     16,      20,     80,    81,
    99,    100,     255,     256,   257,   500,    501,     502,    999,   1000,
    1003,  2003,    -999,    -1000, 65535, 65536,  0x5555,  0x00FF, 0x0F0F, INT_MAX,
    INT_MIN, -65536, 8,      9,     12,    21,     245,     246,    -10,   -1003};
constexpr int NumIntEdges = sizeof int_edges / sizeof int_edges[0];

// Units a program opens through the decoder: its own, the PostScript
// device's default (80) and the log file's (81).
const int program_units[] = {2, 21, 80, 81, 999};
constexpr int NumProgramUnits = sizeof program_units / sizeof program_units[0];

// Names a program saves its plot under, in the scratch directory: every
// format, numbered SVG pages included, case, an unknown ending, no name, a
// directory that is not there, and the name of the main PostScript file.
const char* const save_names[] = {"saved.png", "saved.ps",  "Saved.PS",        "saved",           "save.pdf",
                                  "save.svg",  "SAVE.PDF",  "save.txt",        "   ",             "no_dir/save.pdf",
                                  "no_dir/save.svg", ".pdf", "plot.ps",        "saved.ps.ps"};
constexpr int NumSaveNames = sizeof save_names / sizeof save_names[0];

// Most values an array argument gets; larger counts are held to it.
constexpr int MaxArray = 1200;
// Most decimals a number is drawn with: past the first digit of the
// smallest float (45 decimals), each is one more glyph like the last.
constexpr int MaxDigits = 50;
// Most ticks of an axis: each is a labelled number of strokes.
constexpr float MaxTicks = 100.0f;
// Most points a curve is drawn with, about (see curve_step).
constexpr double MaxCurveSteps = 20000.0;
// Most replays an input makes: a program replays after a resize, a zoom or
// for a hardcopy, not hundreds of times.
constexpr int MaxReplays = 4;
// Most primitives an input records and replays in all: enough to fill the
// store, spill a block and a half into the log file and replay it, while
// each input stays a fraction of a second.  An input that has done
// this much makes no further calls.
constexpr long long WorkBudget = 300000;

const char* const names[OP_COUNT] = {
    "PLINITIALIZE", "PLOPEN", "PLEND", "PLFLUSH", "PLCLOSE", "PLOT", "PLOTABS", "POLYLINE",
    "POLYLINEABS", "NEWORIGIN", "NEWFACTOR", "NEWFACTORS", "NEWUSERTRANS", "XUSR2ABS",
    "YUSR2ABS", "XABS2USR", "YABS2USR", "NEWPEN", "NEWPAT", "REPLOT", "NEWCLIP", "NEWCLIPABS",
    "CLRCLIP", "GETCLIP", "GETCLIPABS", "X_ABS2ZM", "Y_ABS2ZM", "X_ZM2ABS", "Y_ZM2ABS",
    "NEWZOOMABS", "GETZOOMABS", "CLRZOOM", "USETZOOM", "PLGRID", "PLGRIDABS", "GETPEN",
    "GETPAT", "GETORIGIN", "GETFACTORS", "GETUSERTRANS", "GETLASTXY", "GETLASTXYABS",
    "GETCURSORXYABS", "GETCURSORXY", "GETWINSIZE", "GETPAGESIZE", "GETREVVIDEO", "WINERASE",
    "DRAWTOSCREEN", "DRAWTOBUFFER", "SHOWBUFFER", "NEWCOLOR", "GETCOLOR", "GETCOLORINDEX",
    "NEWCOLORNAME", "NEWCOLORRGB", "GETCOLORRGB", "GETNUMCOLOR", "GETNUMSPECTRUM",
    "COLORMAPDEFAULT", "CONVRT2UC", "LWR2UPR", "COLORSPECTRUMHUES", "COLORSPECTRUMTRP",
    "COLORSPECTRUMRGB", "PLCHARABS", "PLSLANABS", "PLMATHABS", "PLSYMBABS", "PLNUMBABS",
    "PLCHAR", "PLSLAN", "PLMATH", "PLSYMB", "PLNUMB", "PLOTS", "PLOTON", "PLOTOF", "ERASE",
    "FACTOR", "WHERE", "WHEREC", "WINPIX", "GETWINPIX", "GRID", "COLOR", "SETCOL", "IRAM",
    "SYMBOL", "SYMBL", "NUMBER", "SOFFSET", "SCALE", "AXIS", "AXIS2", "LINE", "CURVE",
    "PS_SETSCALE", "UNIT_OPEN_TEXT", "UNIT_CLOSE", "PLSAVE", "CONSOLE_WRITE", "CONSOLE_RECORD",
    "CONSOLE_PROMPT", "CONSOLE_READ", "CONSOLE_READ_INT", "READ_INTS", "READ_REALS", "FIELD_I",
    "PLGRAPH", "PLDATA", "GETVERSION",
    "WEB_INPUT", "PLESCAPE", "PLSTATUS", "PLPANEL", "PLSCATTER", "PLLABEL", "PLSTYLE", "PLLEGEND",
    "PLAUTOGRAPH", "PLSTEP", "PLERRBARS", "PLBAND", "PLLOOK", "PLGRAPHD", "PLDATAD"};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size, bool trace)
      : data_(data), size_(size), trace_(trace) {}
  bool more() const { return pos_ < size_; }
  // Past the end every byte reads as 0, so a cut input still decodes.
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t raw32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(byte()) << (8 * k);
    return v;
  }
  float f() {
    const std::uint8_t b = byte();
    const float v = b == RawValue ? std::bit_cast<float>(raw32()) : float_edges[b % NumFloatEdges];
    if (trace_) std::fprintf(stderr, " %.9g", static_cast<double>(v));
    return v;
  }
  int i() {
    const std::uint8_t b = byte();
    const int v = b == RawValue ? static_cast<int>(raw32()) : int_edges[b % NumIntEdges];
    if (trace_) std::fprintf(stderr, " %d", v);
    return v;
  }
  bool b() { return (byte() & 1) != 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool trace_;
};

// A heap block of exactly the size a routine may use, so that AddressSanitizer
// sees any access past it.
template <typename T>
struct Block {
  std::unique_ptr<T[]> p;
  std::size_t n;
  explicit Block(std::size_t count) : p(new T[count > 0 ? count : 1]()), n(count) {}
  T* data() { return p.get(); }
};

// Text in: a length byte and the characters.
Block<char> read_text(Reader& r) {
  const int len = r.byte();
  Block<char> t(static_cast<std::size_t>(len));
  for (int k = 0; k < len; ++k) t.p[k] = static_cast<char>(r.byte());
  return t;
}

std::string_view view(Block<char>& t) { return {t.data(), t.n}; }

// Arrays: mode 0 a ramp (start, step); mode 1 every value given; mode 2 a
// ramp with one value replaced (position byte, value).
Block<float> read_floats(Reader& r, std::size_t n) {
  Block<float> a(n);
  const int mode = r.byte() % 3;
  if (mode == 1) {
    for (std::size_t k = 0; k < n; ++k) a.p[k] = r.f();
    return a;
  }
  const float start = r.f(), step = r.f();
  for (std::size_t k = 0; k < n; ++k) a.p[k] = start + static_cast<float>(k) * step;
  if (mode == 2) {
    const std::size_t at = r.byte();
    const float v = r.f();
    if (n > 0) a.p[at % n] = v;
  }
  return a;
}

// Integer arrays: mode 0 every value given; mode 1 a ramp kept to 0..255.
Block<int> read_ints(Reader& r, std::size_t n) {
  Block<int> a(n);
  if (r.byte() % 2 == 0) {
    for (std::size_t k = 0; k < n; ++k) a.p[k] = r.i();
    return a;
  }
  const long long start = r.byte(), step = r.byte();
  for (std::size_t k = 0; k < n; ++k) a.p[k] = static_cast<int>((start + static_cast<long long>(k) * step) % 256);
  return a;
}

// The screen is never selected: its device codes become their PostScript
// (or empty) counterparts.
int safe_plopen_device(int idev) {
  if (idev == 1) return 0;
  if (idev == 3) return 2;
  if (idev == 5 || idev > 5) return 4;
  return idev;
}

int safe_replot_device(int idev) {
  if (idev == 1) return 0;
  if (idev == 3) return 2;
  if (idev == 5) return 4;
  return idev;  // 6 and above replay on the current devices
}

int held_count(int n) { return n > MaxArray ? MaxArray : n; }

// Values a grid reads from its spacing array.
std::size_t grid_values(int count) {
  const long long a = count < 0 ? -static_cast<long long>(count) : count;
  return a >= 1000 ? static_cast<std::size_t>(a % 1000) : 1;
}

// True when COLORSPECTRUMTRP would stop the program on this axis: the same
// sums in the same single precision as the builder makes them.
bool spectrum_axis_stops(int ncols, int nbase, const float width[]) {
  if (nbase > 256) return true;
  if (ncols < 2 || nbase < 2) return false;
  if (static_cast<long long>(PL_COLORI.ncolors) + ncols + 1 > MaxColors) return false;
  float x = 0.0f;
  for (int k = 1; k < nbase; ++k) {
    const float next = x + 0.5f * (width[k - 1] + width[k]);
    if (!(next > x) || next > 3.4e38f) return true;
    x = next;
  }
  return false;
}

// The library's own PostScript files in the working directory, each with
// its size and time of last change.
struct FileStamp {
  std::string name;
  std::uintmax_t size;
  std::filesystem::file_time_type changed;
  bool operator==(const FileStamp&) const = default;
};

std::vector<FileStamp> library_files() {
  std::vector<FileStamp> files;
  std::error_code ec;
  for (const std::string& name : working_directory_names()) {
    const std::filesystem::path file = name;
    if (name.rfind("plot", 0) != 0 || file.extension() != ".ps") continue;
    files.push_back({name, std::filesystem::file_size(file, ec), std::filesystem::last_write_time(file, ec)});
  }
  std::sort(files.begin(), files.end(), [](const FileStamp& a, const FileStamp& b) { return a.name < b.name; });
  return files;
}

struct State {
  // The library's files as PLCLOSE left them: until the next PLOPEN (which
  // by its own rules may begin a file anew) no call may change a finished
  // document.
  std::vector<FileStamp> finished;
  long long work = 0;  // primitives recorded and replayed so far (WorkBudget)
  int replays = 0;
  int recorded = 0;    // the store's count when last looked at
};

// A PostScript file that PLCLOSE finished has not been changed since.
void check_finished(const State& st, int calls) {
  if (library_files() == st.finished) return;
  std::fprintf(stderr, "plt_fuzz: a call after PLCLOSE (among the first %d) changed a PostScript file it had finished\n",
               calls);
  std::abort();
}

// Adds what the store recorded since the last look; PLOPEN and PLCLOSE
// empty it.
void count_recorded(State& st) {
  const int n = PL_PRIMI.nprim;
  if (n < st.recorded) st.recorded = 0;
  st.work += n - st.recorded;
  st.recorded = n;
}

void text_call(Reader& r, int op) {
  const float x = r.f(), y = r.f(), size = r.f();
  Block<char> t = read_text(r);
  const float angle = r.f();
  const int nchar = r.i();
  switch (op) {
    case OP_PLCHARABS: PLCHARABS(x, y, size, view(t), angle, nchar); break;
    case OP_PLSLANABS: PLSLANABS(x, y, size, view(t), angle, nchar); break;
    case OP_PLMATHABS: PLMATHABS(x, y, size, view(t), angle, nchar); break;
    case OP_PLCHAR: PLCHAR(x, y, size, view(t), angle, nchar); break;
    case OP_PLSLAN: PLSLAN(x, y, size, view(t), angle, nchar); break;
    case OP_PLMATH: PLMATH(x, y, size, view(t), angle, nchar); break;
    case OP_SYMBOL: SYMBOL(x, y, size, view(t), angle, nchar); break;
  }
}

void symbol_call(Reader& r, int op) {
  const float x = r.f(), y = r.f(), size = r.f();
  const int isym = r.i();
  const float angle = r.f();
  const int iconnect = r.i();
  switch (op) {
    case OP_PLSYMBABS: PLSYMBABS(x, y, size, isym, angle, iconnect); break;
    case OP_PLSYMB: PLSYMB(x, y, size, isym, angle, iconnect); break;
    case OP_SYMBL: SYMBL(x, y, size, isym, angle, iconnect); break;
  }
}

void number_call(Reader& r, int op) {
  const float x = r.f(), y = r.f(), size = r.f(), value = r.f(), angle = r.f();
  // Every digit asked for is drawn: a count in the millions would only make
  // the run slow, so counts stay within what a float's expansion can hold.
  int ndig = r.i();
  if (ndig > MaxDigits) ndig = MaxDigits;
  switch (op) {
    case OP_PLNUMBABS: PLNUMBABS(x, y, size, value, angle, ndig); break;
    case OP_PLNUMB: PLNUMB(x, y, size, value, angle, ndig); break;
    case OP_NUMBER: NUMBER(x, y, size, value, angle, ndig); break;
  }
}

void grid_call(Reader& r, int op) {
  const float x = r.f(), y = r.f();
  const int nx = r.i();
  Block<float> xd = read_floats(r, grid_values(nx));
  const int ny = r.i();
  Block<float> yd = read_floats(r, grid_values(ny));
  const int lmask = r.i();
  if (op == OP_PLGRID) PLGRID(x, y, nx, xd.data(), ny, yd.data(), lmask);
  if (op == OP_PLGRIDABS) PLGRIDABS(x, y, nx, xd.data(), ny, yd.data(), lmask);
  if (op == OP_GRID) GRID(x, y, nx, xd.data(), ny, yd.data(), lmask);
}

void polyline_call(Reader& r, int op) {
  const int n = held_count(r.i());
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  Block<float> x = read_floats(r, count);
  Block<float> y = read_floats(r, count);
  const int ifill = r.i();
  if (op == OP_POLYLINE) POLYLINE(x.data(), y.data(), n, ifill);
  else POLYLINEABS(x.data(), y.data(), n, ifill);
}

void graph_call(Reader& r) {
  const float xmin = r.f(), xmax = r.f(), ymin = r.f(), ymax = r.f();
  const int ilog = r.i();
  Block<char> xtitle = read_text(r), ytitle = read_text(r), title = read_text(r);
  PLGRAPH(xmin, xmax, ymin, ymax, ilog, view(xtitle), view(ytitle), view(title));
}

// A data line records its points (one more where each piece of
// MaxPolyline points joins the next) and, with a marker, a symbol for each
// (a move, at most 20 strokes, the move back and the pattern switched and
// restored) between the clip window opened to the page and set back.
// Anything beyond is drawn by a road it should not take.
void data_call(Reader& r) {
  const int n = held_count(r.i());
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  Block<float> x = read_floats(r, count);
  Block<float> y = read_floats(r, count);
  const int isym = r.i();
  const int before = PL_PRIMI.nprim;
  PLDATA(x.data(), y.data(), n, isym);
  if (PL_PRIMI.nprim > MaxPrim && !PL_PRIML.llog) return;
  const long long made = static_cast<long long>(PL_PRIMI.nprim) - before;
  const long long points = static_cast<long long>(count);
  // A named or styled series adds its colour, pattern and pen, and puts
  // them back; filled markers are stamped: a shape of at most 40 points
  // for every MaxPolyline of them, and a centre each.
  const long long bound = points + points / (MaxPolyline - 1) + 1 + (isym >= 0 ? 24 * points + 4 : 0) + 6 +
                          (isym >= 0 ? 40 * (points / MaxPolyline + 1) : 0);
  if (made > bound) {
    std::fprintf(stderr, "plt_fuzz: PLDATA of %d points (marker %d) made %lld primitives, more than %lld\n", n,
                 isym, made, bound);
    std::abort();
  }
}

// A scatter records its marker's shape (at most 40 points) for every
// MaxPolyline centres, a centre for each point, and its style's changes
// and their restoring.
void scatter_call(Reader& r) {
  const int n = held_count(r.i());
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  Block<float> x = read_floats(r, count);
  Block<float> y = read_floats(r, count);
  const int isym = r.i();
  const float size = r.f();
  const int before = PL_PRIMI.nprim;
  PLSCATTER(x.data(), y.data(), n, isym, size);
  if (PL_PRIMI.nprim > MaxPrim && !PL_PRIML.llog) return;
  const long long made = static_cast<long long>(PL_PRIMI.nprim) - before;
  const long long points = static_cast<long long>(count);
  const long long bound = points + 40 * (points / MaxPolyline + 1) + 8;
  if (made > bound) {
    std::fprintf(stderr, "plt_fuzz: PLSCATTER of %d points made %lld primitives, more than %lld\n", n, made, bound);
    std::abort();
  }
}

void spectrum_trp_call(Reader& r) {
  const int ncols = r.i();
  const int nbase = r.i();
  const std::size_t nb = nbase > 0 && nbase <= 256 ? static_cast<std::size_t>(nbase) : 0;
  Block<int> rgb = read_ints(r, 3 * nb);
  Block<float> width = read_floats(r, nb);
  // Heard as PltError instead of the program's end: the call must throw
  // exactly where the builder stops, and leave the colour table as it was.
  const bool stops = spectrum_axis_stops(ncols, nbase, width.data());
  const int ncolors = PL_COLORI.ncolors, nspec = PL_COLORI.nspec;
  plt_throw_on_stop(true);
  bool thrown = false;
  try {
    COLORSPECTRUMTRP(ncols, nbase, rgb.data(), width.data());
  } catch (const PltError&) {
    thrown = true;
  }
  plt_throw_on_stop(false);
  if (thrown != stops || (thrown && (PL_COLORI.ncolors != ncolors || PL_COLORI.nspec != nspec))) {
    std::fprintf(stderr, "plt_fuzz: COLORSPECTRUMTRP(%d, %d, ...) %s PltError where the builder %s\n", ncols,
                 nbase, thrown ? "threw" : "did not throw", stops ? "stops" : "goes on");
    std::abort();
  }
}

void spectrum_rgb_call(Reader& r) {
  const int ncols = held_count(r.i());
  Block<int> rgb = read_ints(r, ncols > 0 ? 3 * static_cast<std::size_t>(ncols) : 0);
  COLORSPECTRUMRGB(ncols, rgb.data());
}

void scale_call(Reader& r) {
  const float axlen = r.f();
  int npts = r.i();
  const int inc = r.i();
  // With inc 0 every value is the first, read npts times over: a count in
  // the billions only takes long.
  if (inc == 0) npts = held_count(npts);
  // SCALE reads npts values with stride |inc| and stores two behind them.
  const long long m = inc < 0 ? -static_cast<long long>(inc) : inc;
  const long long need = (npts > 0 ? npts : 0) * m + m + 1;
  Block<float> a = read_floats(r, need <= MaxArray ? static_cast<std::size_t>(need) : 0);
  if (need > MaxArray) return;  // no caller can have such an array
  SCALE(a.data(), axlen, npts, inc);
}

void line_call(Reader& r) {
  const int npts = r.i(), inc = r.i(), lintyp = r.i(), inteq = r.i();
  long long need = 1;
  if (npts >= 1 && inc >= 1) need = static_cast<long long>(npts) * inc + inc + 1;
  const std::size_t n = need <= MaxArray ? static_cast<std::size_t>(need) : 0;
  Block<float> x = read_floats(r, n);
  Block<float> y = read_floats(r, n);
  if (need > MaxArray) return;
  LINE(x.data(), y.data(), npts, inc, lintyp, inteq);
}

// The largest coordinate of the curve's plot positions that is finite.
double curve_extent(const float x[], const float y[], int n) {
  const int m = n < 0 ? -n : n;
  float fx = 0.0f, dx = 1.0f, fy = 0.0f, dy = 1.0f;
  if (n < 0) fx = x[m], dx = x[m + 1], fy = y[m], dy = y[m + 1];
  double extent = 0.0;
  for (int k = 0; k < m; ++k)
    for (double v : {(static_cast<double>(x[k]) - fx) / dx, (static_cast<double>(y[k]) - fy) / dy})
      if (std::isfinite(v)) extent = std::max(extent, std::fabs(v));
  return extent;
}

// CURVE draws a point every |delta| along the curve, as asked: a curve a
// million units long at a step of 0.1 is ten million points.  The step is
// held to at most about MaxCurveSteps points for the whole curve (see
// curve_bound).
float curve_step(const float x[], const float y[], int n, float delta) {
  if (!(delta != 0.0f) || !std::isfinite(delta)) return delta;
  const int m = n < 0 ? -n : n;
  const double least = 8.0 * curve_extent(x, y, n) * m / MaxCurveSteps;
  if (std::fabs(delta) >= least) return delta;
  return static_cast<float>(delta > 0.0f ? least : -least);
}

// The most pen calls a curve of these points may make at this step: a move,
// a draw to every point, and the sub-steps of each segment, whose parameter
// length is at most 4·D (q - w is at most 4·D and e at least 6) for points
// D apart, D at most 2·sqrt(2)·extent; with a margin for the rounding of
// single precision.  A curve that makes more steps than its length allows
// (an overflow that makes a segment's length infinite) is a fault.
double curve_bound(const float x[], const float y[], int n, float delta) {
  const int m = n < 0 ? -n : n;
  const double per_segment = 11.4 * curve_extent(x, y, n) / std::fabs(static_cast<double>(delta));
  return (m - 1) * (per_segment + 2.0) + 8.0;
}

void curve_call(Reader& r) {
  const int n = r.i();
  const float delta = r.f();
  const long long m = n < 0 ? -static_cast<long long>(n) + 2 : n;
  const std::size_t count = m <= MaxArray ? static_cast<std::size_t>(m) : 0;
  Block<float> x = read_floats(r, count);
  Block<float> y = read_floats(r, count);
  // The most negative count has no array of its length: CURVE must refuse
  // it without reading one.
  if (n == INT_MIN) {
    CURVE(x.data(), y.data(), n, delta);
    return;
  }
  if (m > MaxArray) return;
  const float step = curve_step(x.data(), y.data(), n, delta);
  const int before = PL_PRIMI.nprim;
  CURVE(x.data(), y.data(), n, step);
  // Only a store that took every primitive counts them all.
  if (PL_PRIMI.nprim > MaxPrim && !PL_PRIML.llog) return;
  const double made = static_cast<double>(PL_PRIMI.nprim) - before;
  if (n != 0 && step != 0.0f && std::isfinite(step) && made > curve_bound(x.data(), y.data(), n, step)) {
    std::fprintf(stderr, "plt_fuzz: CURVE of %d points at step %g made %.0f pen calls, more than its length allows (%.0f)\n",
                 n, static_cast<double>(step), made, curve_bound(x.data(), y.data(), n, step));
    std::abort();
  }
}

void axis_call(Reader& r, int op) {
  const float x = r.f(), y = r.f();
  Block<char> title = read_text(r);
  const int nc = r.i();
  // An axis gets a labelled tick per unit (per dtic): up to the library's
  // own bound of 100000 labels, which is slow to draw, so the decoder keeps
  // to MaxTicks of them.
  if (op == OP_AXIS) {
    float axlen = r.f();
    const float angle = r.f(), firstv = r.f(), deltav = r.f();
    if (std::fabs(axlen) > MaxTicks) axlen = std::copysign(MaxTicks, axlen);
    AXIS(x, y, view(title), nc, axlen, angle, firstv, deltav);
  } else {
    const float chfac = r.f();
    float axlen = r.f();
    const float dtic = r.f(), angle = r.f(), firstv = r.f(), deltav = r.f();
    // In double: MaxTicks times a huge tick distance leaves the float range.
    const double d = std::fabs(static_cast<double>(dtic));
    if (d > 0.0 && std::fabs(static_cast<double>(axlen)) / d > MaxTicks) {
      const double held = MaxTicks * d <= FLT_MAX ? MaxTicks * d : d;
      axlen = std::copysign(static_cast<float>(held), axlen);
    }
    AXIS2(x, y, view(title), nc, chfac, axlen, dtic, angle, firstv, deltav);
  }
}

// The replays, timed when the profile asks for it.
void timed_replot(int idev) {
  if (!profile_replays) return REPLOT(idev);
  const std::clock_t start = std::clock();
  REPLOT(idev);
  replay_seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void timed_save(std::string_view name) {
  if (!profile_replays) return PLSAVE(name);
  const std::clock_t start = std::clock();
  PLSAVE(name);
  replay_seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

// Out values are read into volatile sinks so the calls are not dropped.
volatile float sink_f;
volatile int sink_i;

// The library's messages during the call under way, counted as the
// message handler hears them, and written where the console would have
// written them.  A call that wrote one must leave PLSTATUS at a refusal
// or worse: every message says that a call was refused or left undone.
int messages_heard = 0;

void hear_message(const char* message) {
  ++messages_heard;
  std::printf(" %s\n", message);
}

void out4(void (*fn)(float&, float&, float&, float&)) {
  float a, b, c, d;
  fn(a, b, c, d);
  sink_f = a + b + c + d;
}

void out2(void (*fn)(float&, float&)) {
  float a, b;
  fn(a, b);
  sink_f = a + b;
}

void call(Reader& r, int op, State& st) {
  switch (op) {
    case OP_PLINITIALIZE: PLINITIALIZE(); break;
    case OP_PLOPEN: {
      const float frac = r.f();
      const int lunps = r.i();
      const int idev = safe_plopen_device(r.i());
      PLOPEN(frac, lunps, idev);
      break;
    }
    case OP_PLEND: PLEND(); break;
    case OP_PLFLUSH: PLFLUSH(); break;
    case OP_PLCLOSE: PLCLOSE(); break;
    case OP_PLOT:
    case OP_PLOTABS: {
      const float x = r.f(), y = r.f();
      const int ifunc = r.i();
      if (op == OP_PLOT) PLOT(x, y, ifunc);
      else PLOTABS(x, y, ifunc);
      break;
    }
    case OP_POLYLINE:
    case OP_POLYLINEABS: polyline_call(r, op); break;
    case OP_NEWORIGIN: { const float x = r.f(), y = r.f(); NEWORIGIN(x, y); break; }
    case OP_NEWFACTOR: NEWFACTOR(r.f()); break;
    case OP_NEWFACTORS: { const float x = r.f(), y = r.f(); NEWFACTORS(x, y); break; }
    case OP_NEWUSERTRANS: {
      const float a = r.f(), b = r.f(), c = r.f(), d = r.f();
      NEWUSERTRANS(a, b, c, d);
      break;
    }
    case OP_XUSR2ABS: sink_f = XUSR2ABS(r.f()); break;
    case OP_YUSR2ABS: sink_f = YUSR2ABS(r.f()); break;
    case OP_XABS2USR: sink_f = XABS2USR(r.f()); break;
    case OP_YABS2USR: sink_f = YABS2USR(r.f()); break;
    case OP_NEWPEN: NEWPEN(r.i()); break;
    case OP_NEWPAT: NEWPAT(r.i()); break;
    case OP_REPLOT: {
      const int idev = safe_replot_device(r.i());
      st.work += PL_PRIMI.nprim;
      if (st.work <= WorkBudget && ++st.replays <= MaxReplays) timed_replot(idev);
      break;
    }
    case OP_NEWCLIP:
    case OP_NEWCLIPABS: {
      const float a = r.f(), b = r.f(), c = r.f(), d = r.f();
      if (op == OP_NEWCLIP) NEWCLIP(a, b, c, d);
      else NEWCLIPABS(a, b, c, d);
      break;
    }
    case OP_CLRCLIP: CLRCLIP(); break;
    case OP_GETCLIP: out4(GETCLIP); break;
    case OP_GETCLIPABS: out4(GETCLIPABS); break;
    case OP_X_ABS2ZM: sink_f = X_ABS2ZM(r.f()); break;
    case OP_Y_ABS2ZM: sink_f = Y_ABS2ZM(r.f()); break;
    case OP_X_ZM2ABS: sink_f = X_ZM2ABS(r.f()); break;
    case OP_Y_ZM2ABS: sink_f = Y_ZM2ABS(r.f()); break;
    case OP_NEWZOOMABS: {
      const float a = r.f(), b = r.f(), c = r.f(), d = r.f();
      NEWZOOMABS(a, b, c, d);
      break;
    }
    case OP_GETZOOMABS: out4(GETZOOMABS); break;
    case OP_CLRZOOM: CLRZOOM(); break;
    case OP_USETZOOM: { const bool a = r.b(), c = r.b(); USETZOOM(a, c); break; }
    case OP_PLGRID:
    case OP_PLGRIDABS:
    case OP_GRID: grid_call(r, op); break;
    case OP_GETPEN: { int v; GETPEN(v); sink_i = v; break; }
    case OP_GETPAT: { int v; GETPAT(v); sink_i = v; break; }
    case OP_GETORIGIN: out2(GETORIGIN); break;
    case OP_GETFACTORS: out2(GETFACTORS); break;
    case OP_GETUSERTRANS: out4(GETUSERTRANS); break;
    case OP_GETLASTXY: out2(GETLASTXY); break;
    case OP_GETLASTXYABS: out2(GETLASTXYABS); break;
    case OP_GETCURSORXYABS:
    case OP_GETCURSORXY: {
      float x, y;
      char key;
      if (op == OP_GETCURSORXY) GETCURSORXY(x, y, key);
      else GETCURSORXYABS(x, y, key);
      sink_f = x + y;
      sink_i = key;
      break;
    }
    case OP_GETWINSIZE: out2(GETWINSIZE); break;
    case OP_GETPAGESIZE: out2(GETPAGESIZE); break;
    case OP_GETREVVIDEO: { bool v; GETREVVIDEO(v); sink_i = v; break; }
    case OP_WINERASE: WINERASE(); break;
    case OP_DRAWTOSCREEN: DRAWTOSCREEN(); break;
    case OP_DRAWTOBUFFER: DRAWTOBUFFER(); break;
    case OP_SHOWBUFFER: SHOWBUFFER(); break;
    case OP_NEWCOLOR: NEWCOLOR(r.i()); break;
    case OP_GETCOLOR: { int v; GETCOLOR(v); sink_i = v; break; }
    case OP_GETCOLORINDEX: { int v; GETCOLORINDEX(v); sink_i = v; break; }
    case OP_NEWCOLORNAME: { Block<char> t = read_text(r); NEWCOLORNAME(view(t)); break; }
    case OP_NEWCOLORRGB: {
      const int a = r.i(), b = r.i(), c = r.i();
      NEWCOLORRGB(a, b, c);
      break;
    }
    case OP_GETCOLORRGB: {
      const int k = r.i();
      Block<char> name(r.byte() % 48);
      int a, b, c;
      GETCOLORRGB(k, a, b, c, std::span<char>(name.data(), name.n));
      sink_i = a + b + c;
      break;
    }
    case OP_GETNUMCOLOR: { int v; GETNUMCOLOR(v); sink_i = v; break; }
    case OP_GETNUMSPECTRUM: { int v; GETNUMSPECTRUM(v); sink_i = v; break; }
    case OP_COLORMAPDEFAULT: COLORMAPDEFAULT(); break;
    case OP_CONVRT2UC:
    case OP_LWR2UPR: {
      Block<char> t = read_text(r);
      if (op == OP_CONVRT2UC) CONVRT2UC(std::span<char>(t.data(), t.n));
      else LWR2UPR(std::span<char>(t.data(), t.n));
      break;
    }
    case OP_COLORSPECTRUMHUES: {
      const int n = r.i();
      Block<char> t = read_text(r);
      COLORSPECTRUMHUES(n, view(t));
      break;
    }
    case OP_COLORSPECTRUMTRP: spectrum_trp_call(r); break;
    case OP_COLORSPECTRUMRGB: spectrum_rgb_call(r); break;
    case OP_PLCHARABS:
    case OP_PLSLANABS:
    case OP_PLMATHABS:
    case OP_PLCHAR:
    case OP_PLSLAN:
    case OP_PLMATH:
    case OP_SYMBOL: text_call(r, op); break;
    case OP_PLSYMBABS:
    case OP_PLSYMB:
    case OP_SYMBL: symbol_call(r, op); break;
    case OP_PLNUMBABS:
    case OP_PLNUMB:
    case OP_NUMBER: number_call(r, op); break;
    case OP_PLOTS: {
      const int ibuf = r.i(), ips = r.i();
      PLOTS(ibuf, ips, 0);  // a non-zero last argument would open the screen
      break;
    }
    case OP_PLOTON: PLOTON(); break;
    case OP_PLOTOF: PLOTOF(); break;
    case OP_ERASE: ERASE(); break;
    case OP_FACTOR: FACTOR(r.f()); break;
    case OP_WHERE: { float x, y, f; WHERE(x, y, f); sink_f = x + y + f; break; }
    case OP_WHEREC: out2(WHEREC); break;
    case OP_WINPIX:
    case OP_GETWINPIX: {
      int nx, ny;
      float s;
      if (op == OP_WINPIX) WINPIX(nx, ny, s);
      else GETWINPIX(nx, ny, s);
      sink_i = nx + ny;
      sink_f = s;
      break;
    }
    case OP_COLOR: COLOR(r.i()); break;
    case OP_SETCOL: {
      const int k = r.i();
      const float a = r.f(), b = r.f(), c = r.f();
      SETCOL(k, a, b, c);
      break;
    }
    case OP_IRAM: {
      const int a = r.i(), b = r.i(), c = r.i();
      sink_i = IRAM(a, b, c);
      break;
    }
    case OP_SOFFSET: {
      const float s = r.f(), c = r.f(), n = r.f();
      Block<float> xt(14), yt(14);
      SOFFSET(s, c, n, xt.data(), yt.data());
      break;
    }
    case OP_SCALE: scale_call(r); break;
    case OP_AXIS:
    case OP_AXIS2: axis_call(r, op); break;
    case OP_LINE: line_call(r); break;
    case OP_CURVE: curve_call(r); break;
    case OP_UNIT_OPEN_TEXT:
    case OP_UNIT_CLOSE: {
      const int unit = program_units[r.byte() % NumProgramUnits];
      // A program opens units that are free and closes its own, never one
      // the library is writing (the device's open file, the log file).
      if (op == OP_UNIT_CLOSE) {
        const bool device = PL_PSL.lpsopen && PL_PSI.ipsunit == unit;
        const bool log = PL_PRIML.llog && PL_PRIMI.lulog == unit;
        if (!device && !log) UNIT_CLOSE(unit, true);
      } else if (!UNIT_IS_OPEN(unit)) {
        // A name in the scratch directory: "unitNNN.ps".
        std::string name = "unit" + std::to_string(unit) + ".ps";
        UNIT_OPEN_TEXT(unit, name);
      }
      break;
    }
    case OP_PS_SETSCALE: {
      // Only the device's own tests set the scale: a scale that puts the page
      // beyond I5's tenths of a point is no plot anyone can make.
      float scale = r.f();
      if (!(scale >= 0.0f && scale <= 10.0f)) scale = 1.0f;
      PS_SETSCALE(scale);
      break;
    }
    case OP_PLSAVE: {
      // A copy of the plot in one of the file formats, in the scratch
      // directory.
      const std::string_view name = save_names[r.byte() % NumSaveNames];
      // A program that saves over a finished plot.ps names it itself; the
      // library never rewrites a finished file on its own (see check_finished).
      if (plot_is_closed() && name.rfind("plot", 0) == 0) break;
      // Saving replays the store, with the replay's cost.
      st.work += PL_PRIMI.nprim;
      if (st.work <= WorkBudget && ++st.replays <= MaxReplays) timed_save(name);
      break;
    }
    case OP_CONSOLE_WRITE:
    case OP_CONSOLE_RECORD:
    case OP_CONSOLE_PROMPT: {
      Block<char> t = read_text(r);
      if (op == OP_CONSOLE_WRITE) CONSOLE_WRITE(view(t));
      if (op == OP_CONSOLE_RECORD) CONSOLE_RECORD(view(t));
      if (op == OP_CONSOLE_PROMPT) CONSOLE_PROMPT(view(t));
      break;
    }
    case OP_CONSOLE_READ: {
      Block<char> t(r.byte() % 96);
      sink_i = CONSOLE_READ(std::span<char>(t.data(), t.n));
      break;
    }
    case OP_CONSOLE_READ_INT: {
      const int length = r.i(), fallback = r.i();
      int value = 0;
      sink_i = CONSOLE_READ_INT(length, fallback, value) + value;
      break;
    }
    case OP_READ_INTS:
    case OP_READ_REALS: {
      Block<char> t = read_text(r);
      const int n = held_count(r.i());
      if (op == OP_READ_INTS) {
        Block<int> v(n > 0 ? static_cast<std::size_t>(n) : 0);
        sink_i = READ_INTS(view(t), v.data(), n);
      } else {
        Block<float> v(n > 0 ? static_cast<std::size_t>(n) : 0);
        sink_i = READ_REALS(view(t), v.data(), n);
      }
      break;
    }
    case OP_PLGRAPH: graph_call(r); break;
    case OP_PLDATA: data_call(r); break;
    case OP_PLESCAPE: { Block<char> t = read_text(r); PLESCAPE(view(t)); break; }
    case OP_PLSCATTER: scatter_call(r); break;
    case OP_PLPANEL: {
      const int nx = r.i(), ny = r.i(), k = r.i();
      PLPANEL(nx, ny, k);
      break;
    }
    case OP_PLLABEL: {
      Block<char> t = read_text(r);
      PLLABEL(view(t));
      break;
    }
    case OP_PLSTYLE: {
      const int icolor = r.i(), ipat = r.i(), ipen = r.i();
      const float size = r.f();
      const int ifill = r.i();
      PLSTYLE(icolor, ipat, ipen, size, ifill);
      break;
    }
    case OP_PLLEGEND: PLLEGEND(r.i()); break;
    case OP_PLLOOK: PLLOOK(r.i()); break;
    case OP_PLGRAPHD: {
      // Ends near a large value, so that the offsets are met: a base and
      // four single-precision steps from it.
      const double base = static_cast<double>(r.f()) * 1e6;
      const double xmin = base + r.f(), xmax = base + r.f(), ymin = r.f(), ymax = r.f();
      const int ilog = r.i();
      Block<char> xtitle = read_text(r), ytitle = read_text(r), title = read_text(r);
      PLGRAPHD(xmin, xmax, ymin, ymax, ilog, view(xtitle), view(ytitle), view(title));
      break;
    }
    case OP_PLDATAD: {
      const int n = held_count(r.i());
      const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
      Block<float> a = read_floats(r, count);
      Block<float> b = read_floats(r, count);
      const double base = static_cast<double>(r.f()) * 1e6;
      std::vector<double> x(count), y(count);
      for (std::size_t k = 0; k < count; ++k) {
        x[k] = base + a.data()[k];
        y[k] = b.data()[k];
      }
      PLDATAD(x.data(), y.data(), n, r.i());
      break;
    }
    case OP_PLAUTOGRAPH:
    case OP_PLSTEP:
    case OP_PLBAND: {
      const int n = held_count(r.i());
      const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
      Block<float> a = read_floats(r, count);
      Block<float> b = read_floats(r, count);
      if (op == OP_PLAUTOGRAPH) {
        const int ilog = r.i();
        Block<char> xtitle = read_text(r), ytitle = read_text(r), title = read_text(r);
        PLAUTOGRAPH(a.data(), b.data(), n, ilog, view(xtitle), view(ytitle), view(title));
      } else if (op == OP_PLSTEP) {
        PLSTEP(a.data(), b.data(), n, r.i());
      } else {
        Block<float> c = read_floats(r, count);
        PLBAND(a.data(), b.data(), c.data(), n);
      }
      break;
    }
    case OP_PLERRBARS: {
      const int n = held_count(r.i());
      const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
      Block<float> x = read_floats(r, count);
      Block<float> y = read_floats(r, count);
      Block<float> lo = read_floats(r, count);
      Block<float> hi = read_floats(r, count);
      const int idir = r.i();
      PLERRBARS(x.data(), y.data(), n, lo.data(), hi.data(), idir, r.f());
      break;
    }
    case OP_GETVERSION: {
      int a, b, c;
      GETVERSION(a, b, c);
      sink_i = a + b + c;
      break;
    }
    case OP_FIELD_I: {
      const int value = r.i();
      Block<char> t(r.byte() % 48);
      FIELD_I(value, std::span<char>(t.data(), t.n));
      break;
    }
    case OP_PLSTATUS: {
      // One of the four outcomes libPlt.h names, whatever came before.
      const int status = PLSTATUS();
      if (status < PLT_OK || status > PLT_STOPPED) __builtin_trap();
      sink_i = status;
      break;
    }
    case OP_WEB_INPUT: {
      // The page's messages are a few bytes; longer ones are refused whole.
      std::uint8_t message[16];
      const int n = r.byte() % 17;
      for (int k = 0; k < n; ++k) message[k] = r.byte();
      WebInput in;
      if (web_decode_input(message, static_cast<std::size_t>(n), in)) {
        // What the decoder lets through is within the bounds the event
        // queue and the driver are told of: a press is a button 1..3, a
        // key a character of one byte but Escape or the menu key, a size
        // at least one pixel.
        const bool sound = (in.kind == 1 && in.a >= 1 && in.b >= 1 && in.a <= 32767 && in.b <= 32767) ||
                           ((in.kind == 2 || in.kind == 3) && in.a >= 1 && in.a <= 3) ||
                           (in.kind == 4 && ((in.a >= 1 && in.a <= 255 && in.a != 27) || in.a == 377)) ||
                           in.kind == 5;
        if (!sound) __builtin_trap();
        GwxWindow win;
        web_deliver_input(win, in);
        gwx_empty_queue(win);
      }
      break;
    }
  }
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

bool profile_replays = false;
double replay_seconds = 0.0;

const std::vector<std::string>& working_directory_names() {
  // The directory stream stays open and is rewound for each look, which
  // reads the directory as it is now: opening one takes a 32 KB buffer, and
  // under the sanitizers that fresh memory at every look was most of the
  // fuzz target's page faults.  Another working directory, or one made anew
  // under the same name, gets a stream of its own.
  static DIR* stream = nullptr;
  static std::string stream_path;
  static struct stat stream_id {};
  static std::vector<std::string> names;
  names.clear();
  std::error_code ec;
  const std::string here = std::filesystem::current_path(ec).string();
  struct stat id {};
  const bool same = stream != nullptr && here == stream_path && ::stat(".", &id) == 0 &&
                    id.st_dev == stream_id.st_dev && id.st_ino == stream_id.st_ino;
  if (same) {
    rewinddir(stream);
  } else {
    if (stream != nullptr) closedir(stream);
    stream = opendir(".");
    stream_path = here;
    if (::stat(".", &stream_id) != 0) stream_id = {};
  }
  if (stream == nullptr) return names;
  while (const dirent* e = readdir(stream)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

void close_program_units() {
  for (int unit : program_units)
    if (unit != 81 && UNIT_IS_OPEN(unit)) UNIT_CLOSE(unit, true);
  // The log file's unit is the program's only if the store does not use it.
  if (!PL_PRIML.llog && UNIT_IS_OPEN(81)) UNIT_CLOSE(81, true);
}

const char* op_name(int op) { return op >= 0 && op < OP_COUNT ? names[op] : "?"; }

int run_calls(const std::uint8_t* data, std::size_t size, bool trace) {
  // Each input is a program of its own: it starts from the library's
  // program-start state, whatever inputs ran before it in this process, so
  // that what it does depends on it alone and a finding reproduces from its
  // file.
  reset_library();
  plt_set_message_handler(hear_message);
  Reader r(data, size, trace);
  State st;
  int calls = 0;
  while (r.more()) {
    // Bytes that name no routine make no call, so that routines added to the
    // end of the table later leave every existing input its meaning.
    const int op = r.byte() & 0x7F;
    if (op >= OP_COUNT) continue;
    if (trace) std::fprintf(stderr, "call %d: %s", calls + 1, op_name(op));
    const bool was_closed = plot_is_closed();
    // Whatever the calls since PLCLOSE did, they left its files alone; the
    // next plot may now begin one anew.
    if (was_closed && (op == OP_PLOPEN || op == OP_PLOTS)) check_finished(st, calls);
    messages_heard = 0;
    call(r, op, st);
    if (messages_heard > 0 && PLSTATUS() == PLT_OK) __builtin_trap();
    if (trace) std::fprintf(stderr, "\n");
    ++calls;
    if (!was_closed && plot_is_closed()) st.finished = library_files();
    count_recorded(st);
    if (st.work > WorkBudget) break;
  }
  if (plot_is_closed()) check_finished(st, calls);
  plt_set_message_handler(nullptr);
  return calls;
}

Encoder& Encoder::op(Op o) {
  bytes.push_back(o);
  return *this;
}
Encoder& Encoder::f(float v) {
  bytes.push_back(RawValue);
  put32(bytes, std::bit_cast<std::uint32_t>(v));
  return *this;
}
Encoder& Encoder::i(int v) {
  bytes.push_back(RawValue);
  put32(bytes, static_cast<std::uint32_t>(v));
  return *this;
}
Encoder& Encoder::b(bool v) {
  bytes.push_back(v ? 1 : 0);
  return *this;
}
Encoder& Encoder::edge(std::uint8_t index) {
  bytes.push_back(index);
  return *this;
}
Encoder& Encoder::text(std::string_view s) {
  const std::size_t n = s.size() < 255 ? s.size() : 254;
  bytes.push_back(static_cast<std::uint8_t>(n));
  bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  return *this;
}
Encoder& Encoder::size(std::uint8_t n) {
  bytes.push_back(n);
  return *this;
}
Encoder& Encoder::floats(const std::vector<float>& v) {
  bytes.push_back(1);
  for (float x : v) f(x);
  return *this;
}
Encoder& Encoder::ramp(float start, float step) {
  bytes.push_back(0);
  f(start);
  f(step);
  return *this;
}

}  // namespace pltfuzz
