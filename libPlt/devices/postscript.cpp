// PostScript device: the file side (choosing and opening the output, header,
// pages, bounding box, trailer) and the drawing records (segments, long
// connected paths, polygons, pens, dash patterns, grey levels and RGB
// colours).  Every call writes its records at once through the unit layer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/postscript.h"
#include "colour/colour.h"
#include "console/console.h"
#include "devices/device_table.h"

PlPsC PL_PSC;
PlPsR PL_PSR;
PlPsI PL_PSI;
PlPsL PL_PSL;

namespace {

constexpr int DefaultUnit = 80;
constexpr int LogUnit = 81;
constexpr int NameLength = 80;
constexpr int MaxPathSegments = 500;
constexpr float NoPoint = -99999.0f;
constexpr std::size_t LongestLineRecord = 27;  // "IIIII IIIII M IIIII IIIII L"

// Unit chosen by the last PS_SETUP.  PS_CLOSE gives up the unit of a file it
// closed (ipsunit -1); a later PS_OPEN without a new PS_SETUP opens a fresh
// file on this unit instead of writing into a unit that is not open.
int chosen_unit = DefaultUnit;

// One record buffer, reused so that drawing allocates nothing per record.
std::string rec;

// Pen, pattern and colour last given to the device, so that a page begun by
// drawing after the end of a page starts with them (continue_page).
int page_pen = 1;
int page_pat = -1;
int page_color = 1;
bool page_color_set = false;

// A saved copy of the plot is written under a temporary name of its own
// while its records name the final file; empty for the main device.
std::string open_under;
// Whether the last file PS_CLOSE closed was complete (every write made).
bool closed_complete = false;

void write_record(std::string_view text) { UNIT_WRITE_TEXT(PL_PSI.ipsunit, text); }

void start_record(std::string_view text) {
  rec.clear();
  field_text(rec, text);
}

void set_name(std::string_view name) {
  std::fill(std::begin(PL_PSC.psfile), std::end(PL_PSC.psfile), ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), NameLength), PL_PSC.psfile);
}

std::string_view psfile_view() { return {PL_PSC.psfile, NameLength}; }

