// libPlt: two-dimensional line graphics for scientific and engineering
// programs.  Every public call takes its arguments by reference; texts in
// are blank-padded and carry their length, texts out are spans whose size
// is the declared length.
#pragma once

#include <span>
#include <string_view>

#include "plt_records.h"

// ---- Plot lifecycle -------------------------------------------------------
void PLINITIALIZE();
void PLOPEN(const float& scrnfrac, const int& lunps, const int& idev);
void PLEND();
void PLFLUSH();
void PLCLOSE();

// ---- Pen motion and transforms ---------------------------------------------
void PLOT(const float& x, const float& y, const int& ifunc);
void PLOTABS(const float& x, const float& y, const int& ifunc);
void POLYLINE(const float x[], const float y[], const int& n, const int& ifill);
void POLYLINEABS(const float x[], const float y[], const int& n, const int& ifill);
void NEWORIGIN(const float& x, const float& y);
void NEWFACTOR(const float& f);
void NEWFACTORS(const float& fx, const float& fy);
void NEWUSERTRANS(const float& xorg, const float& yorg, const float& xfac, const float& yfac);
float XUSR2ABS(const float& x);
float YUSR2ABS(const float& y);
float XABS2USR(const float& x);
float YABS2USR(const float& y);
void NEWPEN(const int& ipen);
void NEWPAT(const int& ipat);

// ---- Replay ------------------------------------------------------------------
void REPLOT(const int& idev);
// Writes the plot drawn so far, replayed from the store, into a file whose
// format follows the name's ending: .ps, .pdf, .svg or .png.
void PLSAVE(std::string_view name);

// ---- Clipping and zoom ---------------------------------------------------------
void NEWCLIP(const float& xmin, const float& xmax, const float& ymin, const float& ymax);
void NEWCLIPABS(const float& xmin, const float& xmax, const float& ymin, const float& ymax);
void CLRCLIP();
void GETCLIP(float& xmin, float& xmax, float& ymin, float& ymax);
void GETCLIPABS(float& xmin, float& xmax, float& ymin, float& ymax);
float X_ABS2ZM(const float& x);
float Y_ABS2ZM(const float& y);
float X_ZM2ABS(const float& x);
float Y_ZM2ABS(const float& y);
void NEWZOOMABS(const float& xoff, const float& yoff, const float& xfac, const float& yfac);
void GETZOOMABS(float& xoff, float& yoff, float& xfac, float& yfac);
void CLRZOOM();
void USETZOOM(const bool& laspect, const bool& lcursor);

// ---- Grid, queries, pointer, erase and buffers ---------------------------------
void PLGRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
            const float yd[], const int& lmask);
void PLGRIDABS(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
               const float yd[], const int& lmask);
void GETPEN(int& ipen);
void GETPAT(int& ipat);
void GETORIGIN(float& x, float& y);
void GETFACTORS(float& fx, float& fy);
void GETUSERTRANS(float& xorg, float& yorg, float& xfac, float& yfac);
void GETLASTXY(float& x, float& y);
void GETLASTXYABS(float& x, float& y);
void GETCURSORXYABS(float& x, float& y, char& key);
void GETCURSORXY(float& x, float& y, char& key);
void GETWINSIZE(float& w, float& h);
void GETPAGESIZE(float& w, float& h);
void GETREVVIDEO(bool& flag);
void WINERASE();
void DRAWTOSCREEN();
void DRAWTOBUFFER();
void SHOWBUFFER();

// ---- Colour ------------------------------------------------------------------------
void NEWCOLOR(const int& icolor);
void GETCOLOR(int& icolor);
void GETCOLORINDEX(int& index);
void NEWCOLORNAME(std::string_view name);
void NEWCOLORRGB(const int& ir, const int& ig, const int& ib);
void GETCOLORRGB(const int& icolor, int& ir, int& ig, int& ib, std::span<char> name);
void GETNUMCOLOR(int& n);
void GETNUMSPECTRUM(int& n);
void COLORMAPDEFAULT();
void CONVRT2UC(std::span<char> str);
void LWR2UPR(std::span<char> str);
void COLORSPECTRUMHUES(const int& ncols, std::string_view hues);
void COLORSPECTRUMTRP(const int& ncols, const int& nbase, const int irgbbase[], const float colwidth[]);
void COLORSPECTRUMRGB(const int& ncols, const int irgb[]);

// ---- Text, symbols and numbers --------------------------------------------------------
void PLCHARABS(const float& x, const float& y, const float& size, std::string_view text,
               const float& angle, const int& nchar);
void PLSLANABS(const float& x, const float& y, const float& size, std::string_view text,
               const float& angle, const int& nchar);
void PLMATHABS(const float& x, const float& y, const float& size, std::string_view text,
               const float& angle, const int& nchar);
