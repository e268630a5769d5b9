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

// The log file's name in messages.  The file itself has none: it is this
// process's own (unit_open_private), so two programs in one directory never
// share it and nothing can remove or replace it while the plot needs it.
constexpr std::string_view LogName = "kestrel_logfile";

int nmem = 0;          // primitives in the in-memory block (writer side)
int iread = 0;         // position of the replay within the block it reads
bool lsealed = false;  // a log-file write failed: the store stops at nlogged
bool lcut = false;     // the last replay delivered less than the plot recorded

bool frozen() { return !PL_PRIML.llog && PL_PRIMI.nprim > MaxPrim; }

// Primitives a replay can deliver: a frozen store keeps its first MaxPrim,
// a sealed one what the log file safely holds.
int available() {
  if (lsealed) return PL_PRIMI.nlogged;
  return frozen() ? MaxPrim : PL_PRIMI.nprim;
}

bool write_block(int n) {
  return UNIT_WRITE_BINARY(PL_PRIMI.lulog, &n, 1) &&
         WR_ARRAY(PL_PRIMI.lulog, n, PL_PRIMI.primcode, PL_PRIMI.primval, PL_PRIMR.primx,
                  PL_PRIMR.primy);
}

// Pushes out what the unit's buffer still holds, says whether every write
// reached the file, and leaves the file at its start for reading.
bool reopen_log() { return unit_reopen(PL_PRIMI.lulog); }

// Reads the blocks of a freshly opened log file back, counting the
// primitives of the whole blocks before the first one that is missing,
// short or inconsistent.  The in-memory arrays serve as the buffer.
int count_safe_blocks() {
  int total = 0, n = 0;
  while (total < PL_PRIMI.nlogged && UNIT_READ_BINARY(PL_PRIMI.lulog, 1, &n) && n >= 1 &&
         n <= MaxPrim && n <= PL_PRIMI.nlogged - total &&
         RD_ARRAY(PL_PRIMI.lulog, n, PL_PRIMI.primcode, PL_PRIMI.primval, PL_PRIMR.primx,
                  PL_PRIMR.primy))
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
void log_write_failed(bool overflow) {
  if (PL_PRIMI.nlogged == 0) {
    UNIT_CLOSE(PL_PRIMI.lulog, false);
    PL_PRIML.llog = false;
    if (overflow) PL_PRIMI.nprim = MaxPrim + 1;
    return;
  }
  lsealed = true;
  nmem = 0;
  reopen_log();
  PL_PRIMI.nlogged = count_safe_blocks();
  if (PL_PRIMI.nlogged == 0) {
    UNIT_CLOSE(PL_PRIMI.lulog, false);
    PL_PRIML.llog = false;
  }
}

// Moves the full in-memory block to the log file, opening it at the first
// overflow.  False when the primitive at hand must be dropped.
[[gnu::noinline]] bool spill_block() {
  if (!PL_PRIML.llog) {
    if (!unit_open_private(PL_PRIMI.lulog, LogName)) {
      call_failed(PLT_FILE_FAILED);
      console_free("*** Open error on kestrel_logfile, logging disabled");
      PL_PRIMI.nprim = MaxPrim + 1;
      return false;
    }
    PL_PRIML.llog = true;
    PL_PRIMI.nlogged = 0;
  }
  if (!write_block(MaxPrim)) {
    log_write_failed(true);
    return false;
  }
  PL_PRIMI.nlogged += MaxPrim;
  nmem = 0;
  return true;
}

void read_error(int& status) {
  console_free("? Kestrel: Error on reading log file.");
  status = -1;
  lcut = true;
}

// Reads the next block of the log file into the in-memory arrays.  A block
// count outside 1..MaxPrim, or beyond what remains to deliver, means the file
// is damaged: reading on would overrun the arrays or deliver foreign data.
bool read_block(int remaining) {
  int n = 0;
  if (!UNIT_READ_BINARY(PL_PRIMI.lulog, 1, &n)) return false;
  if (n < 1 || n > MaxPrim || n > remaining) return false;
  if (!RD_ARRAY(PL_PRIMI.lulog, n, PL_PRIMI.primcode, PL_PRIMI.primval, PL_PRIMR.primx,
                PL_PRIMR.primy))
    return false;
  PL_PRIMI.nblock = n;
  iread = 0;
  return true;
}

// Writes what the log file lacks as one block and makes sure that all of
// the file reached the disk.  The in-memory block is emptied only then: if
// the file failed before holding anything, memory still holds the plot.
void flush_log() {
  const int n = PL_PRIMI.nprim - PL_PRIMI.nlogged;
  bool ok = n <= 0 || write_block(n);
  ok = reopen_log() && ok;
  if (!ok) {
    log_write_failed(false);
    lcut = true;
    return;
  }
  if (n > 0) {
    PL_PRIMI.nlogged += n;
    nmem = 0;
  }
}

// PLOPEN empties the store by setting nprim to 0; the rest of a finished
// plot's state goes at the next use of the store.
void begin_plot_if_new() {
  if (PL_PRIMI.nprim != 0) return;
  nmem = 0;
  PL_PRIMI.nlogged = 0;
  lsealed = false;
}

// Start of a replay: flush what the log file lacks, then position the reader.
bool start_replay(int& status) {
  begin_plot_if_new();
  lcut = frozen() || lsealed;
  status = 0;
  iread = 0;
  if (PL_PRIML.llog && !lsealed) flush_log();
  if (!PL_PRIML.llog) {  // the block to read is the in-memory one
    PL_PRIMI.nblock = available();
    return true;
  }
  PL_PRIMI.nblock = 0;
  if (available() == 0) return true;
  if (UNIT_REWIND(PL_PRIMI.lulog) && read_block(available())) return true;
  read_error(status);
  return false;
}

}  // namespace

