// libPlt: two-dimensional line graphics for scientific and engineering
// programs.  Every public call takes its arguments by reference; texts in
// are blank-padded and carry their length, texts out are spans whose size
// is the declared length.
#pragma once

// std::span and std::string_view in the calls below need C++20.
#if !defined(__cplusplus) || (__cplusplus < 202002L && !(defined(_MSVC_LANG) && _MSVC_LANG >= 202002L))
#error "libPlt.h needs C++20: compile with -std=c++20 (CMake: the target libPlt::Plt brings it)"
#else  // the rest of the header, which an older standard would only bury the message under

// The version of libPlt, the one place it is written: CMake's project
// version is read from these three lines.
#define LIBPLT_VERSION_MAJOR 1
#define LIBPLT_VERSION_MINOR 1
#define LIBPLT_VERSION_PATCH 0

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "plt_records.h"

// ---- Plot lifecycle -------------------------------------------------------
PLT_API void PLINITIALIZE();
PLT_API void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev);
PLT_API void PLEND();
PLT_API void PLFLUSH();
PLT_API void PLCLOSE();
// The version of the library the program runs with (LIBPLT_VERSION_* are
// those of the header it was compiled with).
PLT_API void GETVERSION(int& major, int& minor, int& patch);
// The outcome of the calling thread's plot's last call that can fail (a
// value, name or plot id it refuses, a file it makes, writes or finishes,
// the pointer; docs/reference.md lists them), which sets it afresh as it
// returns.  A call that cannot fail leaves it; so does a drawing call of
// the road (PLOT, POLYLINE, ...), whose refusals, like a write error met
// while drawing, make it worse until the next call that sets it.  The
// plot-table calls (PLSELECT, PLFREEPLOT) set it only when they fail, on
// the plot the thread is on.  The worst of a call's failures (every
// message of the library is at least a refusal):
constexpr int PLT_OK = 0;           // done as asked
constexpr int PLT_REFUSED = 1;      // refused or left undone, and told why (a name, a closed plot)
constexpr int PLT_FILE_FAILED = 2;  // a file could not be made, written whole or put in place
constexpr int PLT_STOPPED = 3;      // a condition that ends the program, heard by a program that went on
PLT_API int PLSTATUS();

// ---- Several plots ---------------------------------------------------------
// Every call acts on the calling thread's current plot: plot 1 (the
// program's first plot, whose state the records of plt_records.h are)
// until the thread selects another.  PLNEWPLOT makes a plot, initialized
// as after PLINITIALIZE, and returns its id (2, 3, ...; an id is never
// given twice); PLSELECT makes it the calling thread's current plot;
// PLFREEPLOT closes it as PLCLOSE would and frees it (plot 1 is never
// freed).  A plot is drawn by one thread at a time.  A bad id is told on
// the console and nothing is done.
PLT_API int PLNEWPLOT();
PLT_API void PLSELECT(const int& id);
PLT_API int PLCURRENTPLOT();
PLT_API void PLFREEPLOT(const int& id);

// ---- Pen motion and transforms ---------------------------------------------
PLT_API void PLOT(const float& x, const float& y, const int& ifunc);
PLT_API void PLOTABS(const float& x, const float& y, const int& ifunc);
PLT_API void POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
PLT_API void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill);
PLT_API void NEWORIGIN(const float& x, const float& y);
PLT_API void NEWFACTOR(const float& f);
PLT_API void NEWFACTORS(const float& fx, const float& fy);
PLT_API void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac);
PLT_API float XUSR2ABS(const float& x);
PLT_API float YUSR2ABS(const float& y);
PLT_API float XABS2USR(const float& x);
PLT_API float YABS2USR(const float& y);
PLT_API void NEWPEN(const int& ipen);
PLT_API void NEWPAT(const int& ipat);

// ---- Replay ------------------------------------------------------------------
PLT_API void REPLOT(const int& idev);
// Writes the plot drawn so far, replayed from the store, into a file whose
// format follows the name's ending: .ps, .pdf, .svg or .png.
PLT_API void PLSAVE(std::string_view name);