void PLSYMBABS(const float& x, const float& y, const float& size, const int& isym,
               const float& angle, const int& iconnect);
void PLNUMBABS(const float& x, const float& y, const float& size, const float& value,
               const float& angle, const int& ndig);
void PLCHAR(const float& x, const float& y, const float& size, std::string_view text,
            const float& angle, const int& nchar);
void PLSLAN(const float& x, const float& y, const float& size, std::string_view text,
            const float& angle, const int& nchar);
void PLMATH(const float& x, const float& y, const float& size, std::string_view text,
            const float& angle, const int& nchar);
void PLSYMB(const float& x, const float& y, const float& size, const int& isym,
            const float& angle, const int& iconnect);
void PLNUMB(const float& x, const float& y, const float& size, const float& value,
            const float& angle, const int& ndig);

// ---- Legacy pen-plotter interface ---------------------------------------------------------
void PLOTS(const int& ibuf, const int& ips, const int& iscr);
void PLOTON();
void PLOTOF();
void ERASE();
void FACTOR(const float& f);
void WHERE(float& x, float& y, float& f);
void WHEREC(float& x, float& y);
void WINPIX(int& nx, int& ny, float& scale);
void GETWINPIX(int& nx, int& ny, float& scale);
void GRID(const float& x, const float& y, const int& nx, const float xd[], const int& ny,
          const float yd[], const int& lmask);
void COLOR(const int& kcolor);
void SETCOL(const int& kcolor, const float& r, const float& g, const float& b);
int IRAM(const int& i, const int& n, const int& mask);
void SYMBOL(const float& x, const float& y, const float& height, std::string_view text,
            const float& angle, const int& nchar);
void SYMBL(const float& x, const float& y, const float& height, const int& isym,
           const float& angle, const int& nc);
void NUMBER(const float& x, const float& y, const float& height, const float& value,
            const float& angle, const int& ndec);
void SOFFSET(const float& scale, const float& cosa, const float& sina, float xtab[], float ytab[]);
void SCALE(float array[], const float& axlen, const int& npts, const int& inc);
void AXIS(const float& x, const float& y, std::string_view title, const int& nc,
          const float& axlen, const float& angle, const float& firstv, const float& deltav);
void AXIS2(const float& x, const float& y, std::string_view title, const int& nc,
           const float& chfac, const float& axlen, const float& dtic, const float& angle,
           const float& firstv, const float& deltav);
void LINE(const float xarray[], const float yarray[], const int& npts, const int& inc,
          const int& lintyp, const int& inteq);
void CURVE(const float xarray[], const float yarray[], const int& n, const float& delta);

// ---- Console dialogue ---------------------------------------------------------------------------
// Questions and answers on the console, built by the library's own rules.
// A free-format record: one blank, then the text.
void CONSOLE_WRITE(std::string_view text);
// A record written as given.
void CONSOLE_RECORD(std::string_view record);
// A prompt: the text, with the cursor left after it for the answer.
void CONSOLE_PROMPT(std::string_view text);
// One console line read into a fixed-length text: its first characters,
// blank-padded.  False at the end of input (the text is then all blanks).
bool CONSOLE_READ(std::span<char> text);
// An answer read as an integer from the first `length` characters of one
// line: a blank answer gives `fallback`.  False at the end of input or
// when the answer is not an integer; value is then unchanged.
bool CONSOLE_READ_INT(const int& length, const int& fallback, int& value);
// n values read in free form from a text (separated by blanks or commas):
// 0 when all were read, 1 when one is not a number, 2 when the text ends first.
int READ_INTS(std::string_view text, int values[], const int& n);
int READ_REALS(std::string_view text, float values[], const int& n);
// An integer written into a text as a field of the text's length,
// right-aligned; asterisks when it does not fit (7 into 4 characters: "   7").
void FIELD_I(const int& value, std::span<char> text);

// ---- File units ------------------------------------------------------------------------------
// Unit 80 is the PostScript device's default output and 81 the primitive
// log file; other numbers belong to the calling program.
bool UNIT_IS_OPEN(const int& unit);
bool UNIT_OPEN_TEXT(const int& unit, std::string_view filename);
bool UNIT_OPEN_BINARY(const int& unit, std::string_view filename);
bool UNIT_WRITE_TEXT(const int& unit, std::string_view record);
bool UNIT_WRITE_BINARY(const int& unit, const int values[], const int& count);
bool UNIT_WRITE_BINARY(const int& unit, const float values[], const int& count);
bool UNIT_READ_BINARY(const int& unit, const int& count, int dest[]);
bool UNIT_READ_BINARY(const int& unit, const int& count, float dest[]);
bool UNIT_REWIND(const int& unit);
bool UNIT_CLOSE(const int& unit, const bool& keep);
