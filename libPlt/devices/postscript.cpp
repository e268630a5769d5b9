// PostScript device: the file side (choosing and opening the output, header,
// pages, bounding box, trailer) and the drawing records (segments, long
// connected paths, polygons, pens, dash patterns, grey levels and RGB
// colours).  Every call writes its records at once through the unit layer.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "devices/postscript.h"
#include "colour/colour.h"
#include "console/console.h"
#include "devices/device_table.h"
#include "devices/page.h"

PlPsC PL_PSC;
PlPsR PL_PSR;
PlPsI PL_PSI;
PlPsL PL_PSL;

namespace {

constexpr int LogUnit = 81;
constexpr int NameLength = 80;
constexpr std::size_t LongestLineRecord = 27;  // "IIIII IIIII M IIIII IIIII L"

}  // namespace

namespace {

void write_record(const PsState& s, std::string_view text) { UNIT_WRITE_TEXT(s.i.ipsunit, text); }

void start_record(PsState& s, std::string_view text) {
  s.rec.clear();
  field_text(s.rec, text);
}

void set_name(PsState& s, std::string_view name) {
  std::fill(std::begin(s.c.psfile), std::end(s.c.psfile), ' ');
  std::copy_n(name.begin(), std::min<size_t>(name.size(), NameLength), s.c.psfile);
}

std::string_view psfile_view(const PsState& s) { return {s.c.psfile, NameLength}; }

// The file name as the system opens it: psfile without trailing blanks.
std::string_view trimmed_name(const PsState& s) {
  std::string_view name = psfile_view(s);
  const size_t last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : name.substr(0, last + 1);
}

// The name as the console shows it: the characters before the first blank.
// A name that fills all 80 characters has no blank and is shown whole.
std::string_view shown_name(const PsState& s) {
  std::string_view name = psfile_view(s);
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

// A point in tenths of a point, in I5: the product is exact in double, and
// the range test in double keeps NaN and huge values from the conversion.
// Inside the range the value always fits the five columns, so the blanks
// go down first and the digits over them from the right, two at a time.
[[gnu::always_inline]] inline char* put_tenths(char* out, float points) {
  const double tenths = static_cast<double>(points) * 10.0;
  if (!(tenths > -10000.0 && tenths < 100000.0)) return std::fill_n(out, 5, '*');
  const int value = static_cast<int>(tenths);
  if (value >= 1000 && value < 10000) {  // most of a page: four digits
    const unsigned v = static_cast<unsigned>(value);
    out[0] = ' ';
    std::memcpy(out + 1, TwoDigits + 2 * (v / 100), 2);
    std::memcpy(out + 3, TwoDigits + 2 * (v % 100), 2);
    return out + 5;
  }
  std::memcpy(out, "     ", 5);
  const unsigned mag = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char* p = put_digits_before(out + 5, mag);
  if (value < 0) *--p = '-';
  return out + 5;
}

char* put_text(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

void stroke_pending(PsState& s) {
  if (s.i.npsseg > 0) {
    write_record(s, " CPSM");
    s.i.npsseg = 0;
  }
}

// Comparisons rather than std::max/min, so a NaN coordinate never enters the box.
void widen_box(PlPsR& r, float x, float y) {
  if (x > r.psxmax) r.psxmax = x;
  if (x < r.psxmin) r.psxmin = x;
  if (y > r.psymax) r.psymax = y;
  if (y < r.psymin) r.psymin = y;
}

// ---- File side ---------------------------------------------------------------

// The lines that follow a unit refused: the plot's own unit and file.
void report_default_output() {
  std::string r;
  field_text(r, "          Using default unit ");
  free_int(r, plot_unit(this_plot(), PsDefaultUnit));
  console_free(r);
  console_free("          Using default file \"" + plot_file_name(this_plot(), "plot.ps") + "\"");
}

// Plot 1's PostScript unit, handed to a later plot: plot 1's next PLOPEN
// opens it whatever another plot does with it, so no other plot writes it.
bool plot_1s_unit(int lunps) { return lunps == PsDefaultUnit && this_plot().id != 1; }

void report_refused_unit(int lunps) {
  std::string r;
  field_text(r, plot_1s_unit(lunps) ? "PS_SETUP: PS file unit is plot 1's own: " : "PS_SETUP: PS file unit out of bounds: ");
  free_int(r, lunps);
  console_free(r);
  report_default_output();
}

// "plot" + ipsfile in I3.3 + ".ps".  Past 999 the number gets the digits it
// needs, so that files beyond the thousandth do not all become "plot***.ps".
void set_numbered_name(PsState& s) {
  // A later plot's numbered files carry its id: "plot2_000.ps".
  std::string name = plot_file_name(this_plot(), "plot");
  if (this_plot().id != 1) name += '_';
  int digits = 3;
  for (int n = s.i.ipsfile; n > 999 && digits < 10; n /= 10) ++digits;
  field_i(name, s.i.ipsfile, digits, 3);
  name += ".ps";
  set_name(s, name);
}

bool is_blank(std::span<const char> text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The file-name dialogue; false when console input ends before a name is given.
bool ask_file_name(PsState& s) {
  const ConsoleTurn turn;
  char answer[NameLength];
  do {
    console_prompt(" Specify new output file: ");
    if (!console_read_text(answer)) return false;
    A_STRIP(" ", answer);
  } while (is_blank(answer));
  set_name(s, {answer, NameLength});
  return true;
}

// A file name as a comment's text: a control character (a newline or CR
// would end the comment and leave the rest of the name as PostScript to
// run) is written as "?".
std::string comment_text(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// The output under its name; one that cannot be opened is said, with the
// system's reason, before the user is asked for another.
bool open_named_output(PsState& s) {
  forget_file_failure();
  if (UNIT_OPEN_TEXT(s.i.ipsunit, trimmed_name(s))) return true;
  report_cannot_open(trimmed_name(s));
  return false;
}

void write_header(PsState& s) {
  write_record(s, "%!PS-Adobe-2.0");
  start_record(s, "%%Title: ");
  field_text(s.rec, comment_text(psfile_view(s)));
  write_record(s, s.rec);
  write_record(s, "%%Creator: Kestrel");
  write_record(s, "%%Pages: (atend)");
  write_record(s, "%%BoundingBox: (atend)");
  if (s.i.ipsorient == 1) write_record(s, "%%Orientation: Landscape");
  write_record(s, "%%EndComments");
  write_record(s, "");
}

// Opens the output (or takes the caller's open unit) and writes the header.
// False when no file could be opened: this plot then has no PostScript.
// The main output's file held against the other plots; false, after the
// message, when another plot writes it (the user is asked for another name).
bool hold_file(PsState& s, std::string_view name) {
  if (!s.held_file.empty()) let_go_output_file(s.held_file);
  s.held_file.clear();
  if (!hold_output_file(name, "PS_OPEN")) return false;
  s.held_file.assign(name);
  return true;
}

bool hold_main_file(PsState& s) { return hold_file(s, trimmed_name(s)); }

// A unit the program opened and handed over is written as it stands, its
// file held against the other plots as a file of the plot's own is: two
// plots on one unit would write their documents into each other.  When
// another plot writes the unit's file (on a unit it opened itself or was
// handed), this plot writes its own default file instead; false then.
bool take_program_unit(PsState& s) {
  const std::string name = unit_filename(s.i.ipsunit);
  if (name.empty()) return true;
  const int other = plot_holding_file(name);
  if (other == 0 && hold_file(s, name)) return true;
  // (A plot that took the file between the look and the hold has been told of.)
  if (other != 0) {
    std::string r;
    field_text(r, "PS_OPEN: PS file unit");
    free_int(r, s.i.ipsunit);
    field_text(r, " is written by plot");
    free_int(r, other);
    console_free(r);
  }
  report_default_output();
  s.i.ipsunit = plot_unit(this_plot(), PsDefaultUnit);
  s.chosen_unit = s.i.ipsunit;
  set_name(s, plot_file_name(this_plot(), "plot.ps"));
  s.l.lpsnamed = true;
  return false;
}

bool open_output(PsState& s) {
  if (s.i.ipsunit < 0) s.i.ipsunit = s.chosen_unit;
  // Asked every time: a unit the caller has closed since is no longer external.
  s.l.lpsext = UNIT_IS_OPEN(s.i.ipsunit) && take_program_unit(s);
  if (!s.l.lpsext) {
    if (!s.l.lpsnamed) set_numbered_name(s);
    if (s.out.file != nullptr && !unit_open_text_on(s.i.ipsunit, s.out, s.out.name)) return false;
    while (s.out.file == nullptr && !(hold_main_file(s) && open_named_output(s))) {
      if (!ask_file_name(s)) {
        console_free("PS_OPEN: console input ended before a file name was given; "
                     "no PostScript output for this plot");
        if (!s.held_file.empty()) let_go_output_file(s.held_file);
        s.held_file.clear();
        return false;
      }
    }
  }
  // A file this device opens outside a PLOPEN (a test's PS_OPEN) is
  // finished at the program's end too.
  finish_documents_at_exit();
  write_header(s);
  s.l.lpsopen = true;
  // Each header starts a document whose pages are counted from 1.
  s.i.npspage = 0;
  return true;
}

// The name a file of its own is opened on: a copy's whole name, the main
// output's psfile.
std::string own_name(const PsState& s) {
  return s.own_records ? s.out.name : std::string(trimmed_name(s));
}

// A name made absolute, so that a change of directory between two plots
// does not lead one to take up another directory's file.
std::string absolute_name(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(name), ec);
  return ec ? name : path.string();
}

// Where the closing records of a finished file begin, and the page count
// they give; false when the file does not end with "%%Trailer" and
// "%%Pages:" records as PS_CLOSE writes them (it was changed since).
bool find_trailer(const std::string& name, std::uint64_t& at, int& pages) {
  std::FILE* in = open_named_file(name, "rb");
  if (in == nullptr) return false;
  char tail[128];
  std::size_t n = 0;
  std::uint64_t size = 0;
  if (std::fseek(in, 0, SEEK_END) == 0) {
    const long end = std::ftell(in);
    if (end > 0) {
      size = static_cast<std::uint64_t>(end);
      const long from = end > static_cast<long>(sizeof tail) ? end - static_cast<long>(sizeof tail) : 0;
      if (std::fseek(in, from, SEEK_SET) == 0) n = std::fread(tail, 1, sizeof tail, in);
    }
  }
  std::fclose(in);
  const std::string_view text(tail, n);
  const std::size_t start = text.rfind("\n%%Trailer");
  if (start == std::string_view::npos) return false;
  std::string_view rest = text.substr(start + 1);
  const auto line = [&rest](std::string_view& out) {
    const std::size_t eol = rest.find('\n');
    if (eol == std::string_view::npos) return false;
    out = rest.substr(0, eol);
    if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
    rest.remove_prefix(eol + 1);
    return true;
  };
  std::string_view trailer, count;
  if (!line(trailer) || trailer != "%%Trailer" || !line(count) || !rest.empty() ||
      count.rfind("%%Pages:", 0) != 0)
    return false;
  count.remove_prefix(8);
  const std::size_t digits = count.find_first_not_of(' ');
  if (digits == std::string_view::npos || count.size() - digits > 9 ||
      count.find_first_not_of("0123456789", digits) != std::string_view::npos)
    return false;
  pages = std::stoi(std::string(count.substr(digits)));
  at = size - n + start + 1;
  return true;
}

// A later plot of the run opens the file this output finished: the file is
// taken up again after its last page, without its closing records, and
// the new pages follow ("Appending"), numbered on.  False when it cannot
// be: the file is then begun anew, as before.
bool take_up_finished(PsState& s) {
  if (s.finished.empty() || !s.l.lpsnamed) return false;
  const std::string name = own_name(s);
  const bool same = absolute_name(name) == s.finished;
  s.finished.clear();
  if (s.i.ipsunit < 0) s.i.ipsunit = s.chosen_unit;
  std::uint64_t at = 0;
  int pages = 0;
  if (!same || UNIT_IS_OPEN(s.i.ipsunit) || !find_trailer(name, at, pages)) return false;
  // The main output's file is held against the other plots again.
  if (!s.own_records && !hold_main_file(s)) return false;
  if (!outfile_resume(s.out, name, at)) return false;
  if (!unit_open_text_on(s.i.ipsunit, s.out, name)) {
    outfile_discard(s.out);
    return false;
  }
  finish_documents_at_exit();
  s.l.lpsext = false;
  s.l.lpsopen = true;
  s.i.npspage = pages;
  return true;
}

void report_page(PsState& s, bool appending) {
  start_record(s, appending ? " Appending PostScript to " : " Writing   PostScript to ");
  if (s.l.lpsext) {
    field_text(s.rec, "external file ...");
  } else {
    field_text(s.rec, "file  ");
    field_text(s.rec, shown_name(s));
    field_text(s.rec, " ...");
  }
  console_record(s.rec);
}

// A page number in I4; past 9999 with the digits it needs, since a DSC
// reader takes no asterisks for a page number.
void field_page(std::string& r, int n) {
  int width = 4;
  for (int k = n; k > 9999 && width < 10; k /= 10) ++width;
  field_i(r, n, width);
}

void write_prolog(PsState& s) {
  start_record(s, "%%Page: ");
  field_page(s.rec, s.i.npspage);
  field_x(s.rec, 2);
  field_page(s.rec, s.i.npspage);
  write_record(s, s.rec);
  write_record(s, "gsave  %Save current context");
  write_record(s, "% Define macros for drawing");
  write_record(s, "/rscal {10 div exch 10 div exch } bind def");
  write_record(s, "/M { rscal moveto } bind def");
  write_record(s, "/L { rscal lineto } bind def");
  write_record(s, "/SG { setgray } bind def");
  write_record(s, "/NP { newpath } bind def");
  write_record(s, "/SL { setlinewidth } bind def");
  write_record(s, "/CPSM { currentpoint stroke moveto } bind def");
  write_record(s, "/CFS  { closepath fill stroke } bind def");
  write_record(s, "/CO { 2 index 255 div 2 index 255 div 2 index 255 div");
  write_record(s, "      setrgbcolor pop pop pop } bind def");
  write_record(s, "/LAND { 0 790 translate -90 rotate } bind def");
  write_record(s, "");
  write_record(s, "% Set up for default line type and width");
  write_record(s, " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG");
}

// The page model's landscape turn, the height in I4.
void write_rotation(PsState& s) {
  write_record(s, "% Rotate and translate for Landscape format");
  s.rec.clear();
  field_trunc(s.rec, turn_height(s.page, s.r.psscale), 4);
  field_x(s.rec, 1);
  field_i(s.rec, 0, 4);
  field_text(s.rec, " translate ");
  field_i(s.rec, 90, 4);
  field_text(s.rec, " rotate");
  write_record(s, s.rec);
}

void begin_page(PsState& s, bool appending) {
  s.r.psxmin = s.r.psymin = 99999.0f;
  s.r.psxmax = s.r.psymax = -99999.0f;
  s.r.psxlast = s.r.psylast = NoPoint;
  report_page(s, appending);
  ++s.i.ipsfile;
  ++s.i.npspage;
  write_prolog(s);
  if (s.i.ipsorient == 1) write_rotation(s);
  s.l.lpspage = true;
  s.i.npsseg = 0;
}

void ps_pen(PsState& s, int ipen);
void ps_pattern(PsState& s, int ipat);
void ps_color(PsState& s, int icolor);

// A plot may have several pages, each ended by PLEND: drawing that comes
// after the end of a page begins the next one, with the pen, pattern and
// colour the plot core has already sent.  Without it the records would land
// between the page's bounding box and the trailer, outside every page.
void continue_page(PsState& s) {
  if (s.l.lpspage) return;
  begin_page(s, true);
  const PlPageAttributes& a = s.attributes;
  if (resend_pen(a)) ps_pen(s, a.pen);
  if (resend_pattern(a)) ps_pattern(s, a.pat);
  if (s.l.lpscolor && resend_color(a)) ps_color(s, a.color);
}

// ---- Drawing side --------------------------------------------------------------

// Grey of the k-th spectrum colour, from 0.1 (first) to 0.95 (last).  A
// spectrum of one colour gets the grey of a first colour instead of 0/0.
float spectrum_grey(int k) {
  const float step = std::bit_cast<float>(std::uint32_t{0x3F599999});  // just below 0.85
  float q = 0.0f;
  if (colori().nspec > 1) q = static_cast<float>(k - 1) / static_cast<float>(colori().nspec - 1);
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

void write_grey(PsState& s, float g) {
  start_record(s, " ");
  field_f(s.rec, g, 5, 2);
  field_text(s.rec, " SG");
  write_record(s, s.rec);
}

// ---- File side, on a state ------------------------------------------------------

void ps_setup(PsState& s, int lunps) {
  s.r.psxoff = PageOffsetPoints;
  s.r.psyoff = PageOffsetPoints;
  s.r.psscale = 0.0f;
  s.l.lpsnamed = true;
  s.l.lpsopen = false;
  s.l.lpspage = false;
  s.l.lpsext = false;
  s.i.npspage = 0;

  const int default_unit = plot_unit(this_plot(), PsDefaultUnit);
  if (lunps == 0) {
    s.i.ipsunit = default_unit;
    set_name(s, plot_file_name(this_plot(), "plot.ps"));
  } else if (lunps < 0) {
    s.i.ipsunit = default_unit;
    set_name(s, this_plot().id == 1 ? std::string("plot000.ps") : plot_file_name(this_plot(), "plot") + "_000.ps");
    s.l.lpsnamed = false;
  } else if (lunps <= 999 && lunps != LogUnit && !plot_1s_unit(lunps)) {
    s.i.ipsunit = lunps;
    std::string name = "plotunit";
    field_i(name, lunps, 3, 3);
    name += ".ps";
    set_name(s, name);
  } else {
    report_refused_unit(lunps);
    s.i.ipsunit = default_unit;
    set_name(s, plot_file_name(this_plot(), "plot.ps"));
  }
  s.chosen_unit = s.i.ipsunit;
}

void ps_endpage(PsState& s);

void ps_open(PsState& s) {
  if (!s.l.lpsopen) take_up_finished(s);
  const bool was_open = s.l.lpsopen;
  // A page still open (a replay begun on a page that was never ended) is
  // ended first: a page begun inside another would leave the file with more
  // %%Page records than pages shown, and its save and restore unbalanced.
  if (was_open && s.l.lpspage) ps_endpage(s);
  A_STRIP(" ", s.c.psfile);
  if (!was_open && !open_output(s)) return;
  begin_page(s, was_open);
}

void ps_init(PsState& s, const PlPage& page) {
  s.page = page;
  s.i.ipsorient = page.landscape ? 1 : 0;
  s.i.npsseg = 0;
  if (s.r.psscale == 0.0f) s.r.psscale = PointsPerInch;
  ps_open(s);
}

void ps_endpage(PsState& s) {
  if (!s.l.lpsopen || !s.l.lpspage) return;
  write_record(s, "stroke showpage grestore");
  if (s.r.psxmin > s.r.psxmax) {
    // Nothing drawn: the box still holds its reset values, whose F8.1
    // fields run together ("99999.0-99999.0"), where the document
    // conventions ask for four numbers, and 0 0 0 0 for an empty page.
    write_record(s, "%%BoundingBox: 0 0 0 0");
  } else {
    start_record(s, "%%BoundingBox: ");
    field_f(s.rec, s.r.psxmin, 8, 1);
    field_f(s.rec, s.r.psymin, 8, 1);
    field_f(s.rec, s.r.psxmax, 8, 1);
    field_f(s.rec, s.r.psymax, 8, 1);
    write_record(s, s.rec);
  }
  write_record(s, "");
  s.l.lpspage = false;
  s.i.npsseg = 0;
}

void ps_close(PsState& s) {
  if (!s.l.lpsopen) return;
  if (!s.held_file.empty()) {
    let_go_output_file(s.held_file);
    s.held_file.clear();
  }
  write_record(s, "%%Trailer");
  start_record(s, "%%Pages: ");
  field_page(s.rec, s.i.npspage);
  write_record(s, s.rec);
  s.closed_complete = true;
  if (!s.l.lpsext) {
    s.closed_complete = UNIT_CLOSE(s.i.ipsunit, true);
    // A write that failed was told when it failed; the file is not in place.
    if (!s.closed_complete) call_failed(PLT_FILE_FAILED);
    s.i.ipsunit = -1;
    // The main output's own file: written through `out` when a later plot
    // took it up again, and put in place here; remembered, complete, for
    // the next plot of the run.  A copy's file is its device's to finish.
    if (!s.own_records) {
      if (s.out.file != nullptr && !(s.closed_complete && outfile_close(s.out))) s.closed_complete = false;
      outfile_discard(s.out);
      s.finished = s.closed_complete ? absolute_name(own_name(s)) : std::string();
    }
  }
  s.l.lpsopen = false;
}

// ---- Drawing side, on a state ------------------------------------------------------

// The segment record; by value, so the device table's entry passes the
// ends in registers.
inline void ps_line(PsState& s, float x1, float y1, float x2, float y2) {
  if (!s.l.lpsopen) return;
  if (!s.l.lpspage) continue_page(s);
  PlPsR& r = s.r;
  PlPsI& i = s.i;
  const float px1 = page_points(x1, r.psscale, r.psxoff);
  const float py1 = page_points(y1, r.psscale, r.psyoff);
  const float px2 = page_points(x2, r.psscale, r.psxoff);
  const float py2 = page_points(y2, r.psscale, r.psyoff);
  if (path_full(i.npsseg)) stroke_pending(s);
  // "IX1 IY1 M IX2 IY2 L", or "IX2 IY2 L" where the path goes on: built in
  // place in the unit's stage, one record per segment.  Where the path goes
  // on, its first point is the last one, already in the box.
  const bool moves = !path_continues(i.npsseg, r.psxlast, r.psylast, px1, py1);
  if (moves) widen_box(r, px1, py1);
  widen_box(r, px2, py2);
  if (char* p = unit_record_begin(i.ipsunit, LongestLineRecord)) {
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
  ++i.npsseg;
}

void ps_polyline(PsState& s, const float x[], const float y[], int n, int ifill) {
  if (!s.l.lpsopen || n <= 1) return;
  continue_page(s);
  stroke_pending(s);
  for (int k = 1; k < n; ++k) ps_line(s, x[k - 1], y[k - 1], x[k], y[k]);
  if (ifill == 0) {
    write_record(s, " CPSM");
    s.i.npsseg = 0;
    return;
  }
  // In colour PostScript the fill takes the RGB colour set by PS_COLOR.
  float g = 0.0f;
  if (!s.l.lpscolor && colori().ncolors > 0) {
    g = fill_grey();
    write_grey(s, g);
  }
  write_record(s, " CFS");
  s.i.npsseg = 0;
  if (g != 0.0f) write_grey(s, 0.0f);
}

// Between pages an attribute is only remembered: the next page starts with it.
void ps_pen(PsState& s, int ipen) {
  s.attributes.pen = ipen;
  if (!s.l.lpsopen || !s.l.lpspage) return;
  stroke_pending(s);
  start_record(s, " ");
  field_f(s.rec, pen_points(ipen), 5, 2);
  field_text(s.rec, " SL");
  write_record(s, s.rec);
}

void ps_pattern(PsState& s, int ipat) {
  s.attributes.pat = ipat;
  if (!s.l.lpsopen || !s.l.lpspage) return;
  if (solid_pattern(ipat)) {
    stroke_pending(s);
    write_record(s, " [ ] 0 setdash");
  } else {
    int runs[16];
    const int m = drawn_dash_runs(ipat, runs);
    stroke_pending(s);
    start_record(s, " [");
    for (int k = 0; k < m; ++k) field_i(s.rec, runs[k], 3);
    write_record(s, s.rec);
    write_record(s, " ] 0 setdash");
  }
  s.i.npsseg = 0;
}

void ps_color(PsState& s, int icolor) {
  remember_color(s.attributes, icolor);
  if (!s.l.lpsopen || !s.l.lpscolor || !s.l.lpspage) return;
  stroke_pending(s);
  int ir = 0, ig = 0, ib = 0;
  device_rgb(icolor, ir, ig, ib);
  start_record(s, " ");
  for (int part : {ir, ig, ib}) field_i(s.rec, fitting_part(part), 5);
  field_text(s.rec, " CO");
  write_record(s, s.rec);
}

}  // namespace

// ---- The routines named by the system: the main output ------------------------------

void PS_SETUP(const int& lunps) { ps_setup(ps_main(), lunps); }

void PS_INIT() { ps_init(ps_main(), plot_page()); }

void PS_OPEN() {
  ps_main().page = plot_page();
  ps_open(ps_main());
}

void PS_ENDPAGE() { ps_endpage(ps_main()); }

void PS_CLOSE() { ps_close(ps_main()); }

void PS_FLUSH() {}

void PS_SETSCALE(const float& scale) { ps_main().r.psscale = scale * PointsPerInch; }

void A_STRIP(std::string_view ch, std::span<char> str) {
  if (ch.empty()) return;
  const auto first = std::find_if(str.begin(), str.end(), [&](char c) { return c != ch[0]; });
  if (first == str.begin() || first == str.end()) return;
  const auto tail = std::copy(first, str.end(), str.begin());
  std::fill(tail, str.end(), ' ');
}

void PS_LINE(const float& x1, const float& y1, const float& x2, const float& y2) {
  ps_line(ps_main(), x1, y1, x2, y2);
}

void PS_POLYLINE(const float x[], const float y[], const int& n, const int& ifill) {
  ps_polyline(ps_main(), x, y, n, ifill);
}

void PS_PEN(const int& ipen) { ps_pen(ps_main(), ipen); }

void PS_LINEPATTERN(const int& ipat) { ps_pattern(ps_main(), ipat); }

// The page model's dash runs (devices/page.cpp), into room for 16.
void BITPAT(const int& ipat, int& nruns, int iruns[]) { nruns = dash_runs(ipat, iruns); }

void PS_COLOR(const int& icolor) { ps_color(ps_main(), icolor); }

// ---- PostScript in the device table ------------------------------------------------

namespace {

PsState& state_of(void* self) { return *static_cast<PsState*>(self); }

void ps_open_entry(void* self, const PlOpenRequest& request) {
  PsState& s = state_of(self);
  if (request.first) {
    s.i.ipsunit = -1;
    s.i.ipsfile = 0;
    ps_setup(s, request.lunps);
    return;
  }
  if (s.l.lpsopen) ps_endpage(s);
  if (request.lunps < 0 || request.lunps != request.previous_lunps) {
    ps_close(s);
    ps_setup(s, request.lunps);
  }
}

void ps_finish(void* self) {
  PsState& s = state_of(self);
  ps_endpage(s);
  ps_close(s);
}

// ---- A PostScript file of its own (PLSAVE, KESTREL_OUTPUT) -----------------------
// The same device on a state that owns its records: the main PostScript
// output is left exactly as it was.

extern const PlDeviceOps PS_FILE_OPS;

// Units for the copies are taken from the top of the range downward; a
// copy holds its unit from its opening, before the unit itself is opened,
// so the copies already in the device list are asked too.
bool unit_taken(int unit) {
  const Plot& plot = this_plot();
  if (unit == plot_unit(plot, PsDefaultUnit) || unit == plot_unit(plot, LogUnit) || UNIT_IS_OPEN(unit)) return true;
  for (int d = FirstFileDevice; d < device_list().count; ++d) {
    const PlDevice& dev = device_list().devices[d];
    if (dev.ops == &PS_FILE_OPS && state_of(dev.self).chosen_unit == unit) return true;
  }
  return false;
}

int free_unit() {
  for (int unit = 999; unit > 100; --unit)
    if (!unit_taken(plot_unit(this_plot(), unit))) return plot_unit(this_plot(), unit);
  return -1;
}

void* ps_file_open(std::string_view name) {
  const int unit = free_unit();
  if (unit < 0) {
    call_failed(PLT_FILE_FAILED);
    console_free("*** No unit free for file " + std::string(name));
    return nullptr;
  }
  auto records = std::make_unique<PsRecords>();
  auto* s = new PsState{.c = records->c, .r = records->r, .i = records->i, .l = records->l};
  s->own_records = std::move(records);
  if (!outfile_open(s->out, name)) {
    delete s;
    return nullptr;
  }
  ps_setup(*s, 0);
  s->i.ipsunit = s->chosen_unit = unit;
  set_name(*s, name);
  s->l.lpsdev = true;
  s->l.lpscolor = true;
  return s;
}

// True when the file is complete and in place.
bool finish_file(PsState& s) {
  ps_endpage(s);
  const bool written = s.l.lpsopen;
  ps_close(s);
  // A file that is not complete, or cannot be put in place, leaves
  // nothing behind.
  const bool complete = written && s.closed_complete && outfile_close(s.out);
  outfile_discard(s.out);
  return complete;
}

void ps_file_finish_plot(void* self) {
  PsState& s = state_of(self);
  const bool complete = finish_file(s);
  s.finished = complete ? absolute_name(s.out.name) : std::string();
}

void ps_file_close(void* self) {
  PsState& s = state_of(self);
  finish_file(s);
  delete &s;
}

// The entries the main output and the copies share.
void begin_entry(void* self, const PlPage& page) { ps_init(state_of(self), page); }
void end_page_entry(void* self) { ps_endpage(state_of(self)); }
void line_entry(void* self, float x1, float y1, float x2, float y2) {
  ps_line(state_of(self), x1, y1, x2, y2);
}
void polyline_entry(void* self, const float x[], const float y[], int n, int ifill) {
  ps_polyline(state_of(self), x, y, n, ifill);
}
void pen_entry(void* self, int ipen) { ps_pen(state_of(self), ipen); }
void pattern_entry(void* self, int ipat) { ps_pattern(state_of(self), ipat); }
void color_entry(void* self, int icol) { ps_color(state_of(self), icol); }

const PlDeviceOps PS_FILE_OPS = {
    .name = "PostScript file",
    .open = [](void* self, const PlOpenRequest&) { ps_endpage(state_of(self)); },
    .begin = begin_entry,
    .end_page = end_page_entry,
    .close = ps_file_close,
    .finish_plot = ps_file_finish_plot,
    .line = line_entry,
    .polyline = polyline_entry,
    .pen = pen_entry,
    .pattern = pattern_entry,
    .color = color_entry,
};

}  // namespace

const PlDeviceOps PS_DEVICE = {
    .name = "PostScript",
    .open = ps_open_entry,
    .begin = begin_entry,
    .end_page = end_page_entry,
    .close = ps_finish,
    .finish_at_exit = ps_finish,
    .line = line_entry,
    .polyline = polyline_entry,
    .pen = pen_entry,
    .pattern = pattern_entry,
    .color = color_entry,
};

const PlFileDeviceOps PS_FILE_DEVICE = {
    .ending = ".ps", .ops = &PS_FILE_OPS, .open_file = ps_file_open};

void reset_postscript() {
  ps_main().c = {};
  ps_main().r = {};
  ps_main().i = {};
  ps_main().l = {};
  ps_main().chosen_unit = plot_unit(this_plot(), PsDefaultUnit);
  ps_main().page = PlPage{11.0f, 8.5f, true};
  ps_main().attributes = PlPageAttributes{};
  ps_main().out = PlOutFile{};
  ps_main().closed_complete = false;
  ps_main().finished.clear();
  ps_main().rec.clear();
}