// ---- Clipping and zoom ---------------------------------------------------------
PLT_API void NEWCLIP(const float& xmin, const float& xmax, const float& ymin, const float& ymax);
PLT_API void NEWCLIPABS(const float& xmin, const float& xmax, const float& ymin, const float& ymax);
PLT_API void CLRCLIP();
PLT_API void GETCLIP(float& xmin, float& xmax, float& ymin, float& ymax);
PLT_API void GETCLIPABS(float& xmin, float& xmax, float& ymin, float& ymax);
PLT_API float X_ABS2ZM(const float& x);
PLT_API float Y_ABS2ZM(const float& y);
PLT_API float X_ZM2ABS(const float& x);
PLT_API float Y_ZM2ABS(const float& y);
PLT_API void NEWZOOMABS(const float& xoff, const float& yoff, const float& xfac, const float& yfac);
PLT_API void GETZOOMABS(float& xoff, float& yoff, float& xfac, float& yfac);
PLT_API void CLRZOOM();
PLT_API void USETZOOM(const bool& laspect, const bool& lcursor);

// ---- Grid, queries, pointer, erase and buffers ---------------------------------
PLT_API void PLGRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
                    const float yd[], const int& lmask);
PLT_API void PLGRIDABS(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
                       const float yd[], const int& lmask);
PLT_API void GETPEN(int& ipen);
PLT_API void GETPAT(int& ipat);
PLT_API void GETORIGIN(float& x, float& y);
PLT_API void GETFACTORS(float& fx, float& fy);
PLT_API void GETUSERTRANS(float& xorg, float& yorg, float& xfac, float& yfac);
PLT_API void GETLASTXY(float& x, float& y);
PLT_API void GETLASTXYABS(float& x, float& y);
PLT_API void GETCURSORXYABS(float& x, float& y, char& key);
PLT_API void GETCURSORXY(float& x, float& y, char& key);
PLT_API void GETWINSIZE(float& w, float& h);
PLT_API void GETPAGESIZE(float& w, float& h);
PLT_API void GETREVVIDEO(bool& flag);
PLT_API void WINERASE();
PLT_API void DRAWTOSCREEN();
PLT_API void DRAWTOBUFFER();
PLT_API void SHOWBUFFER();

// ---- Colour ------------------------------------------------------------------------
PLT_API void NEWCOLOR(const int& icolor);
PLT_API void GETCOLOR(int& icolor);
PLT_API void GETCOLORINDEX(int& index);
PLT_API void NEWCOLORNAME(std::string_view name);
PLT_API void NEWCOLORRGB(const int& ir, const int& ig, const int& ib);
PLT_API void GETCOLORRGB(const int& icolor, int& ir, int& ig, int& ib, std::span<char> name);
PLT_API void GETNUMCOLOR(int& n);
PLT_API void GETNUMSPECTRUM(int& n);
PLT_API void COLORMAPDEFAULT();
PLT_API void CONVRT2UC(std::span<char> str);
PLT_API void LWR2UPR(std::span<char> str);
PLT_API void COLORSPECTRUMHUES(const int& ncols, std::string_view hues);
PLT_API void COLORSPECTRUMTRP(const int& ncols, const int& nbase, const int irgbbase[], const float colwidth[]);
PLT_API void COLORSPECTRUMRGB(const int& ncols, const int irgb[]);

// ---- Text, symbols and numbers --------------------------------------------------------
PLT_API void PLCHARABS(const float& x, const float& y, const float& size, std::string_view text,
                       const float& angle, const int& nchar);
PLT_API void PLSLANABS(const float& x, const float& y, const float& size, std::string_view text,
                       const float& angle, const int& nchar);
PLT_API void PLMATHABS(const float& x, const float& y, const float& size, std::string_view text,
                       const float& angle, const int& nchar);
PLT_API void PLSYMBABS(const float& x, const float& y, const float& size, const int& isym,
                       const float& angle, const int& iconnect);
PLT_API void PLNUMBABS(const float& x, const float& y, const float& size, const float& value,
                       const float& angle, const int& ndig);
PLT_API void PLCHAR(const float& x, const float& y, const float& size, std::string_view text,
                    const float& angle, const int& nchar);
