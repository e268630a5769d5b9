// Internal steps of libPlt shared between its modules: the low-level
// drawing road, the store, the clippers, the device drivers and the
// console layer.  Programs need only libPlt.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

// ---- Plot core: low-level road (record nothing) ------------------------------
// The device flags that follow from a device code.
void set_device_flags(int idev);
// What every plot and every replay starts from: pen 1, solid pattern and
// colour 1 forced onto the devices, the identity user transform, the pen
// at the origin and the clip window the whole page.
void reset_drawing_state();
// True between PLCLOSE and the next PLOPEN.
bool plot_is_closed();
void PLOT_1(const float& x, const float& y, const int& ifunc);
// The two console records of a pen function code that PLOTABS or PLOT_1
// cannot take: `text` and the code, then `at` and the point.
[[gnu::cold]] void report_function_code(std::string_view text, std::string_view at, int ifunc, float x,
                                        float y);
void POLYLINE_1(const float x[], const float y[], const int& n, const int& ifill);
void SET_SCL(const float& fx, const float& fy);
void SET_PEN(const int& ipen);
void SET_PAT(const int& ipat);
void SET_COLOR(const int& icol);
// The window given a pixel size, and the plot drawn again on the screen at
// the new scale.
void SET_WINSIZE(const int& nx, const int& ny);

// ---- Primitive store ---------------------------------------------------------------
void PUTPRIM(const int& code, const int& operand, const float& x, const float& y);
// A negative status starts a replay; each call then sets it to the count
// delivered so far, and to -1 once the replay is over.
void GETPRIM(int& status, int& code, int& operand, float& x, float& y);
// True when the replay just ended delivered less than the plot recorded: a
// frozen store, a failed log-file write, or a read error that ended it early.
bool replay_was_cut();
// PLCLOSE's end of the store: the log file closed (and so gone), the store
// empty, as the next plot begins it.
void close_store();
// Records 2 and 3 of a block; false when either record failed.
bool WR_ARRAY(const int& unit, const int& n, const int code[], const int val[], const float x[],
              const float y[]);
bool RD_ARRAY(const int& unit, const int& n, int code[], int val[], float x[], float y[]);

// ---- Coordinate transforms -------------------------------------------------------------
// The one definition of each transform; the public calls (XUSR2ABS,
// X_ABS2ZM, ...) and the drawing road use these.  Inline: every point of
// every line passes them.
// User to absolute: absolute = factor * user + origin, and back.
inline float x_usr2abs(float x) { return PL_PLOTR.xfac * x + PL_PLOTR.xorg; }
inline float y_usr2abs(float y) { return PL_PLOTR.yfac * y + PL_PLOTR.yorg; }
inline float x_abs2usr(float x) { return (x - PL_PLOTR.xorg) / PL_PLOTR.xfac; }
inline float y_abs2usr(float y) { return (y - PL_PLOTR.yorg) / PL_PLOTR.yfac; }
// Absolute to zoom: zoom = (offset + absolute) * zoom factor.
inline float x_abs2zm(float x) { return (PL_PLOTR.xzoff + x) * PL_PLOTR.xzfac; }
inline float y_abs2zm(float y) { return (PL_PLOTR.yzoff + y) * PL_PLOTR.yzfac; }

// The page from the sign of the screen fraction: 11 x 8.5 landscape for 0
// or more, 8.5 x 11 portrait below; the window's extent starts as the
// page (plt_base.cpp).
void set_page(float scrnfrac);
// The screen window's extent in absolute units, as the screen driver
// measures it.
void set_window_extent(float w, float h);

// ---- Clipping and zoom ---------------------------------------------------------------
void SET_CLIP(const float& xmin, const float& ymin, const float& xmax, const float& ymax);
int ICLIP_1(float& a0, float& b0, float& a1, float& b1, const float& edge, const float& sign);

// The clip window carried into zoom coordinates and held inside the page.
inline void clip_window(float& left, float& bottom, float& right, float& top) {
  left = x_abs2zm(PL_PLOTR.xclipmin);
  bottom = y_abs2zm(PL_PLOTR.yclipmin);
  right = x_abs2zm(PL_PLOTR.xclipmax);
  top = y_abs2zm(PL_PLOTR.yclipmax);
  if (left < 0.0f) left = 0.0f;
  if (bottom < 0.0f) bottom = 0.0f;
  if (right > PL_PLOTR.xpage) right = PL_PLOTR.xpage;
  if (top > PL_PLOTR.ypage) top = PL_PLOTR.ypage;
}

