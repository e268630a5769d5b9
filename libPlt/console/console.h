// Console records, number field forms and the unit layer's internal side.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "libPlt.h"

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
// "00" .. "99": digits go down two at a time.
inline constexpr char TwoDigits[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// The decimal digits of mag written right to left, two at a time, so that
// the last one stands just before `end`; returns where the first one is.
inline char* put_digits_before(char* end, std::uint32_t mag) {
  while (mag >= 100) {
    end -= 2;
    std::memcpy(end, TwoDigits + 2 * (mag % 100), 2);
    mag /= 100;
  }
  if (mag >= 10) {
    end -= 2;
    std::memcpy(end, TwoDigits + 2 * mag, 2);
  } else {
    *--end = static_cast<char>('0' + mag);
  }
  return end;
}
// An integer in as few columns as it needs (I0), for records whose fields
// are separated rather than aligned; returns the end.  Inline: the PDF and
// SVG devices write every coordinate with it.
inline char* put_i0(char* out, int value) {
  std::uint32_t mag = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  if (value < 0) *out++ = '-';
  if (mag - 1000u < 9000u) {  // most coordinates of a page in tenths of a point
    std::memcpy(out, TwoDigits + 2 * (mag / 100), 2);
    std::memcpy(out + 2, TwoDigits + 2 * (mag % 100), 2);
    return out + 4;
  }
  char digits[10];
  const char* p = put_digits_before(digits + sizeof digits, mag);
  const std::size_t n = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, n);
  return out + n;
}
void field_f(std::string& rec, float value, int w, int d);  // Fw.d
void field_x(std::string& rec, int n);                       // nX
// Free-format items: integer in 12 columns, real in 15, logical in 2.
void free_int(std::string& rec, int value);
void free_real(std::string& rec, float value);
void free_logical(std::string& rec, bool value);

// A free-format record: one blank, then the items as given.
// The console is the process's, one for every plot and thread: each line
// is written, and each line read, holding its turn; a dialogue (the
// blow-up, a file-name prompt) holds it from its first line to its last,
// so that two plots' dialogues never interleave their lines.  The turn
// may be taken again by the thread that holds it.
class ConsoleTurn {
 public:
  ConsoleTurn();
  ~ConsoleTurn();
  ConsoleTurn(const ConsoleTurn&) = delete;
  ConsoleTurn& operator=(const ConsoleTurn&) = delete;
};
void console_free(std::string_view items);
// A formatted record, written whole.
void console_record(std::string_view record);
// A prompt: the text with the cursor left after it.
void console_prompt(std::string_view text);
// A window-layer message: to the program's message handler when it named
// one; otherwise to the error stream, then to standard output unless both
// streams are one file, pipe or terminal (the line would be read twice).
void console_window_message(std::string_view text);
// A record the library writes on its own account, handed to the message
// handler a program named (console/program_end.cpp); false when there is none.
bool message_taken_by_handler(std::string_view record);

// The end of the program after a condition that leaves nothing sound to go
// on with: the message written by `write`, `before_exit` run, then exit
// with `status`; or PltError thrown, when the program chose to go on.
[[noreturn]] void stop_program(std::string_view message, int status,
                               void (*write)(std::string_view) = console_free,
                               void (*before_exit)() = nullptr);
// What a C entry point does with a PltError it stopped.
void stop_heard_at_entry(const PltError& error);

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
// the stage in use is lent out here (console/records_and_units.cpp).  unit_record_begin
// gives room for `longest` characters (nullptr when the unit cannot take a
// record now), unit_record_end ends the record at `end` with its line end.
// Nothing else may be written between the two.
struct PlRecordStage {
  int unit = 0;  // the unit whose stage is lent; 0 when none is
  char* at = nullptr;   // where the next record goes
  char* end = nullptr;  // the end of the stage
};
// Each thread's own: a plot is drawn by one thread at a time.
extern constinit thread_local PlRecordStage PL_RECSTAGE;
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