PLT_API void PLSLAN(const float& x, const float& y, const float& size, std::string_view text,
                    const float& angle, const int& nchar);
PLT_API void PLMATH(const float& x, const float& y, const float& size, std::string_view text,
                    const float& angle, const int& nchar);
PLT_API void PLSYMB(const float& x, const float& y, const float& size, const int& isym,
                    const float& angle, const int& iconnect);
PLT_API void PLNUMB(const float& x, const float& y, const float& size, const float& value,
                    const float& angle, const int& ndig);
// The escape character of this plot's text (its first character; a blank
// or empty text: none, text is drawn as written).
PLT_API void PLESCAPE(std::string_view esc);

// ---- Graphs ------------------------------------------------------------------------------------
// A labelled axes box on the page for data from xmin to xmax and ymin to
// ymax (ilog: 0 linear, 1 log x, 2 log y, 3 both), ticks and labels chosen
// to fit; afterwards the user transform and the clip window are the box's,
// so that the program draws in data units (log10 of them on a log axis).
PLT_API void PLGRAPH(const float& xmin, const float& xmax, const float& ymin, const float& ymax,
                     const int& ilog, std::string_view xtitle, std::string_view ytitle,
                     std::string_view title);
// A data line through n points in data units, any n; a marker isym
// (0 to 13) on every point, none for isym below 0.
PLT_API void PLDATA(const float x[], const float y[], const int& n, const int& isym);
// PLGRAPH with limits from n data points: their smallest and largest
// values widened to whole steps of 1, 2 or 5 times a power of ten (whole
// decades on a log axis).
PLT_API void PLAUTOGRAPH(const float x[], const float y[], const int& n, const int& ilog, std::string_view xtitle,
                         std::string_view ytitle, std::string_view title);
// The look of the graphs that follow: 0 classic (the default), 1 modern
// (pens that grow with text and marker sizes, frame and ticks to match).
PLT_API void PLLOOK(const int& ilook);
// PLGRAPH for limits in double precision: an axis whose values share
// their leading digits (time stamps) is labelled less an offset, which
// stands at the axis's end.
PLT_API void PLGRAPHD(const double& xmin, const double& xmax, const double& ymin, const double& ymax,
                      const int& ilog, std::string_view xtitle, std::string_view ytitle, std::string_view title);
// PLDATA for data in double precision (less the offsets of PLGRAPHD).
PLT_API void PLDATAD(const double x[], const double y[], const int& n, const int& isym);
// The next PLGRAPH draws its box in panel k (1 .. nx*ny, row by row from
// the top left) of an nx by ny grid of the page; k = 0 the whole page.
PLT_API void PLPANEL(const int& nx, const int& ny, const int& k);
// Markers only: marker isym (below 0: the graph's next) of size inches
// (0: 0.1) at each of n points in data units.
PLT_API void PLSCATTER(const float x[], const float y[], const int& n, const int& isym, const float& size);
// A step line through n points: each value held from its point to the
// next (iwhere 0), from the point before to its own (1), or between the
// midpoints (2).
PLT_API void PLSTEP(const float x[], const float y[], const int& n, const int& iwhere);
// Error bars at n points, from value - elo to value + ehi, along x
// (idir 1) or y (2), with caps cap inches across (0: none).
PLT_API void PLERRBARS(const float x[], const float y[], const int& n, const float elo[], const float ehi[],
                       const int& idir, const float& cap);
// A band filled between the curves ylo and yhi over n points x.
PLT_API void PLBAND(const float x[], const float ylo[], const float yhi[], const int& n);
// The name of the next series, listed by PLLEGEND.
PLT_API void PLLABEL(std::string_view text);
// The style of the next series: colour (0: the graph's next), line
// pattern, pen, marker size in inches (0: 0.1), filled markers (1) or
// outlines (0).
PLT_API void PLSTYLE(const int& icolor, const int& ipat, const int& ipen, const float& size, const int& ifill);
// A framed legend of the graph's named series inside its box: corner 1
// top right, 2 top left, 3 bottom left, 4 bottom right, 0 where it
// covers least of the data.
PLT_API void PLLEGEND(const int& corner);