void PUTPRIM(const int& code, const int& operand, const float& x, const float& y) {
  const int c = code, v = operand;
  const float px = x, py = y;
  begin_plot_if_new();
  if (lsealed || frozen()) return;
  if (nmem == MaxPrim && !spill_block()) return;
  PL_PRIMI.nprim += 1;
  PL_PRIMI.primcode[nmem] = c;
  PL_PRIMI.primval[nmem] = v;
  PL_PRIMR.primx[nmem] = px;
  PL_PRIMR.primy[nmem] = py;
  nmem += 1;
}

void GETPRIM(int& status, int& code, int& operand, float& x, float& y) {
  if (status < 0 && !start_replay(status)) return;
  if (status < 0 || status >= available()) {
    status = -1;
    return;
  }
  if (iread >= PL_PRIMI.nblock) {
    if (!PL_PRIML.llog) {
      console_free("Kestrel: Cannot read log file.");
      status = -1;
      lcut = true;
      return;
    }
    if (!read_block(available() - status)) {
      read_error(status);
      return;
    }
  }
  code = PL_PRIMI.primcode[iread];
  operand = PL_PRIMI.primval[iread];
  x = PL_PRIMR.primx[iread];
  y = PL_PRIMR.primy[iread];
  iread += 1;
  status += 1;
}

bool replay_was_cut() { return lcut; }

void close_store() {
  if (PL_PRIML.llog) UNIT_CLOSE(PL_PRIMI.lulog, false);
  PL_PRIML.llog = false;
  PL_PRIMI.nprim = 0;
  PL_PRIMI.nblock = 0;
  begin_plot_if_new();
  iread = 0;
  lcut = false;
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
  if (PL_PRIML.llog) UNIT_CLOSE(PL_PRIMI.lulog, false);
  PL_PRIMI.lulog = 0;
  PL_PRIMI.nprim = 0;
  PL_PRIMI.nlogged = 0;
  PL_PRIMI.nblock = 0;
  PL_PRIML = {};
  nmem = 0;
  iread = 0;
  lsealed = false;
  lcut = false;
}