// A segment not wholly inside the window, cut edge by edge with ICLIP_1
// (set_subs_clip.cpp); false when nothing is left.
bool cut_at_edges(float& x0, float& y0, float& x1, float& y1, float left, float bottom,
                  float right, float top);

// A segment carried into zoom coordinates and clipped.  Inline: every
// segment of the road passes here, and most lie wholly inside.
inline void CLIP_LS(float& x0, float& y0, float& x1, float& y1, bool& visible) {
  float left, bottom, right, top;
  clip_window(left, bottom, right, top);
  // Both ends carried into zoom coordinates first, in locals, which no
  // store can alias.
  const float a0 = x_abs2zm(x0), b0 = y_abs2zm(y0);
  const float a1 = x_abs2zm(x1), b1 = y_abs2zm(y1);
  x0 = a0;
  y0 = b0;
  x1 = a1;
  y1 = b1;
  // Both ends strictly inside: each cut would keep the segment whole, so it
  // is visible unchanged (NaN fails these tests).
  visible = a0 > left && a1 > left && b0 > bottom && b1 > bottom && a0 < right && a1 < right &&
            b0 < top && b1 < top;
  if (!visible) visible = cut_at_edges(x0, y0, x1, y1, left, bottom, right, top);
}
// xout and yout have room for MaxPolyline vertices and are never written past it.
void CLIP_POLY0(const float x[], const float y[], const int& n, const float xc[], const float yc[],
                const int& nc, float xout[], float yout[], int& nout);
// A polygon in zoom coordinates clipped against the clip window: rejected
// or accepted whole by its bounding box, otherwise cut edge by edge.
void clip_polygon(const float x[], const float y[], const int& n, float xout[], float yout[],
                  int& nout);
void SET_ZOOM(float& xoff, float& yoff, float& xfac, float& yfac, const bool& laspect,
              const bool& lcursor);

// ---- PostScript device ----------------------------------------------------------------
void PS_SETUP(const int& lunps);
void PS_INIT();
void PS_OPEN();
void PS_ENDPAGE();
void PS_CLOSE();
void PS_FLUSH();
void PS_SETSCALE(const float& scale);
void A_STRIP(std::string_view ch, std::span<char> str);
void PS_LINE(const float& x1, const float& y1, const float& x2, const float& y2);
void PS_POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
void PS_PEN(const int& ipen);
void PS_LINEPATTERN(const int& ipat);
void BITPAT(const int& ipat, int& nruns, int iruns[]);
void PS_COLOR(const int& icolor);

// ---- Colour for the file devices (plt_color.cpp) --------------------------------------
// The red, green and blue a colour device draws internal colour index icol
// in: GETCOLORRGB's answer for it, or for colour 1 when the table is empty;
// -1 each (after GETCOLORRGB's message) when the index names no entry.
// The parts are not range-tested; a device holds them to 0 .. 255.
void device_rgb(int icol, int& r, int& g, int& b);

// ---- Screen device driver ---------------------------------------------------------------
void GW_SETUP(const float& scrnfrac);
void GW_INIT();
void GW_SETSIZE(const int& nx, const int& ny);
void GW_GETSIZE(int& nx, int& ny, float& scale);
void GW_CLOSE();
void GW_REVFLAG();
void GW_ENDPLOT();
void GW_FLUSH();
void GW_CLEAR();
void GW_DRAWTOSCREEN();
void GW_DRAWTOBUFFER();
void GW_SHOWBUFFER();
void GW_LINE(const float& x1, const float& y1, const float& x2, const float& y2);
void GW_POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
void GW_PEN(const int& ipen);
void GW_LINEPATTERN(const int& ipat);
void GW_COLOR(const int& icol);
void GW_BGCOLOR(const int& icol);
void GW_NEWCMAP();
// Entry k of the colour table was (re)defined: the screen forgets the
// window colour it holds for k and allocates one anew at k's next use.
void screen_forget_color(int k);
// ir, ig, ib come back -1 when the name is not known (or no window is open).
void GW_CNAME2RGB(std::string_view name, int& ir, int& ig, int& ib);
void GW_ALLOCRGBCOLOR(const int& ir, const int& ig, const int& ib, int& ipix);
void GW_CURS(float& x, float& y, int& key);
void G_STRIP(std::span<char> text, int& n);