// An output file that replaces `name` only when complete (console/output_files.cpp):
// written as a temporary file beside the file it replaces (unnamed where
// the system allows), put into place by outfile_close when every write
// succeeded, removed otherwise.  A file the user may not write is refused;
// a replaced file's permissions are kept; a symbolic link is kept and its
// target replaced.  Failures are told once on the console, under `name`.
struct PlOutFile {
  std::FILE* file = nullptr;
  std::string name;       // the final name, as given
  std::string target;     // the file replaced: the name, or the end of its symbolic links
  std::string temporary;  // the name written under; empty for an unnamed file
  unsigned permissions = 0;
  // The replaced file's owner and group (-1: a new file), kept where the
  // system lets the writer give them.
  long owner = -1, group = -1;
  // Written in place: the file exists and may be written, its directory
  // may not (no file can be made beside it), as a plain write would.
  bool direct = false;
  bool failed = false;    // a write failed; the console has been told
  // Open when the process forked, in the child: the file is the parent's,
  // the child's writes go nowhere and its close puts nothing in place.
  bool foreign = false;
};
bool outfile_open(PlOutFile& f, std::string_view name);
void outfile_write(PlOutFile& f, const void* data, std::size_t n);
void outfile_failed(PlOutFile& f);
// True when the file is complete and in place.
bool outfile_close(PlOutFile& f);
void outfile_discard(PlOutFile& f);
// The status a program reads with PLSTATUS (libPlt.h): the outcome of the
// last public call that can fail, of the plot the thread is on.  Such a
// call holds a CallThatCanFail from its first line to its return; what
// fails under it is its failure, the worst standing, and it sets the
// plot's status as it returns.  The public calls it makes in turn are
// part of it.  Outside such a call (the drawing road, a device writing
// later, the exit hook) a failure makes the plot's status worse until the
// next call that sets it.  The calls of the plot table (PLSELECT,
// PLFREEPLOT, the hold of a PlPlot) speak only when they fail: a
// success leaves every plot's status as it was, so that each plot keeps
// its own.  The plot core keeps it (core/plot.cpp).
class CallThatCanFail {
 public:
  enum Kind { sets_status, leaves_status };
  explicit CallThatCanFail(Kind kind = sets_status);
  ~CallThatCanFail();
  CallThatCanFail(const CallThatCanFail&) = delete;
  CallThatCanFail& operator=(const CallThatCanFail&) = delete;
  void failed(int status) {
    if (status > worst_) worst_ = status;
  }

 private:
  bool outermost_;
  Kind kind_;
  int worst_ = PLT_OK;
};
// A failure, one of PLT_REFUSED, PLT_FILE_FAILED, PLT_STOPPED (libPlt.h):
// of the call under way, or, outside one, the plot's status made worse.
// Every message of the library (console_free) is at least a refusal.
void call_failed(int status);
// A child of fork leaves the files its parent opened alone: every output
// file and unit open at the fork is its parent's (console/output_files.cpp,
// console/records_and_units.cpp).  Set up once, at the first file opened.
void leave_parents_files_at_fork();
void units_forked();  // the units' share of it, in the child
// The units' table held still across a fork: locked before, given back in
// the parent and (after units_forked) in the child.
void units_before_fork();
void units_after_fork();
// A file finished earlier in the run, taken up again by a later plot: a
// new file to replace it, begun with its first `keep` bytes (what came
// before its closing records), so that the file in place stays whole until
// the new one is complete.  False after a message.
bool outfile_resume(PlOutFile& f, std::string_view name, std::uint64_t keep);
// Renames a finished file to another name (a first page numbered once a
// second one begins).
bool put_in_place(const std::string& temporary, std::string_view name);
// Files and the environment by UTF-8 name (console/output_files.cpp): on
// Windows through the wide calls, so that a name outside the ANSI code page
// keeps its characters ("日本.pdf"); a name that is not UTF-8 is taken in
// the ANSI code page, as before.  Elsewhere the plain calls.
std::FILE* open_named_file(const std::string& name, const char* mode);
int open_named_descriptor(const std::string& name, int flags, int mode);
bool remove_named_file(const std::string& name);
// The variable's value ("" and false when unset), UTF-8 on every system.
bool environment_value(const char* variable, std::string& value);
// Why a file could not be opened, in the system's words: forget_file_failure()
// before the call, report_cannot_open(name) after it has failed
// (" *** Cannot open file NAME", then " *** " and the system's reason when
// it gave one).
void forget_file_failure();
void report_cannot_open(std::string_view name);
// "fig.svg" numbered: "fig000.svg", "fig001.svg", ... ("fig1000.svg" past
// 999), as numbered PostScript files are named.
std::string numbered_file_name(std::string_view name, int number);

// A text unit on an output file that its owner puts in place: records go
// to the file through a stream of the unit's own, and messages name the
// file `name`.  Closing the unit deletes nothing.
bool unit_open_text_on(int unit, const PlOutFile& out, std::string_view name);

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