// ---- Legacy pen-plotter interface ---------------------------------------------------------
PLT_API void PLOTS(const int& ibuf, const int& ips, const int& iscr);
PLT_API void PLOTON();
PLT_API void PLOTOF();
PLT_API void ERASE();
PLT_API void FACTOR(const float& f);
PLT_API void WHERE(float& x, float& y, float& f);
PLT_API void WHEREC(float& x, float& y);
PLT_API void WINPIX(int& nx, int& ny, float& scale);
PLT_API void GETWINPIX(int& nx, int& ny, float& scale);
PLT_API void GRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
                  const float yd[], const int& lmask);
PLT_API void COLOR(const int& kcolor);
PLT_API void SETCOL(const int& kcolor, const float& r, const float& g, const float& b);
PLT_API int IRAM(const int& i, const int& n, const int& mask);
PLT_API void SYMBOL(const float& x, const float& y, const float& height, std::string_view text,
                    const float& angle, const int& nchar);
PLT_API void SYMBL(const float& x, const float& y, const float& height, const int& isym,
                   const float& angle, const int& nc);
PLT_API void NUMBER(const float& x, const float& y, const float& height, const float& value,
                    const float& angle, const int& ndec);
PLT_API void SOFFSET(const float& scale, const float& cosa, const float& sina, float xtab[], float ytab[]);
PLT_API void SCALE(float array[], const float& axlen, const int& npts, const int& inc);
PLT_API void AXIS(const float& x, const float& y, std::string_view title, const int& nc,
                  const float& axlen, const float& angle, const float& firstv, const float& deltav);
PLT_API void AXIS2(const float& x, const float& y, std::string_view title, const int& nc,
                   const float& chfac, const float& axlen, const float& dtic, const float& angle,
                   const float& firstv, const float& deltav);
PLT_API void LINE(const float xarray[], const float yarray[], const int& npts, const int& inc,
                  const int& lintyp, const int& inteq);
PLT_API void CURVE(const float xarray[], const float yarray[], const int& n, const float& delta);

// ---- Console dialogue ---------------------------------------------------------------------------
// Questions and answers on the console, built by the library's own rules.
// A free-format record: one blank, then the text.
PLT_API void CONSOLE_WRITE(std::string_view text);
// A record written as given.
PLT_API void CONSOLE_RECORD(std::string_view record);
// A prompt: the text, with the cursor left after it for the answer.
PLT_API void CONSOLE_PROMPT(std::string_view text);
// One console line read into a fixed-length text: its first characters,
// blank-padded.  False at the end of input (the text is then all blanks).
PLT_API bool CONSOLE_READ(std::span<char> text);
// An answer read as an integer from the first `length` characters of one
// line: a blank answer gives `fallback`.  False at the end of input or
// when the answer is not an integer; value is then unchanged.
PLT_API bool CONSOLE_READ_INT(const int& length, const int& fallback, int& value);
// n values read in free form from a text (separated by blanks or commas):
// 0 when all were read, 1 when one is not a number, 2 when the text ends first.
PLT_API int READ_INTS(std::string_view text, int values[], const int& n);
PLT_API int READ_REALS(std::string_view text, float values[], const int& n);
// An integer written into a text as a field of the text's length,
// right-aligned; asterisks when it does not fit (7 into 4 characters: "   7").
PLT_API void FIELD_I(const int& value, std::span<char> text);

// ---- File units ------------------------------------------------------------------------------
// Unit 80 is the PostScript device's default output and 81 the primitive
// log file; other numbers belong to the calling program.
PLT_API bool UNIT_IS_OPEN(const int& unit);
PLT_API bool UNIT_OPEN_TEXT(const int& unit, std::string_view filename);
PLT_API bool UNIT_OPEN_BINARY(const int& unit, std::string_view filename);
PLT_API bool UNIT_WRITE_TEXT(const int& unit, std::string_view record);
PLT_API bool UNIT_WRITE_BINARY(const int& unit, const int values[], const int& count);
PLT_API bool UNIT_WRITE_BINARY(const int& unit, const float values[], const int& count);
PLT_API bool UNIT_READ_BINARY(const int& unit, const int& count, int dest[]);
PLT_API bool UNIT_READ_BINARY(const int& unit, const int& count, float dest[]);
PLT_API bool UNIT_REWIND(const int& unit);
PLT_API bool UNIT_CLOSE(const int& unit, const bool& keep);