// ---- Console records ---------------------------------------------------------------------
// Field forms.  Each appends to a record being built; a value that does not
// fit its field is written as w asterisks.
void field_text(std::string& rec, std::string_view text);
void field_i(std::string& rec, int value, int w);         // Iw
void field_i(std::string& rec, int value, int w, int m);  // Iw.m
// Iw.m written into out[0 .. w-1], for records built in a fixed buffer;
// returns out + w.  Built right to left in place; inline, since every
// PostScript segment record is made of these fields.
inline char* put_i(char* out, int value, int w, int m = 1) {
  if (w <= 0) return out;
  if (m < 0) m = 1;
  char* const end = out + w;
  char* p = end;
  std::uint32_t mag = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  const int room = value < 0 ? w - 1 : w;
  int n = 0;
  while (mag != 0 && n < room) {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
    ++n;
  }
  if (mag != 0 || (m > n ? m : n) > room) {
    for (p = out; p < end; ++p) *p = '*';
    return end;
  }
  for (; n < m; ++n) *--p = '0';
  if (value < 0) *--p = '-';
  while (p > out) *--p = ' ';
  return end;
}
void field_f(std::string& rec, float value, int w, int d);  // Fw.d
void field_x(std::string& rec, int n);                       // nX
// Free-format items: integer in 12 columns, real in 15, logical in 2.
void free_int(std::string& rec, int value);
void free_real(std::string& rec, float value);
void free_logical(std::string& rec, bool value);

// A free-format record: one blank, then the items as given.
void console_free(std::string_view items);
// A formatted record, written whole.
void console_record(std::string_view record);
// A prompt: the text with the cursor left after it.
void console_prompt(std::string_view text);
// A window-layer message: the error stream, then standard output.
void console_window_message(std::string_view text);
// One line of console input, without its terminator; false at end of input.
bool console_read_line(std::string& line);
// One line read into a fixed-length text: its first n characters, blank-padded.
bool console_read_text(std::span<char> text);

// Free-form number reading: blank- or comma-separated values, in order.
enum ReadOutcome { READ_OK = 0, READ_BAD = 1, READ_END = 2 };
ReadOutcome read_reals(std::string_view text, float values[], int n);
ReadOutcome read_ints(std::string_view text, int values[], int n);

// Text records built in place in a unit's stage, one copy fewer than
// UNIT_WRITE_TEXT and, record after record on one unit, without a call:
// the stage in use is lent out here (console_units.cpp).  unit_record_begin
// gives room for `longest` characters (nullptr when the unit cannot take a
// record now), unit_record_end ends the record at `end` with its line end.
// Nothing else may be written between the two.
struct PlRecordStage {
  int unit = 0;  // the unit whose stage is lent; 0 when none is
  char* at = nullptr;   // where the next record goes
  char* end = nullptr;  // the end of the stage
};
extern PlRecordStage PL_RECSTAGE;
char* unit_record_room(int unit, std::size_t longest);

inline char* unit_record_begin(int unit, std::size_t longest) {
  if (PL_RECSTAGE.unit == unit && static_cast<std::size_t>(PL_RECSTAGE.end - PL_RECSTAGE.at) > longest)
    return PL_RECSTAGE.at;
  return unit_record_room(unit, longest);
}

inline void unit_record_end(char* end) {
  *end = '\n';
  PL_RECSTAGE.at = end + 1;
}

// The store's log blocks: one binary record of two arrays of `count` 4-byte
// values each, written or read without gathering them first.
bool unit_write_binary_pair(int unit, const void* first, const void* second, int count);
bool unit_read_binary_pair(int unit, void* first, void* second, int count);

