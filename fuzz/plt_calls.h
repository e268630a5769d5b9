// Decoding of a fuzz input into a sequence of public libPlt calls, and the
// encoder that writes seed inputs in the same form.
//
// An input is a run of calls: one byte chooses the routine, then each
// argument takes one byte that picks an edge value from a table, or the
// marker RawValue followed by four little-endian bytes of the value itself.
// Texts are a length byte and that many characters; arrays are filled by a
// mode byte (see fill_array in plt_calls.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pltfuzz {

// Every routine the decoder can call, in the order of its table: an opcode
// byte that names no routine makes no call, so existing inputs keep their
// meaning.  The table is full (128): new routines go behind OP_MORE, at the
// end of MoreCall.
enum Op : std::uint8_t {
  OP_PLINITIALIZE, OP_PLOPEN, OP_PLEND, OP_PLFLUSH, OP_PLCLOSE,
  OP_PLOT, OP_PLOTABS, OP_POLYLINE, OP_POLYLINEABS,
  OP_NEWORIGIN, OP_NEWFACTOR, OP_NEWFACTORS, OP_NEWUSERTRANS,
  OP_XUSR2ABS, OP_YUSR2ABS, OP_XABS2USR, OP_YABS2USR, OP_NEWPEN, OP_NEWPAT,
  OP_REPLOT,
  OP_NEWCLIP, OP_NEWCLIPABS, OP_CLRCLIP, OP_GETCLIP, OP_GETCLIPABS,
  OP_X_ABS2ZM, OP_Y_ABS2ZM, OP_X_ZM2ABS, OP_Y_ZM2ABS, OP_NEWZOOMABS, OP_GETZOOMABS,
  OP_CLRZOOM, OP_USETZOOM,
  OP_PLGRID, OP_PLGRIDABS, OP_GETPEN, OP_GETPAT, OP_GETORIGIN, OP_GETFACTORS,
  OP_GETUSERTRANS, OP_GETLASTXY, OP_GETLASTXYABS, OP_GETCURSORXYABS, OP_GETCURSORXY,
  OP_GETWINSIZE, OP_GETPAGESIZE, OP_GETREVVIDEO, OP_WINERASE, OP_DRAWTOSCREEN,
  OP_DRAWTOBUFFER, OP_SHOWBUFFER,
  OP_NEWCOLOR, OP_GETCOLOR, OP_GETCOLORINDEX, OP_NEWCOLORNAME, OP_NEWCOLORRGB,
  OP_GETCOLORRGB, OP_GETNUMCOLOR, OP_GETNUMSPECTRUM, OP_COLORMAPDEFAULT, OP_CONVRT2UC,
  OP_LWR2UPR, OP_COLORSPECTRUMHUES, OP_COLORSPECTRUMTRP, OP_COLORSPECTRUMRGB,
  OP_PLCHARABS, OP_PLSLANABS, OP_PLMATHABS, OP_PLSYMBABS, OP_PLNUMBABS,
  OP_PLCHAR, OP_PLSLAN, OP_PLMATH, OP_PLSYMB, OP_PLNUMB,
  OP_PLOTS, OP_PLOTON, OP_PLOTOF, OP_ERASE, OP_FACTOR, OP_WHERE, OP_WHEREC, OP_WINPIX,
  OP_GETWINPIX, OP_GRID, OP_COLOR, OP_SETCOL, OP_IRAM, OP_SYMBOL, OP_SYMBL, OP_NUMBER,
  OP_SOFFSET, OP_SCALE, OP_AXIS, OP_AXIS2, OP_LINE, OP_CURVE,
  OP_PS_SETSCALE,
  OP_UNIT_OPEN_TEXT, OP_UNIT_CLOSE,
  OP_PLSAVE, OP_CONSOLE_WRITE, OP_CONSOLE_RECORD, OP_CONSOLE_PROMPT, OP_CONSOLE_READ,
  OP_CONSOLE_READ_INT, OP_READ_INTS, OP_READ_REALS, OP_FIELD_I,
  OP_PLGRAPH, OP_PLDATA, OP_GETVERSION,
  // Not a public call: a message from the plot window's page (a length
  // byte, then its bytes), as the browser layer decodes and delivers it.
  OP_WEB_INPUT,
  OP_PLESCAPE,
  OP_PLSTATUS,
  OP_PLPANEL, OP_PLSCATTER, OP_PLLABEL, OP_PLSTYLE, OP_PLLEGEND,
  OP_PLAUTOGRAPH, OP_PLSTEP, OP_PLERRBARS, OP_PLBAND, OP_PLLOOK, OP_PLGRAPHD, OP_PLDATAD,
  // The last opcode, the door to a second table (MoreCall): a byte chooses
  // the call, its low six bits naming it; a value that names none makes no
  // call, so that calls added at the table's end later leave existing
  // inputs their meaning.
  OP_MORE,
  OP_COUNT
};

const char* op_name(int op);

constexpr std::uint8_t RawValue = 0xFF;
constexpr std::uint8_t PlotByValue = 0x80;
static_assert(OP_COUNT <= 128, "an opcode byte's high bit is not read");

// The calls behind OP_MORE, in the order of their table; new ones go at
// the end (before MORE_COUNT, at most 64).  A plot id argument is one
// byte: below PlotByValue it names the k-th plot the input made (0 is plot
// 1, the program's first), from PlotByValue up an integer argument follows
// (bad ids among them).
enum MoreCall : std::uint8_t { MORE_PLNEWPLOT, MORE_PLSELECT, MORE_PLCURRENTPLOT, MORE_PLFREEPLOT, MORE_COUNT };

// The calls of one input, made in order.  Calls that would end the program
// by design or need the screen are changed or left out (see plt_calls.cpp).
// The plots the input made are freed at its end, each closed as PLCLOSE
// would, and plot 1 is the current plot again (its PLCLOSE is the caller's).
// With trace set, each call is written to the error stream as it is made.
// Returns the number of calls made.
int run_calls(const std::uint8_t* data, std::size_t size, bool trace);

// Processor seconds the replays (REPLOT, PLSAVE) have taken so far, summed
// while profile_replays is set (the fuzz target's PLT_FUZZ_PROFILE).
extern bool profile_replays;
extern double replay_seconds;

// The names in the working directory, "." and ".." left out, as it is at
// the call; the list is overwritten by the next call.
const std::vector<std::string>& working_directory_names();

// Closes the units a program may have opened through the decoder (the
// library leaves those to the program), so their files are complete.
void close_program_units();

// Writes inputs for the decoder.  Values are written raw, so a seed means
// exactly the calls it was written with.
struct Encoder {
  std::vector<std::uint8_t> bytes;
  Encoder& op(Op o);
  Encoder& f(float v);
  Encoder& i(int v);
  Encoder& b(bool v);
  Encoder& edge(std::uint8_t index);  // a table value
  Encoder& text(std::string_view s);
  Encoder& size(std::uint8_t n);      // size of an output text
  Encoder& floats(const std::vector<float>& v);  // array of given values
  Encoder& ramp(float start, float step);          // array start, start+step, ...
  Encoder& more(MoreCall c);                       // OP_MORE and its call
  Encoder& plot(std::uint8_t made);                // the made-th plot made (0: plot 1)
};

}  // namespace pltfuzz
