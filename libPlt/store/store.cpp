// Primitive store: every plot operation as a record of four values, held in
// memory up to MaxPrim and spilled block by block into the log file beyond.
#include <cstring>
#include <string>

#include "core/road.h"
#include "store/store.h"
#include "console/console.h"

PlPrimI PL_PRIMI;
PlPrimR PL_PRIMR;
PlPrimL PL_PRIML;

namespace {

// The log file's name in messages (a later plot's has its id after it).
// The file itself has none: it is this process's own (unit_open_private), so two programs in one directory never
// share it and nothing can remove or replace it while the plot needs it.
constexpr std::string_view LogName = "kestrel_logfile";

bool frozen(StoreState& s) { return !s.l.llog && s.i.nprim > MaxPrim; }

// Primitives a replay can deliver: a frozen store keeps its first MaxPrim,
// a sealed one what the log file safely holds.
int available(StoreState& s) {
  if (s.lsealed) return s.i.nlogged;
  return frozen(s) ? MaxPrim : s.i.nprim;
}

bool write_block(StoreState& s, int n) {
  return UNIT_WRITE_BINARY(s.i.lulog, &n, 1) &&
         WR_ARRAY(s.i.lulog, n, s.i.primcode, s.i.primval, s.r.primx,
                  s.r.primy);
}

// Pushes out what the unit's buffer still holds, says whether every write
// reached the file, and leaves the file at its start for reading.
bool reopen_log(StoreState& s) { return unit_reopen(s.i.lulog); }

// Reads the blocks of a freshly opened log file back, counting the
// primitives of the whole blocks before the first one that is missing,
// short or inconsistent.  The in-memory arrays serve as the buffer.
int count_safe_blocks(StoreState& s) {
  int total = 0, n = 0;
  while (total < s.i.nlogged && UNIT_READ_BINARY(s.i.lulog, 1, &n) && n >= 1 &&
         n <= MaxPrim && n <= s.i.nlogged - total &&
         RD_ARRAY(s.i.lulog, n, s.i.primcode, s.i.primval, s.r.primx,
                  s.r.primy))
    total += n;
  return total;
}

// A write to the log file failed; the unit layer has reported it, once for
// the file.  Nothing more goes into the file, whose tail is unknown (a
// buffered write may fail only later, so even blocks reported written may be
// short).  While no block has gone to the file the memory block holds the
// plot: the file is dropped and the store stays in memory, frozen if the
// primitive at hand (`overflow`) must be dropped.  Otherwise the store is
// sealed at the whole blocks that can be read back, and records nothing more
// until the next plot.
void log_write_failed(StoreState& s, bool overflow) {
  if (s.i.nlogged == 0) {
    UNIT_CLOSE(s.i.lulog, false);
    s.l.llog = false;
    if (overflow) s.i.nprim = MaxPrim + 1;
    return;
  }
  s.lsealed = true;
  s.nmem = 0;
  reopen_log(s);
  s.i.nlogged = count_safe_blocks(s);
  if (s.i.nlogged == 0) {
    UNIT_CLOSE(s.i.lulog, false);
    s.l.llog = false;
  }
}

// Moves the full in-memory block to the log file, opening it at the first
// overflow.  False when the primitive at hand must be dropped.
[[gnu::noinline]] bool spill_block(StoreState& s) {
  if (!s.l.llog) {
    const std::string name = plot_file_name(this_plot(), LogName);
    if (!unit_open_private(s.i.lulog, name)) {
      call_failed(PLT_FILE_FAILED);
      console_free("*** Open error on " + name + ", logging disabled");
      s.i.nprim = MaxPrim + 1;
      return false;
    }
    s.l.llog = true;
    s.i.nlogged = 0;
  }
  if (!write_block(s, MaxPrim)) {
    log_write_failed(s, true);
    return false;
  }
  s.i.nlogged += MaxPrim;
  s.nmem = 0;
  return true;
}

void read_error(StoreState& s, int& status) {
  console_free("? Kestrel: Error on reading log file.");
  status = -1;
  s.lcut = true;
}

// Reads the next block of the log file into the in-memory arrays.  A block
// count outside 1..MaxPrim, or beyond what remains to deliver, means the file
// is damaged: reading on would overrun the arrays or deliver foreign data.
bool read_block(StoreState& s, int remaining) {
  int n = 0;
  if (!UNIT_READ_BINARY(s.i.lulog, 1, &n)) return false;
  if (n < 1 || n > MaxPrim || n > remaining) return false;
  if (!RD_ARRAY(s.i.lulog, n, s.i.primcode, s.i.primval, s.r.primx,
                s.r.primy))
    return false;
  s.i.nblock = n;
  s.iread = 0;
  return true;
}

// Writes what the log file lacks as one block and makes sure that all of
// the file reached the disk.  The in-memory block is emptied only then: if
// the file failed before holding anything, memory still holds the plot.
void flush_log(StoreState& s) {
  const int n = s.i.nprim - s.i.nlogged;
  bool ok = n <= 0 || write_block(s, n);
  ok = reopen_log(s) && ok;
  if (!ok) {
    log_write_failed(s, false);
    s.lcut = true;
    return;
  }
  if (n > 0) {
    s.i.nlogged += n;
    s.nmem = 0;
  }
}

// PLOPEN empties the store by setting nprim to 0; the rest of a finished
// plot's state goes at the next use of the store.
void begin_plot_if_new(StoreState& s) {
  if (s.i.nprim != 0) return;
  s.nmem = 0;
  s.i.nlogged = 0;
  s.lsealed = false;
}

// Start of a replay: flush what the log file lacks, then position the reader.
bool start_replay(StoreState& s, int& status) {
  begin_plot_if_new(s);
  s.lcut = frozen(s) || s.lsealed;
  status = 0;
  s.iread = 0;
  if (s.l.llog && !s.lsealed) flush_log(s);
  if (!s.l.llog) {  // the block to read is the in-memory one
    s.i.nblock = available(s);
    return true;
  }
  s.i.nblock = 0;
  if (available(s) == 0) return true;
  if (UNIT_REWIND(s.i.lulog) && read_block(s, available(s))) return true;
  read_error(s, status);
  return false;
}

}  // namespace