// An output file that replaces `name` only when complete (console_units_files.cpp):
// written under a temporary name of its own in the same directory, renamed
// into place by outfile_close when every write succeeded, removed
// otherwise.  Failures are told once on the console.
struct PlOutFile {
  std::FILE* file = nullptr;
  std::string name;       // the final name
  std::string temporary;  // the name written under
  bool failed = false;    // a write failed; the console has been told
};
bool outfile_open(PlOutFile& f, std::string_view name);
void outfile_write(PlOutFile& f, const void* data, std::size_t n);
void outfile_failed(PlOutFile& f);
// True when the file is complete and in place.
bool outfile_close(PlOutFile& f);
void outfile_discard(PlOutFile& f);
// A fresh temporary name beside `name`, the empty file created exclusively,
// for a writer that opens it itself (a unit); put_in_place renames it.
bool reserve_temporary_beside(std::string_view name, std::string& temporary);
bool put_in_place(const std::string& temporary, std::string_view name);
// "fig.svg" numbered: "fig000.svg", "fig001.svg", ... ("fig1000.svg" past
// 999), as numbered PostScript files are named.
std::string numbered_file_name(std::string_view name, int number);

// Name of the file open on a unit ("" when none).
std::string unit_filename(int unit);

// A binary unit on a file of this process's own, in the working directory,
// that no other process can reach and that no name leads to: it goes when
// the unit is closed or the process ends, however it ends.  `name` is the
// file's name in messages.  False when no such file can be made.
bool unit_open_private(int unit, std::string_view name);
// Starts a binary unit's stream afresh on the same file, through its
// descriptor: what the stream holds is written out first, and the result
// says whether every write since the unit was opened (or last started
// afresh) reached the file.  The unit is then at the file's start, as if
// just opened.  The way to read back what was written.
bool unit_reopen(int unit);

// ---- Program-start state ------------------------------------------------------------
// Every record and every module's private state as the program found them,
// for a caller that makes many programs' worth of plots in one process,
// each as if it were the first (the fuzz target, where each input must
// behave as it does alone).  Every unit is closed, keeping its file; no
// window may be open.  Each module resets what it owns.
void reset_library();                 // plt_base_reset.cpp: all of the below
void reset_plot_core();               // plt_base
void reset_pointer();                 // plt_base_window
void reset_store();                   // set_subs_store
void reset_postscript();              // ps_subs
void reset_screen_driver();           // gw_subs
void reset_colors();                  // plt_color
void reset_legacy();                  // plt_old
void reset_legacy_symbols();          // plt_old_symbol
void reset_units();                   // console_units
// ---- Legacy interface ---------------------------------------------------------------------
// Cosine and sine of an angle in degrees, right angles exact (the
// quarter-turn table), for legacy text and axes (plt_old_symbol.cpp).
void legacy_direction(float angle, float& c, float& s);

// ---- Legacy font (plt_old_font.cpp, generated) ----------------------------------------
// Index entry per 7-bit code: start byte * 32 + (count - 1); the stroke
// stream holds two bytes per word, the high byte first.
constexpr int LegacyFontBytes = 935;
constexpr int LegacyFontWords = (LegacyFontBytes + 1) / 2;
extern const unsigned short LEGACY_FONT_INDEX[128];
extern const unsigned short LEGACY_FONT_STROKES[LegacyFontWords];

// ---- Numbers (plt_font.cpp) -------------------------------------------------------------
// 10^k in single precision by repeated multiplication (inf once it
// overflows, 1/10^-k for negative k).
float power_of_ten(long long k);
// The characters PLNUMBABS and NUMBER draw for a finite value with ndig
// digits after the point (0: a point after the rounded integer, -1: the
// rounded integer, below -1: its -ndig-1 last digits cut off).
std::string number_characters(float value, int ndig);

// ---- Stroke fonts (plt_font_glyphs.cpp, generated by tools/fonts/make_glyphs.py) ----
// 92 glyphs per character font, 20 stroke words each, indexed by the
// position of the character in FONT_CHARSET; 14 marker symbols.
constexpr int FontGlyphs = 92;
constexpr int FontWords = 20;
constexpr int FontSymbols = 14;
extern const char FONT_CHARSET[FontGlyphs + 1];
extern const int FONT_UPRIGHT[FontGlyphs][FontWords];
extern const int FONT_SLANTED[FontGlyphs][FontWords];
extern const int FONT_MATH[FontGlyphs][FontWords];
extern const int FONT_SYMBOLS[FontSymbols][FontWords];