// The file name as the system opens it: psfile without trailing blanks.
std::string_view trimmed_name() {
  std::string_view name = psfile_view();
  const size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

// The name as the console shows it: the characters before the first blank.
// A name that fills all 80 characters has no blank and is shown whole.
std::string_view shown_name() {
  std::string_view name = psfile_view();
  return name.substr(0, std::min(name.find(' '), name.size()));
}

// Iw of a value truncated toward zero.  The range test is made in double so
// that NaN, infinities and huge values become asterisks and never reach a
// float-to-int conversion.
void field_trunc(std::string& r, double value, int w) {
  double top = 1.0;
  for (int i = 0; i < w; ++i) top *= 10.0;  // Iw holds -(10^(w-1)-1) .. 10^w-1
  if (value > -top / 10.0 && value < top) {
    field_i(r, static_cast<int>(value), w);
  } else {
    r.append(static_cast<size_t>(w), '*');
  }
}

// "00" .. "99": the digits of a coordinate go down two at a time.
constexpr char DigitPairs[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A point in tenths of a point, in I5: the product is exact in double, and
// the range test in double keeps NaN and huge values from the conversion.
// Inside the range the value always fits the five columns, so the blanks
// go down first and the digits over them from the right.
[[gnu::always_inline]] inline char* put_tenths(char* out, float points) {
  const double tenths = static_cast<double>(points) * 10.0;
  if (!(tenths > -10000.0 && tenths < 100000.0)) return std::fill_n(out, 5, '*');
  const int value = static_cast<int>(tenths);
  if (value >= 1000 && value < 10000) {  // most of a page: four digits
    const unsigned v = static_cast<unsigned>(value);
    out[0] = ' ';
    std::memcpy(out + 1, DigitPairs + 2 * (v / 100), 2);
    std::memcpy(out + 3, DigitPairs + 2 * (v % 100), 2);
    return out + 5;
  }
  std::memcpy(out, "     ", 5);
  unsigned mag = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char* p = out + 5;
  while (mag >= 100) {
    p -= 2;
    std::memcpy(p, DigitPairs + 2 * (mag % 100), 2);
    mag /= 100;
  }
  if (mag >= 10) {
    p -= 2;
    std::memcpy(p, DigitPairs + 2 * mag, 2);
  } else {
    *--p = static_cast<char>('0' + mag);
  }
  if (value < 0) *--p = '-';
  return out + 5;
}

char* put_text(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

void stroke_pending() {
  if (PL_PSI.npsseg > 0) {
    write_record(" CPSM");
    PL_PSI.npsseg = 0;
  }
}

// Comparisons rather than std::max/min, so a NaN coordinate never enters the box.
void widen_box(float x, float y) {
  if (x > PL_PSR.psxmax) PL_PSR.psxmax = x;
  if (x < PL_PSR.psxmin) PL_PSR.psxmin = x;
  if (y > PL_PSR.psymax) PL_PSR.psymax = y;
  if (y < PL_PSR.psymin) PL_PSR.psymin = y;
}

// ---- File side ---------------------------------------------------------------

void report_refused_unit(int lunps) {
  std::string r;
  field_text(r, "PS_SETUP: PS file unit out of bounds: ");
  free_int(r, lunps);
  console_free(r);
  r.clear();
  field_text(r, "          Using default unit ");
  free_int(r, DefaultUnit);
  console_free(r);
  console_free("          Using default file \"plot.ps\"");
}

// "plot" + ipsfile in I3.3 + ".ps".  Past 999 the number gets the digits it
// needs, so that files beyond the thousandth do not all become "plot***.ps".
void set_numbered_name() {
  std::string name = "plot";
  int digits = 3;
  for (int n = PL_PSI.ipsfile; n > 999 && digits < 10; n /= 10) ++digits;
  field_i(name, PL_PSI.ipsfile, digits, 3);
  name += ".ps";
  set_name(name);
}

bool is_blank(std::span<const char> text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The file-name dialogue; false when console input ends before a name is given.
bool ask_file_name() {
  char answer[NameLength];
  do {
    console_prompt(" Specify new output file: ");
    if (!console_read_text(answer)) return false;
    A_STRIP(" ", answer);
  } while (is_blank(answer));
  set_name({answer, NameLength});
  return true;
}

void write_header() {
  write_record("%!PS-Adobe-2.0");
  start_record("%%Title: ");
  field_text(rec, psfile_view());
  write_record(rec);
  write_record("%%Creator: Kestrel");
  write_record("%%Pages: (atend)");
  write_record("%%BoundingBox: (atend)");
  if (PL_PSI.ipsorient == 1) write_record("%%Orientation: Landscape");
  write_record("%%EndComments");
  write_record("");
}

// A program may end without PLCLOSE: by returning from main, by a Fortran
// STOP, or by one of the library's own messages that end it.  The document
// is finished then (the open page ended, the trailer written), so that the
// file the user finds is complete.  A signal ends the program without this:
// what the program does on a signal is its own business.
void finish_at_exit() {
  PS_ENDPAGE();
  PS_CLOSE();
  // The files that take a copy of the plot (PLSAVE, KESTREL_OUTPUT) are
  // finished and put in place the same way.
  remove_file_devices(FirstFileDevice);
}

// Registered at the first PLOPEN (the files of KESTREL_OUTPUT are opened
// there, whatever the device code) and at the first file this device opens.
// The unit table is made first, if it is not there yet, so that this runs
// before the table closes its units at exit.
void finish_document_at_exit() {
  static const bool registered = (UNIT_IS_OPEN(DefaultUnit), std::atexit(finish_at_exit) == 0);
  (void)registered;
}

// Opens the output (or takes the caller's open unit) and writes the header.
// False when no file could be opened: this plot then has no PostScript.
bool open_output() {
  if (PL_PSI.ipsunit < 0) PL_PSI.ipsunit = chosen_unit;
  // Asked every time: a unit the caller has closed since is no longer external.
  PL_PSL.lpsext = UNIT_IS_OPEN(PL_PSI.ipsunit);
  if (!PL_PSL.lpsext) {
    if (!PL_PSL.lpsnamed) set_numbered_name();
    while (!UNIT_OPEN_TEXT(PL_PSI.ipsunit, open_under.empty() ? trimmed_name() : open_under)) {
      if (!open_under.empty()) return false;
      if (!ask_file_name()) {
        console_free("PS_OPEN: console input ended before a file name was given; "
                     "no PostScript output for this plot");
        return false;
      }
    }
  }
  finish_document_at_exit();
  write_header();
  PL_PSL.lpsopen = true;
  // Each header starts a document whose pages are counted from 1.
  PL_PSI.npspage = 0;
  return true;
}

void report_page(bool appending) {
  start_record(appending ? " Appending PostScript to " : " Writing   PostScript to ");
  if (PL_PSL.lpsext) {
    field_text(rec, "external file ...");
  } else {
    field_text(rec, "file  ");
    field_text(rec, shown_name());
    field_text(rec, " ...");
  }
  console_record(rec);
}

// A page number in I4; past 9999 with the digits it needs, since a DSC
// reader takes no asterisks for a page number.
void field_page(std::string& r, int n) {
  int width = 4;
  for (int k = n; k > 9999 && width < 10; k /= 10) ++width;
  field_i(r, n, width);
}

void write_prolog() {
  start_record("%%Page: ");
  field_page(rec, PL_PSI.npspage);
  field_x(rec, 2);
  field_page(rec, PL_PSI.npspage);
  write_record(rec);
  write_record("gsave  %Save current context");
  write_record("% Define macros for drawing");
  write_record("/rscal {10 div exch 10 div exch } bind def");
  write_record("/M { rscal moveto } bind def");
  write_record("/L { rscal lineto } bind def");
  write_record("/SG { setgray } bind def");
  write_record("/NP { newpath } bind def");
  write_record("/SL { setlinewidth } bind def");
  write_record("/CPSM { currentpoint stroke moveto } bind def");
  write_record("/CFS  { closepath fill stroke } bind def");
  write_record("/CO { 2 index 255 div 2 index 255 div 2 index 255 div");
  write_record("      setrgbcolor pop pop pop } bind def");
  write_record("/LAND { 0 790 translate -90 rotate } bind def");
  write_record("");
  write_record("% Set up for default line type and width");
  write_record(" 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG");
}

// Turns the frame so that the plot's x axis runs along the paper's long edge.
void write_rotation() {
  write_record("% Rotate and translate for Landscape format");
  rec.clear();
  field_trunc(rec, static_cast<double>(PL_PLOTR.ypage) * static_cast<double>(PL_PSR.psscale), 4);
  field_x(rec, 1);
  field_i(rec, 0, 4);
  field_text(rec, " translate ");
  field_i(rec, 90, 4);
  field_text(rec, " rotate");
  write_record(rec);
}

void begin_page(bool appending) {
  PL_PSR.psxmin = PL_PSR.psymin = 99999.0f;
  PL_PSR.psxmax = PL_PSR.psymax = -99999.0f;
  PL_PSR.psxlast = PL_PSR.psylast = NoPoint;
  report_page(appending);
  ++PL_PSI.ipsfile;
  ++PL_PSI.npspage;
  write_prolog();
  if (PL_PSI.ipsorient == 1) write_rotation();
  PL_PSL.lpspage = true;
  PL_PSI.npsseg = 0;
}

// A plot may have several pages, each ended by PLEND: drawing that comes
// after the end of a page begins the next one, with the pen, pattern and
// colour the plot core has already sent.  Without it the records would land
// between the page's bounding box and the trailer, outside every page.
void continue_page() {
  if (PL_PSL.lpspage) return;
  begin_page(true);
  if (page_pen != 1) PS_PEN(page_pen);
  if (page_pat != 0 && page_pat != -1) PS_LINEPATTERN(page_pat);
  if (PL_PSL.lpscolor && page_color_set) PS_COLOR(page_color);
}

// ---- Drawing side --------------------------------------------------------------

// Grey of the k-th spectrum colour, from 0.1 (first) to 0.95 (last).  A
// spectrum of one colour gets the grey of a first colour instead of 0/0.
float spectrum_grey(int k) {
  const float step = std::bit_cast<float>(std::uint32_t{0x3F599999});  // just below 0.85
  float q = 0.0f;
  if (PL_COLORI.nspec > 1) q = static_cast<float>(k - 1) / static_cast<float>(PL_COLORI.nspec - 1);
  const float scaled = q * step;
  return scaled + 0.1f;
}

// Grey level of a filled polygon in grey PostScript: white for colour 2, a
// level for spectrum colours, black for everything else.
float fill_grey() {
  int k = 0;
  GETCOLOR(k);
  if (k == 2) return 1.0f;
  if (k < 0) return spectrum_grey(-k);
  return 0.0f;
}

// A component outside 0..255 (they are not range-tested) is written as it
// is, and CO's setrgbcolor holds it to the range; only one too long for I5
// (a packed value near the most negative integer gives -32768) is written
// as the nearest value that fits, since asterisks would end the PostScript
// job at that record and lose the rest of the file.
int fitting_part(int part) { return std::clamp(part, -9999, 99999); }

void write_grey(float g) {
  start_record(" ");
  field_f(rec, g, 5, 2);
  field_text(rec, " SG");
  write_record(rec);
}

}  // namespace

// ---- File side ---------------------------------------------------------------

void PS_SETUP(const int& lunps) {
  PL_PSR.psxoff = 10.0f;
  PL_PSR.psyoff = 10.0f;
  PL_PSR.psscale = 0.0f;
  PL_PSL.lpsnamed = true;
  PL_PSL.lpsopen = false;
  PL_PSL.lpspage = false;
  PL_PSL.lpsext = false;
  PL_PSI.npspage = 0;

  if (lunps == 0) {
    PL_PSI.ipsunit = DefaultUnit;
    set_name("plot.ps");
  } else if (lunps < 0) {
    PL_PSI.ipsunit = DefaultUnit;
    set_name("plot000.ps");
    PL_PSL.lpsnamed = false;
  } else if (lunps <= 999 && lunps != LogUnit) {
    PL_PSI.ipsunit = lunps;
    std::string name = "plotunit";
    field_i(name, lunps, 3, 3);
    name += ".ps";
    set_name(name);
  } else {
    report_refused_unit(lunps);
    PL_PSI.ipsunit = DefaultUnit;
    set_name("plot.ps");
  }
  chosen_unit = PL_PSI.ipsunit;
}

void PS_INIT() {
  PL_PSI.ipsorient = PL_PLOTI.landscape == 1 ? 1 : 0;
  PL_PSI.npsseg = 0;
  if (PL_PSR.psscale == 0.0f) PL_PSR.psscale = 72.0f;
  PS_OPEN();
}

void PS_OPEN() {
  const bool was_open = PL_PSL.lpsopen;
  // A page still open (a replay begun on a page that was never ended) is
  // ended first: a page begun inside another would leave the file with more
  // %%Page records than pages shown, and its save and restore unbalanced.
  if (was_open && PL_PSL.lpspage) PS_ENDPAGE();
  A_STRIP(" ", PL_PSC.psfile);
  if (!was_open && !open_output()) return;
  begin_page(was_open);
}

void PS_ENDPAGE() {
  if (!PL_PSL.lpsopen || !PL_PSL.lpspage) return;
  write_record("stroke showpage grestore");
  start_record("%%BoundingBox: ");
  field_f(rec, PL_PSR.psxmin, 8, 1);
  field_f(rec, PL_PSR.psymin, 8, 1);
  field_f(rec, PL_PSR.psxmax, 8, 1);
  field_f(rec, PL_PSR.psymax, 8, 1);
  write_record(rec);
  write_record("");
  PL_PSL.lpspage = false;
  PL_PSI.npsseg = 0;
}

void PS_CLOSE() {
  if (!PL_PSL.lpsopen) return;
  write_record("%%Trailer");
  start_record("%%Pages: ");
  field_page(rec, PL_PSI.npspage);
  write_record(rec);
  closed_complete = true;
  if (!PL_PSL.lpsext) {
    closed_complete = UNIT_CLOSE(PL_PSI.ipsunit, true);
    PL_PSI.ipsunit = -1;
  }
  PL_PSL.lpsopen = false;
}

void PS_FLUSH() {}

void PS_SETSCALE(const float& scale) { PL_PSR.psscale = scale * 72.0f; }

void A_STRIP(std::string_view ch, std::span<char> str) {
  if (ch.empty()) return;
  const auto first = std::find_if(str.begin(), str.end(), [&](char c) { return c != ch[0]; });
  if (first == str.begin() || first == str.end()) return;
  const auto tail = std::copy(first, str.end(), str.begin());
  std::fill(tail, str.end(), ' ');
}

// ---- Drawing side --------------------------------------------------------------

namespace {

// The segment record; by value, so the device table's entry passes the
// ends in registers.
inline void write_line(float x1, float y1, float x2, float y2) {
  if (!PL_PSL.lpsopen) return;
  continue_page();
  PlPsR& r = PL_PSR;
  const float px1 = r.psscale * x1 + r.psxoff;
  const float py1 = r.psscale * y1 + r.psyoff;
  const float px2 = r.psscale * x2 + r.psxoff;
  const float py2 = r.psscale * y2 + r.psyoff;
  if (PL_PSI.npsseg >= MaxPathSegments) stroke_pending();
  // "IX1 IY1 M IX2 IY2 L", or "IX2 IY2 L" where the path goes on: built in
  // place in the unit's stage, one record per segment.  Where the path goes
  // on, its first point is the last one, already in the box.
  const bool moves = PL_PSI.npsseg == 0 || px1 != r.psxlast || py1 != r.psylast;
  if (moves) widen_box(px1, py1);
  widen_box(px2, py2);
  if (char* p = unit_record_begin(PL_PSI.ipsunit, LongestLineRecord)) {
    if (moves) {
      p = put_tenths(p, px1);
      *p++ = ' ';
      p = put_tenths(p, py1);
      p = put_text(p, " M ");
    }
    p = put_tenths(p, px2);
    *p++ = ' ';
    p = put_tenths(p, py2);
    p = put_text(p, " L");
    unit_record_end(p);
  }
  r.psxlast = px2;
  r.psylast = py2;
  ++PL_PSI.npsseg;
}

}  // namespace

void PS_LINE(const float& x1, const float& y1, const float& x2, const float& y2) {
  write_line(x1, y1, x2, y2);
}

void PS_POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  if (!PL_PSL.lpsopen || n <= 1) return;
  continue_page();
  stroke_pending();
  for (int i = 1; i < n; ++i) PS_LINE(x[i - 1], y[i - 1], x[i], y[i]);
  if (ifill == 0) {
    write_record(" CPSM");
    PL_PSI.npsseg = 0;
    return;
  }
  // In colour PostScript the fill takes the RGB colour set by PS_COLOR.
  float g = 0.0f;
  if (!PL_PSL.lpscolor && PL_COLORI.ncolors > 0) {
    g = fill_grey();
    write_grey(g);
  }
  write_record(" CFS");
  PL_PSI.npsseg = 0;
  if (g != 0.0f) write_grey(0.0f);
}

// Between pages an attribute is only remembered: the next page starts with it.
void PS_PEN(const int& ipen) {
  page_pen = ipen;
  if (!PL_PSL.lpsopen || !PL_PSL.lpspage) return;
  stroke_pending();
  start_record(" ");
  field_f(rec, static_cast<float>(ipen) * 0.25f, 5, 2);
  field_text(rec, " SL");
  write_record(rec);
}

void PS_LINEPATTERN(const int& ipat) {
  page_pat = ipat;
  if (!PL_PSL.lpsopen || !PL_PSL.lpspage) return;
  if (ipat == 0 || ipat == -1) {
    stroke_pending();
    write_record(" [ ] 0 setdash");
  } else {
    int nruns = 0;
    int iruns[16];
    BITPAT(ipat, nruns, iruns);
    stroke_pending();
    start_record(" [");
    for (int i = 0; i < std::min(nruns, 8); ++i) field_i(rec, iruns[i], 3);
    write_record(rec);
    write_record(" ] 0 setdash");
  }
  PL_PSI.npsseg = 0;
}

// Run lengths of the low 16 bits, bit 0 first, starting with a run of ones.
// The zeros below the lowest 1 bit belong to the gap at the top (the pattern
// repeats), so they join the last gap or form one of their own.
void BITPAT(const int& ipat, int& nruns, int iruns[]) {
  const unsigned bits = static_cast<unsigned>(ipat) & 0xFFFFu;
  nruns = 0;
  if (bits == 0) return;
  const int z = std::countr_zero(bits);
  unsigned current = 1;
  int length = 0;
  for (int b = z; b < 16; ++b) {
    const unsigned bit = (bits >> b) & 1u;
    if (bit != current) {
      iruns[nruns++] = length;
      current = bit;
      length = 0;
    }
    ++length;
  }
  if (current == 1) {
    iruns[nruns++] = length;
    if (z > 0) iruns[nruns++] = z;
  } else {
    iruns[nruns++] = length + z;
  }
}

void PS_COLOR(const int& icolor) {
  page_color = icolor;
  page_color_set = true;
  if (!PL_PSL.lpsopen || !PL_PSL.lpscolor || !PL_PSL.lpspage) return;
  stroke_pending();
  int ir = 0, ig = 0, ib = 0;
  device_rgb(icolor, ir, ig, ib);
  start_record(" ");
  for (int part : {ir, ig, ib}) field_i(rec, fitting_part(part), 5);
  field_text(rec, " CO");
  write_record(rec);
}

// ---- PostScript in the device table ------------------------------------------------

namespace {

void ps_open(void*, const PlOpenRequest& request) {
  finish_document_at_exit();
  if (request.first) {
    PL_PSI.ipsunit = -1;
    PL_PSI.ipsfile = 0;
    PS_SETUP(request.lunps);
    return;
  }
  if (PL_PSL.lpsopen) PS_ENDPAGE();
  if (request.lunps < 0 || request.lunps != request.previous_lunps) {
    PS_CLOSE();
    PS_SETUP(request.lunps);
  }
}

// ---- A PostScript file of its own (PLSAVE, KESTREL_OUTPUT) -----------------------
// The same device on records of its own: each call swaps the file's
// records in, lets the device do its work, and swaps them out again, so
// the main PostScript output is left exactly as it was.
struct PsFile {
  PlPsC c{};
  PlPsR r{};
  PlPsI i{};
  PlPsL l{};
  int chosen_unit = DefaultUnit;
  int page_pen = 1;
  int page_pat = -1;
  int page_color = 1;
  bool page_color_set = false;
  std::string open_under;
};

void swap_state(PsFile& f) {
  std::swap(f.c, PL_PSC);
  std::swap(f.r, PL_PSR);
  std::swap(f.i, PL_PSI);
  std::swap(f.l, PL_PSL);
  std::swap(f.chosen_unit, chosen_unit);
  std::swap(f.page_pen, page_pen);
  std::swap(f.page_pat, page_pat);
  std::swap(f.page_color, page_color);
  std::swap(f.page_color_set, page_color_set);
  std::swap(f.open_under, open_under);
}

// Runs a device call on a saved file's own records.
template <typename Call>
void on_file(void* self, Call call) {
  PsFile& f = *static_cast<PsFile*>(self);
  swap_state(f);
  call();
  swap_state(f);
}

// Units for saved files are taken from the top of the range downward; a
// file holds its unit from its opening, before the unit itself is opened.
bool unit_held[1000] = {};

int hold_free_unit() {
  for (int unit = 999; unit > 100; --unit) {
    if (unit == DefaultUnit || unit == LogUnit || unit_held[unit] || UNIT_IS_OPEN(unit)) continue;
    unit_held[unit] = true;
    return unit;
  }
  return -1;
}

void* ps_file_open(std::string_view name) {
  std::string temporary;
  if (!reserve_temporary_beside(name, temporary)) return nullptr;
  const int unit = hold_free_unit();
  if (unit < 0) {
    remove_named_file(temporary);
    console_free("*** No unit free for file " + std::string(name));
    return nullptr;
  }
  auto* f = new PsFile;
  swap_state(*f);
  PS_SETUP(unit);
  set_name(name);
  PL_PSL.lpsdev = true;
  PL_PSL.lpscolor = true;
  open_under = temporary;
  swap_state(*f);
  return f;
}

void ps_file_close(void* self) {
  PsFile& f = *static_cast<PsFile*>(self);
  swap_state(f);
  PS_ENDPAGE();
  const bool written = PL_PSL.lpsopen;
  PS_CLOSE();
  const bool complete = written && closed_complete;
  const std::string final_name(trimmed_name());
  unit_held[chosen_unit] = false;
  swap_state(f);
  // A file that is not complete, or cannot be put in place, leaves no
  // temporary behind.
  if (!complete || !put_in_place(f.open_under, final_name)) remove_named_file(f.open_under);
  delete &f;
}

const PlDeviceOps PS_FILE_OPS = {
    "PostScript file",
    nullptr,
    [](void* self, const PlOpenRequest&) { on_file(self, [] { PS_ENDPAGE(); }); },
    [](void* self) { on_file(self, [] { PS_INIT(); }); },
    nullptr,
    [](void* self) { on_file(self, [] { PS_ENDPAGE(); }); },
    nullptr,
    ps_file_close,
    [](void* self, float x1, float y1, float x2, float y2) {
      on_file(self, [&] { PS_LINE(x1, y1, x2, y2); });
    },
    [](void* self, const float x[], const float y[], int n, int ifill) {
      on_file(self, [&] { PS_POLYLINE(x, y, n, ifill); });
    },
    [](void* self, int ipen) { on_file(self, [&] { PS_PEN(ipen); }); },
    [](void* self, int ipat) { on_file(self, [&] { PS_LINEPATTERN(ipat); }); },
    [](void* self, int icol) { on_file(self, [&] { PS_COLOR(icol); }); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const PlDeviceOps PS_DEVICE = {
    "PostScript",
    nullptr,
    ps_open,
    [](void*) { PS_INIT(); },
    nullptr,
    [](void*) { PS_ENDPAGE(); },
    [](void*) { PS_FLUSH(); },
    [](void*) {
      PS_ENDPAGE();
      PS_CLOSE();
    },
    [](void*, float x1, float y1, float x2, float y2) { write_line(x1, y1, x2, y2); },
    [](void*, const float x[], const float y[], int n, int ifill) { PS_POLYLINE(x, y, n, ifill); },
    [](void*, int ipen) { PS_PEN(ipen); },
    [](void*, int ipat) { PS_LINEPATTERN(ipat); },
    [](void*, int icol) { PS_COLOR(icol); },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

const PlFileDeviceOps PS_FILE_DEVICE = {".ps", &PS_FILE_OPS, ps_file_open};

void reset_postscript() {
  remove_file_devices(FirstFileDevice);
  PL_PSC = {};
  PL_PSR = {};
  PL_PSI = {};
  PL_PSL = {};
  chosen_unit = DefaultUnit;
  rec.clear();
  page_pen = 1;
  page_pat = -1;
  page_color = 1;
  page_color_set = false;
  open_under.clear();
  closed_complete = false;
  std::fill(std::begin(unit_held), std::end(unit_held), false);
}