void put_primitive_slowly(int code, int operand, float x, float y) {
  StoreState& s = store_state();
  begin_plot_if_new(s);
  if (s.lsealed || frozen(s)) return;
  if (s.nmem == MaxPrim && !spill_block(s)) return;
  s.i.nprim += 1;
  s.i.primcode[s.nmem] = code;
  s.i.primval[s.nmem] = operand;
  s.r.primx[s.nmem] = x;
  s.r.primy[s.nmem] = y;
  s.nmem += 1;
}

void GETPRIM(int& status, int& code, int& operand, float& x, float& y) {
  StoreState& s = store_state();
  if (status < 0 && !start_replay(s, status)) return;
  if (status < 0 || status >= available(s)) {
    status = -1;
    return;
  }
  if (s.iread >= s.i.nblock) {
    if (!s.l.llog) {
      console_free("Kestrel: Cannot read log file.");
      status = -1;
      s.lcut = true;
      return;
    }
    if (!read_block(s, available(s) - status)) {
      read_error(s, status);
      return;
    }
  }
  code = s.i.primcode[s.iread];
  operand = s.i.primval[s.iread];
  x = s.r.primx[s.iread];
  y = s.r.primy[s.iread];
  s.iread += 1;
  status += 1;
}

bool replay_was_cut() { return store_state().lcut; }

void close_store() {
  StoreState& s = store_state();
  if (s.l.llog) UNIT_CLOSE(s.i.lulog, false);
  s.l.llog = false;
  s.i.nprim = 0;
  s.i.nblock = 0;
  begin_plot_if_new(s);
  s.iread = 0;
  s.lcut = false;
}

// A block's two bodies: codes then operands, x then y.
bool WR_ARRAY(const int& unit, const int& n, const int code[], const int val[], const float x[],
              const float y[]) {
  const int m = n < 0 ? 0 : n;
  if (m > MaxPrim) return false;
  return unit_write_binary_pair(unit, code, val, m) && unit_write_binary_pair(unit, x, y, m);
}

bool RD_ARRAY(const int& unit, const int& n, int code[], int val[], float x[], float y[]) {
  const int m = n < 0 ? 0 : n;
  if (m > MaxPrim) return false;
  return unit_read_binary_pair(unit, code, val, m) && unit_read_binary_pair(unit, x, y, m);
}

// The program-start state: the counts and flags as a program finds them.
// The arrays keep what they hold; no primitive beyond nprim is ever read,
// and clearing their 1.6 MB would cost more than a short run of calls.
void reset_store() {
  StoreState& s = store_state();
  if (s.l.llog) UNIT_CLOSE(s.i.lulog, false);
  s.i.lulog = 0;
  s.i.nprim = 0;
  s.i.nlogged = 0;
  s.i.nblock = 0;
  s.l = {};
  s.nmem = 0;
  s.iread = 0;
  s.lsealed = false;
  s.lcut = false;
}