// ---- Conditions that end the program, and the library's messages ----------------
// A few conditions leave the library nothing sound to go on with: a
// spectrum that cannot be built, a window the window system refuses (a
// damaged primitive store met by a replay is told, and the replay goes as
// far as it can).  By default each writes its
// message and ends the program.  A program that would rather go on
// chooses so once, before it plots; the call that meets the condition then
// ends without changing anything more, and PLCLOSE still finishes every file.
//
// C++: after plt_throw_on_stop(true) the call throws PltError; what() is
// the message, status the exit status the program would have ended with.
struct PLT_API PltError : std::runtime_error {
  PltError(const std::string& message, int exit_status);
  int status;
};
PLT_API void plt_throw_on_stop(bool on);

// C, through the Fortran entry points (plot_, colorspectrumtrp_, ...):
// the handler hears the message and the status, then the entry point
// returns.  The message handler, when one is named, takes every message the
// library writes on its own account (" NEWCOLOR: color index out of
// bounds: ...", without the leading blank) instead of standard output;
// prompts, dialogues and the program's own CONSOLE_ records stay on the
// console.  A null pointer restores the default.  One plotting thread: the
// handlers are called in it.
extern "C" {
typedef void (*PltStopHandler)(const char* message, int status);
typedef void (*PltMessageHandler)(const char* message);
PLT_API void plt_set_stop_handler(PltStopHandler handler);
PLT_API void plt_set_message_handler(PltMessageHandler handler);
}


// The plot a PlPlot object or a Python Plot draws on, held for one call
// without changing the thread's current plot: plt_hold_plot gives what
// plt_release_plot needs to put back (null, after a message, when the id
// names no plot; plt_release_plot(null) does nothing).
extern "C" {
PLT_API void* plt_hold_plot(int id);
PLT_API void plt_release_plot(void* held);
}

// One call of this header made on plot `id`, without changing the
// thread's current plot: plt_draw_on(id, PLOTABS, 1.0f, 1.0f, 3).  When
// `id` names no plot, after the message, nothing is called (a value call
// gives its type's zero).
template <typename Call, typename... Args>
decltype(auto) plt_draw_on(int id, Call&& call, Args&&... args) {
  struct Held {
    explicit Held(int plot) : on(plt_hold_plot(plot)) {}
    ~Held() { plt_release_plot(on); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    void* on;
  };
  const Held held(id);
  using Result = decltype(call(static_cast<Args&&>(args)...));
  if constexpr (std::is_void_v<Result>) {
    if (held.on) call(static_cast<Args&&>(args)...);
  } else {
    return held.on ? call(static_cast<Args&&>(args)...) : Result{};
  }
}

// A plot of its own for C++: made at construction, freed at destruction,
// every call of this header made on it by `plot(CALL, arguments...)`:
//
//   PlPlot plot;
//   plot(PLOPEN, 0.0f, 0, 2);  plot(PLOTABS, 1.0f, 1.0f, 3);  plot(PLCLOSE);
//
// No thread's current plot changes; different PlPlot objects may draw in
// different threads at once, one thread at a time each.
class PlPlot {
 public:
  PlPlot() : id_(PLNEWPLOT()) {}
  ~PlPlot() {
    if (id_ > 1) PLFREEPLOT(id_);
  }
  PlPlot(PlPlot&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  PlPlot(const PlPlot&) = delete;
  PlPlot& operator=(const PlPlot&) = delete;
  PlPlot& operator=(PlPlot&&) = delete;

  int id() const { return id_; }

  template <typename Call, typename... Args>
  decltype(auto) operator()(Call&& call, Args&&... args) const {
    return plt_draw_on(id_, static_cast<Call&&>(call), static_cast<Args&&>(args)...);
  }

 private:
  int id_;
};

#endif  // C++20
