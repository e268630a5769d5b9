// Console records, number field forms and numbered file units.  Every
// console line and every file record of the library is built and written
// here, so a failed write is noticed in one place.
#ifdef _WIN32
// Positions, lengths and truncation of the log file in 64 bits, as on Linux.
#define _FILE_OFFSET_BITS 64
#endif
#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <share.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "console/console.h"

constinit thread_local PlRecordStage PL_RECSTAGE;

namespace {

#ifdef _WIN32
// Windows: text units are opened in text mode, so the run-time ends each
// record with CR LF; binary units are opened in binary mode and are the
// same bytes as on Linux.  The run-time has no unlocked stream calls (its
// stream lock is recursive, so the locked ones serve under _lock_file),
// no symbolic-link refusal and no close-on-exec; O_NOINHERIT is the latter.
constexpr const char* TextWriteMode = "w";
constexpr int BinaryOpenFlags = O_RDWR | O_CREAT | O_BINARY | O_NOINHERIT;
constexpr const char* BinaryStreamMode = "r+b";
inline void flockfile(std::FILE* f) { _lock_file(f); }
inline void funlockfile(std::FILE* f) { _unlock_file(f); }
inline std::size_t fwrite_unlocked(const void* p, std::size_t size, std::size_t n, std::FILE* f) {
  return std::fwrite(p, size, n, f);
}
inline std::size_t fread_unlocked(void* p, std::size_t size, std::size_t n, std::FILE* f) {
  return std::fread(p, size, n, f);
}
inline int putc_unlocked(int c, std::FILE* f) { return std::fputc(c, f); }
inline int fflush_unlocked(std::FILE* f) { return std::fflush(f); }
#else
constexpr const char* TextWriteMode = "we";
constexpr int BinaryOpenFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* BinaryStreamMode = "r+";
#endif

// ---- Number digits ---------------------------------------------------------------

// The exact decimal value of a finite float: value = 0.d1d2d3... x 10^exp.
// A float's binary value has at most 105 significant decimal digits, so
// 120 digits after the first are exact and rounding can be done on them
// by hand, half away from zero, without any float-to-int conversion.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int exp = 0;
};

Decimal exact_decimal(float value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0.0f) return d;
  char buf[160];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(value)),
                           std::chars_format::scientific, 120);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));  // d.ddd...e+XX
  std::size_t e = s.find('e');
  d.digits.reserve(e);
  d.digits += s[0];
  d.digits.append(s.substr(2, e - 2));
  int exp10 = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp10);
  d.exp = exp10 + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the digits down to position `keep` (counted from the first digit),
// rounding half away from zero; the value may gain a digit (9.99 -> 10.0).
void round_digits(Decimal& d, int keep) {
  if (keep < 0) {  // below half a unit of the last kept place
    d.digits.clear();
    d.exp = 0;
    return;
  }
  if (static_cast<std::size_t>(keep) >= d.digits.size()) return;
  bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      d.digits[static_cast<std::size_t>(i)]++;
    } else {
      d.digits.insert(d.digits.begin(), '1');
      d.exp++;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exp = 0;
}

// Digit number i (0 = first) of the rounded value, '0' beyond the kept ones.
char digit_at(const Decimal& d, int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= d.digits.size()) return '0';
  return d.digits[static_cast<std::size_t>(i)];
}

// The value as fixed point with `decimals` digits after the point and an
// integer part without leading zeros ("" below 1), no sign.
void fixed_digits(const Decimal& d, int decimals, std::string& ip, std::string& fp) {
  ip.clear();
  fp.clear();
  for (int i = 0; i < d.exp; ++i) ip += digit_at(d, i);
  for (int i = 0; i < decimals; ++i) fp += digit_at(d, d.exp + i);
}

// |value| rounded to d decimals, half away from zero: integer digits
// without leading zeros ("" below 1) and d fraction digits.  For d up to 12
// the product |value| * 10^d is exact in double (a float has 24 bits and
// 5^12 needs 28), so rounding it is exact; other cases take the digits.
void rounded_fixed(float value, int d, std::string& ip, std::string& fp) {
  static constexpr double pow10[13] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6,
                                       1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
  double scaled = d <= 12 ? std::fabs(static_cast<double>(value)) * pow10[d] : 1e18;
  if (scaled < 1e18) {
    char buf[24];
    auto end = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(std::round(scaled))).ptr;
    std::string_view s(buf, static_cast<std::size_t>(end - buf));
    auto n = static_cast<std::size_t>(d);
    if (s.size() > n) {
      ip.assign(s.substr(0, s.size() - n));
      fp.assign(s.substr(s.size() - n));
    } else {
      ip.clear();
      fp.assign(n - s.size(), '0');
      fp += s;
    }
    if (ip == "0") ip.clear();
    return;
  }
  Decimal dec = exact_decimal(value);
  round_digits(dec, dec.exp + d);
  fixed_digits(dec, d, ip, fp);
}

void pad_left(std::string& rec, std::string_view text, int w) {
  if (static_cast<int>(text.size()) < w) rec.append(static_cast<std::size_t>(w) - text.size(), ' ');
  rec += text;
}

void asterisks(std::string& rec, int w) {
  if (w > 0) rec.append(static_cast<std::size_t>(w), '*');
}

// ---- Console output ----------------------------------------------------------------

// Console lines are written from the caller's thread only: the window
// thread queues events and writes nothing.  The stream is locked once for
// the text, its line end and the flush rather than once for each.
void write_line(std::FILE* stream, std::string_view text) {
  flockfile(stream);
  fwrite_unlocked(text.data(), 1, text.size(), stream);
  putc_unlocked('\n', stream);
  // Console records are few; flushing each keeps them in order with the
  // error stream and visible before the program waits for an answer.
  fflush_unlocked(stream);
  funlockfile(stream);
}

// ---- Free-form input -----------------------------------------------------------------

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The next item of a free-form text: a value ends at a blank or a comma,
// and blanks around a comma belong to it.  A comma with no value before it
// is an empty item (`null`), which callers take as not a number, so that
// every value they get back was read.  False at the end of the text.
bool next_item(std::string_view text, std::size_t& pos, std::string_view& item, bool& null) {
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  if (pos >= text.size()) return false;
  null = text[pos] == ',';
  if (null) {
    ++pos;
    return true;
  }
  std::size_t start = pos;
  while (pos < text.size() && !is_blank(text[pos]) && text[pos] != ',') ++pos;
  item = text.substr(start, pos - start);
  while (pos < text.size() && is_blank(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == ',') ++pos;
  return true;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The item without a plus sign (which from_chars does not take); at most
// one sign is allowed.
bool unsigned_part(std::string_view item, std::string_view& s, std::string_view& mag) {
  s = item;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  mag = s;
  if (!mag.empty() && mag[0] == '-' && s.size() == item.size()) mag.remove_prefix(1);
  return !mag.empty() && mag[0] != '+' && mag[0] != '-';
}

bool parse_int(std::string_view item, int& value) {
  std::string_view s, mag;
  if (!unsigned_part(item, s, mag) || !all_digits(mag)) return false;
  auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

std::string_view leading_digits(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return s.substr(0, n);
}

// For a value that does not fit a float: true when it lies below the
// range, judged by its decimal exponent (0.d... x 10^k); it then reads as 0.
bool below_float_range(std::string_view int_digits, std::string_view frac_digits,
                       std::string_view exponent) {
  long long e = 0;
  auto res = std::from_chars(exponent.data(), exponent.data() + exponent.size(), e);
  if (res.ec == std::errc::result_out_of_range) e = exponent[0] == '-' ? -1000000000 : 1000000000;
  long long k = 0;
  std::size_t first = int_digits.find_first_not_of('0');
  if (first != std::string_view::npos) {
    k = static_cast<long long>(int_digits.size() - first);
  } else {
    first = frac_digits.find_first_not_of('0');
    k = -static_cast<long long>(first == std::string_view::npos ? 0 : first);
  }
  return k + e < 0;
}

// A real: sign, digits with an optional point (at least one digit), and an
// optional exponent with E or D in either case.  NaN and Inf are refused,
// and so is a value beyond the float range; one below it reads as 0.
bool parse_real(std::string_view item, float& value) {
  std::string_view signed_part, mag;
  if (!unsigned_part(item, signed_part, mag)) return false;
  std::string_view int_digits = leading_digits(mag), frac_digits;
  std::string_view rest = mag.substr(int_digits.size());
  if (!rest.empty() && rest[0] == '.') {
    frac_digits = leading_digits(rest.substr(1));
    rest.remove_prefix(1 + frac_digits.size());
  }
  if (int_digits.empty() && frac_digits.empty()) return false;
  std::string_view exponent;
  if (!rest.empty()) {
    if (std::strchr("eEdD", rest[0]) == nullptr) return false;
    exponent = rest.substr(1);
    std::string_view ex = exponent;
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.remove_prefix(1);
    if (!all_digits(ex)) return false;
  }
  // from_chars takes neither D nor a plus sign in the exponent.
  std::string s(signed_part.substr(0, signed_part.size() - rest.size()));
  if (!exponent.empty()) {
    s += 'e';
    s += exponent[0] == '+' ? exponent.substr(1) : exponent;
  }
  auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  if (res.ec == std::errc()) return res.ptr == s.data() + s.size();
  if (res.ec != std::errc::result_out_of_range) return false;
  if (!below_float_range(int_digits, frac_digits, exponent.empty() ? "0" : exponent)) return false;
  value = signed_part[0] == '-' ? -0.0f : 0.0f;
  return true;
}

// ---- File units ----------------------------------------------------------------------

constexpr std::size_t UnitBufferSize = std::size_t{1} << 16;
// Record lengths are kept in a 32-bit signed marker, as Fortran does.
constexpr int MaxRecordValues = INT32_MAX / 4;

enum class UnitKind { Text, Binary };
enum class LastOp { None, Read, Write };

struct Unit {
  std::FILE* file = nullptr;
  std::string name;  // as the caller gave it, without trailing blanks
  std::string path;  // absolute, so a later change of directory cannot misdirect a delete;
                     // empty for a file that has no name
  UnitKind kind = UnitKind::Text;
  LastOp last = LastOp::None;
  bool replace = false;  // the next write cuts the file at its position (after a rewind or read)
  bool failed = false;   // a write failed; the console has been told
  // Open when the process forked, in the child: the parent's file, which
  // the child's writes do not reach (/dev/null under the descriptor) and
  // its close does not remove.
  bool foreign = false;
  // Binary units: the stream's buffer.  Text units: records staged here and
  // handed to an unbuffered stream in blocks, one copy per record.
  std::unique_ptr<char[]> buffer;
  std::size_t staged = 0;
  // The stage of the thread it is lent to (PL_RECSTAGE of that thread), or
  // null: records built in place there are the unit's once taken back.
  PlRecordStage* lent_to = nullptr;
};

void close_file(Unit& u, bool keep);

// Open units.  Units still open when the program ends are closed here, so
// their buffers are written (and a failure reported) while they exist.
struct UnitTable {
  std::map<int, Unit> open;
  // A unit whose stage another thread holds is that thread's, still
  // writing as the program ends: it is left to it.
  ~UnitTable() {
    for (auto& [number, u] : open)
      if (u.lent_to == nullptr || u.lent_to == &PL_RECSTAGE) close_file(u, true);
  }
};
UnitTable& unit_table() {
  static UnitTable table;
  return table;
}

// The units are the process's: the table is looked up, added to and taken
// from under this lock, by any thread.  What a unit holds is written by
// the one thread that draws the plot it belongs to, without the lock.
std::mutex& units_lock() {
  static std::mutex* const lock = new std::mutex;  // never taken down: threads may outlive exit
  return *lock;
}
// Units closed so far: a thread's last look-up is good while none was.
std::atomic<unsigned> units_closed{0};

// The unit whose stage this thread's PL_RECSTAGE holds, lent to the records
// built in place.
constinit thread_local Unit* lent = nullptr;

// Takes this thread's stage back: what was built in it becomes the unit's
// staged records.  Every use of a text unit's stage begins here.  A stage
// another thread took back (the plot went on in that thread) is empty.
void take_back_stage() {
  if (lent == nullptr) return;
  if (PL_RECSTAGE.at != nullptr) {
    lent->staged = static_cast<std::size_t>(PL_RECSTAGE.at - lent->buffer.get());
    lent->lent_to = nullptr;
  }
  lent = nullptr;
  PL_RECSTAGE = PlRecordStage{};
}

// A stage lent to another thread (a plot drawn there before, and now here)
// taken back from it, so that its records stay in their order.
void reclaim_stage(Unit& u) {
  PlRecordStage& other = *u.lent_to;
  u.staged = static_cast<std::size_t>(other.at - u.buffer.get());
  other = PlRecordStage{};
  u.lent_to = nullptr;
}

// A thread that ends gives its stage back to its unit.
struct StageReturn {
  ~StageReturn() {
    std::lock_guard<std::mutex> lock(units_lock());
    take_back_stage();
  }
};
thread_local StageReturn stage_return;

// This thread's last unit looked up: PostScript writes hit one unit record
// after record.
constinit thread_local int cached_unit = 0;
constinit thread_local Unit* cached = nullptr;
constinit thread_local unsigned cached_closed = 0;

[[gnu::noinline]] Unit* look_up_unit(int unit) {
  std::lock_guard<std::mutex> lock(units_lock());
  auto& open = unit_table().open;
  auto it = open.find(unit);
  if (it == open.end()) return nullptr;
  cached_unit = unit;
  cached = &it->second;
  cached_closed = units_closed.load();
  if (cached->lent_to != nullptr && cached->lent_to != &PL_RECSTAGE) reclaim_stage(*cached);
  return cached;
}

inline Unit* find_unit(int unit) {
  if (cached != nullptr && cached_unit == unit && cached_closed == units_closed.load(std::memory_order_acquire) &&
      (cached->lent_to == nullptr || cached->lent_to == &PL_RECSTAGE))
    return cached;
  return look_up_unit(unit);
}

void report_write_error(Unit& u) {
  if (u.failed) return;
  u.failed = true;
  call_failed(PLT_FILE_FAILED);
  console_free("*** Write error on file " + u.name);
}

// A file name as passed: trailing blanks dropped; an empty name or one with
// a NUL inside (which the system would cut short) is refused.
bool file_name(std::string_view filename, std::string& name) {
  std::size_t end = filename.find_last_not_of(' ');
  if (end == std::string_view::npos) return false;
  name.assign(filename.substr(0, end + 1));
  return name.find('\0') == std::string::npos;
}

bool unit_number_ok(const char* routine, int unit) {
  if (unit > 0) return true;
  std::string rec(routine);
  rec += ": unit number out of bounds: ";
  free_int(rec, unit);
  console_free(rec);
  return false;
}

// Writes what a text unit has staged.  The stage is one buffer, reused: it
// stays in the processor's cache while the records are built in it.
void write_staged(Unit& u) {
  take_back_stage();
  if (u.staged == 0) return;
  if (fwrite_unlocked(u.buffer.get(), 1, u.staged, u.file) != u.staged) report_write_error(u);
  u.staged = 0;
}

void close_file(Unit& u, bool keep) {
  if (u.file == nullptr) return;
  write_staged(u);
  if (std::fclose(u.file) != 0) report_write_error(u);
  u.file = nullptr;
  if (!keep && !u.path.empty() && !u.foreign) remove_named_file(u.path);
}

}  // namespace

void units_before_fork() { units_lock().lock(); }
void units_after_fork() { units_lock().unlock(); }

// In the child, with the units' lock taken before the fork.
void units_forked() {
#ifndef _WIN32
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto& [number, u] : unit_table().open) {
    if (u.file == nullptr) continue;
    if (nowhere >= 0) ::dup2(nowhere, ::fileno(u.file));
    u.foreign = true;
  }
  if (nowhere >= 0) ::close(nowhere);
#endif
}

namespace {

bool close_unit(int unit, bool keep) {
  std::lock_guard<std::mutex> lock(units_lock());
  take_back_stage();
  UnitTable& units = unit_table();
  auto it = units.open.find(unit);
  if (it == units.open.end()) return false;
  if (it->second.lent_to != nullptr) reclaim_stage(it->second);
  close_file(it->second, keep);
  bool ok = !it->second.failed;
  if (cached == &it->second) cached = nullptr;
  units.open.erase(it);
  units_closed.fetch_add(1);
  return ok;
}

// A unit on a file without a name (`named` false) has no path to delete.
bool attach(int unit, std::FILE* file, const std::string& name, UnitKind kind, bool named = true) {
  Unit u;
  u.file = file;
  u.name = name;
  if (named) {
    std::error_code ec;
    u.path = std::filesystem::absolute(name, ec).string();
    if (ec) u.path = name;
  }
  u.kind = kind;
  // A reused binary file keeps its records for reading until the first write.
  u.replace = kind == UnitKind::Binary;
  u.buffer = std::make_unique_for_overwrite<char[]>(UnitBufferSize);
  if (kind == UnitKind::Text) {
    std::setvbuf(file, nullptr, _IONBF, 0);
  } else {
    std::setvbuf(file, u.buffer.get(), _IOFBF, UnitBufferSize);
  }
  std::lock_guard<std::mutex> lock(units_lock());
  unit_table().open[unit] = std::move(u);
  units_closed.fetch_add(1);  // a unit replaced is a unit closed
  leave_parents_files_at_fork();
  return true;
}

// Switching between reading and writing needs a positioning call; a write
// after a rewind or a read replaces the rest of the file, as in a
// sequential file.
bool begin_write(Unit& u) {
  if (u.last == LastOp::Read && std::fseek(u.file, 0, SEEK_CUR) != 0) return false;
  if (u.replace) {
    if (std::fflush(u.file) != 0) return false;
    struct stat st {};
    off_t at = ftello(u.file);
    if (::fstat(fileno(u.file), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 &&
        at < st.st_size && ::ftruncate(fileno(u.file), at) != 0)
      return false;
    u.replace = false;
  }
  u.last = LastOp::Write;
  return true;
}

bool begin_read(Unit& u) {
  if (u.last == LastOp::Write && std::fflush(u.file) != 0) {
    report_write_error(u);
    return false;
  }
  u.last = LastOp::Read;
  u.replace = true;
  return true;
}

// Pieces of a binary record: records are written from, and read into, one
// or two arrays of 4-byte values.
struct OutPart {
  const void* data;
  std::size_t bytes;
};
struct InPart {
  void* data;
  std::size_t bytes;
};

// Writes one record holding the parts one after the other, through the
// stream's buffer.
bool write_record(int unit, const OutPart* parts, int nparts) {
  Unit* u = find_unit(unit);
  std::size_t bytes = 0;
  for (int i = 0; i < nparts; ++i) bytes += parts[i].bytes;
  if (u == nullptr || u->kind != UnitKind::Binary || bytes > std::size_t{MaxRecordValues} * 4)
    return false;
  if (u->failed) return false;
  if (!begin_write(*u)) {
    report_write_error(*u);
    return false;
  }
  const std::int32_t len = static_cast<std::int32_t>(bytes);
  bool ok = fwrite_unlocked(&len, 4, 1, u->file) == 1;
  for (int i = 0; i < nparts && ok; ++i)
    ok = fwrite_unlocked(parts[i].data, 1, parts[i].bytes, u->file) == parts[i].bytes;
  if (!ok || fwrite_unlocked(&len, 4, 1, u->file) != 1) {
    report_write_error(*u);
    return false;
  }
  return true;
}

bool write_values(int unit, const void* values, int count) {
  if (count < 0 || count > MaxRecordValues) return false;
  const OutPart part{values, static_cast<std::size_t>(count) * 4};
  return write_record(unit, &part, 1);
}

// Skips `n` bytes and reads the end marker of a record of length `len`.
bool finish_record(std::FILE* f, std::size_t n, std::int32_t len) {
  std::int32_t tail = -1;
  return (n == 0 || fseeko(f, static_cast<off_t>(n), SEEK_CUR) == 0) &&
         fread_unlocked(&tail, 4, 1, f) == 1 && tail == len;
}

// Reads the next record's first values into the parts, in order.  A missing
// record, one shorter than the parts or a damaged one (cut short, end marker
// wrong) is an error.  A whole short record is skipped and leaves the parts
// untouched; at a damaged one the file stays positioned at its start, so that
// a later write replaces it (the parts may then hold some of it).
bool read_record(int unit, const InPart* parts, int nparts) {
  Unit* u = find_unit(unit);
  std::size_t need = 0;
  for (int i = 0; i < nparts; ++i) need += parts[i].bytes;
  if (u == nullptr || u->kind != UnitKind::Binary || need > std::size_t{MaxRecordValues} * 4)
    return false;
  if (!begin_read(*u)) return false;
  std::FILE* f = u->file;
  const off_t start = ftello(f);
  auto damaged = [&] {
    fseeko(f, start, SEEK_SET);
    return false;
  };
  std::int32_t len = 0;
  if (fread_unlocked(&len, 4, 1, f) != 1 || len < 0) return damaged();
  const std::size_t have = static_cast<std::size_t>(len);
  if (have < need) return finish_record(f, have, len) ? false : damaged();
  for (int i = 0; i < nparts; ++i)
    if (fread_unlocked(parts[i].data, 1, parts[i].bytes, f) != parts[i].bytes) return damaged();
  return finish_record(f, have - need, len) || damaged();
}

bool read_values(int unit, int count, void* dest) {
  if (count < 0 || count > MaxRecordValues) return false;
  const InPart part{dest, static_cast<std::size_t>(count) * 4};
  return read_record(unit, &part, 1);
}

}  // namespace

// ---- Field forms ---------------------------------------------------------------------------

void field_text(std::string& rec, std::string_view text) { rec += text; }

void field_i(std::string& rec, int value, int w) { field_i(rec, value, w, 1); }

// Iw.m; Iw.0 writes a zero as blanks only.
void field_i(std::string& rec, int value, int w, int m) {
  if (w <= 0) return;
  if (w <= 16) {
    char buf[16];
    rec.append(buf, put_i(buf, value, w, m));
    return;
  }
  // Wide fields: the digits in place, blanks and zeros appended apart.
  if (m < 0) m = 1;
  char digits[12];
  char* end = digits + sizeof digits;
  char* p = end;
  std::uint32_t mag = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  while (mag != 0) {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  const int n = static_cast<int>(end - p);
  const int nd = std::max(n, m);
  const int len = nd + (value < 0 ? 1 : 0);
  if (len > w) {
    asterisks(rec, w);
    return;
  }
  rec.append(static_cast<std::size_t>(w - len), ' ');
  if (value < 0) rec += '-';
  rec.append(static_cast<std::size_t>(nd - n), '0');
  rec.append(p, end);
}

// Fw.d.  A value that rounds to zero is written without a minus sign;
// NaN and Inf do not fit any field and give asterisks.
void field_f(std::string& rec, float value, int w, int d) {
  if (w <= 0) return;
  if (!std::isfinite(value) || d < 0 || d >= w) {
    asterisks(rec, w);
    return;
  }
  std::string ip, fp;
  rounded_fixed(value, d, ip, fp);
  bool zero = ip.empty() && fp.find_first_not_of('0') == std::string::npos;
  bool minus = std::signbit(value) && !zero;
  int len = static_cast<int>(ip.size() + 1 + fp.size()) + (minus ? 1 : 0);
  bool lead_zero = ip.empty() && len < w;
  if (lead_zero) ++len;
  if (len > w) {
    asterisks(rec, w);
    return;
  }
  rec.append(static_cast<std::size_t>(w - len), ' ');
  if (minus) rec += '-';
  if (lead_zero) rec += '0';
  rec += ip;
  rec += '.';
  rec += fp;
}

void field_x(std::string& rec, int n) {
  if (n > 0) rec.append(static_cast<std::size_t>(n), ' ');
}

// ---- Free-format items ---------------------------------------------------------------------

void free_int(std::string& rec, int value) { field_i(rec, value, 12); }

// 15 columns, 7 significant digits.  From 0.1 up to (excluding) 10000000,
// after rounding to 7 digits, fixed point in 11 columns and 4 blanks
// ("   1.000000    ", "   1234567.    "); otherwise exponent form
// ("  0.1234568E+08"; every float's exponent has two digits).  Zero,
// of either sign, is "   0.000000    ".  NaN and infinities are spelt out
// right-aligned: "            NaN", "       Infinity", "      -Infinity".
void free_real(std::string& rec, float value) {
  if (std::isnan(value)) return pad_left(rec, "NaN", 15);
  if (std::isinf(value)) return pad_left(rec, value < 0 ? "-Infinity" : "Infinity", 15);
  if (value == 0.0f) {
    rec += "   0.000000    ";
    return;
  }
  Decimal dec = exact_decimal(value);
  round_digits(dec, 7);
  std::string text = dec.negative ? "-" : "";
  if (dec.exp >= 0 && dec.exp <= 7) {
    std::string ip, fp;
    fixed_digits(dec, 7 - dec.exp, ip, fp);
    text += ip.empty() ? "0" : ip;
    text += '.';
    text += fp;
    pad_left(rec, text, 11);
    rec += "    ";
    return;
  }
  text += "0.";
  for (int i = 0; i < 7; ++i) text += digit_at(dec, i);
  text += dec.exp < 0 ? "E-" : "E+";
  int e = std::abs(dec.exp);
  text += static_cast<char>('0' + e / 10);
  text += static_cast<char>('0' + e % 10);
  pad_left(rec, text, 15);
}

void free_logical(std::string& rec, bool value) { rec += value ? " T" : " F"; }

// ---- Console -------------------------------------------------------------------------------

namespace {

std::recursive_mutex& console_lock() {
  static std::recursive_mutex* const lock = new std::recursive_mutex;  // never taken down
  return *lock;
}

}  // namespace

ConsoleTurn::ConsoleTurn() { console_lock().lock(); }
ConsoleTurn::~ConsoleTurn() { console_lock().unlock(); }

// Every message is the library telling the program that a call was
// refused or left undone: the call's status says so too.
void console_free(std::string_view items) {
  call_failed(PLT_REFUSED);
  const ConsoleTurn turn;
  if (message_taken_by_handler(items)) return;
  std::string rec = " ";
  rec += items;
  write_line(stdout, rec);
}

void console_record(std::string_view record) {
  const ConsoleTurn turn;
  write_line(stdout, record);
}

void console_prompt(std::string_view text) {
  const ConsoleTurn turn;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

namespace {

// True when standard output and the error stream reach one place: the
// same file, pipe or terminal, where a line written to both is read twice.
bool streams_meet() {
#ifdef _WIN32
  auto out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  auto err = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || out == nullptr || err == nullptr) return false;
  if (out == err) return true;
  DWORD kind = GetFileType(out);
  if (kind != GetFileType(err)) return false;
  // A process has one console.
  if (kind == FILE_TYPE_CHAR) return _isatty(_fileno(stdout)) && _isatty(_fileno(stderr));
  BY_HANDLE_FILE_INFORMATION a, b;
  return kind == FILE_TYPE_DISK && GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(err, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
#else
  struct stat a, b;
  if (fstat(fileno(stdout), &a) != 0 || fstat(fileno(stderr), &b) != 0) return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // Two names of one terminal.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && isatty(fileno(stdout)) && isatty(fileno(stderr)) &&
         a.st_rdev == b.st_rdev;
#endif
}

}  // namespace

// A program with a message handler hears these as the library's other
// messages; otherwise the error stream has them, and standard output too
// unless it is the same place.
void console_window_message(std::string_view text) {
  const ConsoleTurn turn;
  if (message_taken_by_handler(text)) return;
  std::fflush(stdout);
  write_line(stderr, text);
  if (!streams_meet()) write_line(stdout, text);
}

// A last line without a terminator still counts; a CR before the LF (a
// file from another system) is not part of the line.
bool console_read_line(std::string& line) {
  const ConsoleTurn turn;
  std::fflush(stdout);
  line.clear();
  bool any = false;
  int c;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// At end of input the text is left all blanks.
bool console_read_text(std::span<char> text) {
  std::string line;
  bool ok = console_read_line(line);
  std::size_t n = std::min(line.size(), text.size());
  std::copy_n(line.begin(), n, text.begin());
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
  return ok;
}

ReadOutcome read_reals(std::string_view text, float values[], int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    std::string_view item;
    bool null = false;
    if (!next_item(text, pos, item, null)) return READ_END;
    if (null || !parse_real(item, values[i])) return READ_BAD;
  }
  return READ_OK;
}

ReadOutcome read_ints(std::string_view text, int values[], int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    std::string_view item;
    bool null = false;
    if (!next_item(text, pos, item, null)) return READ_END;
    if (null || !parse_int(item, values[i])) return READ_BAD;
  }
  return READ_OK;
}

// ---- Units ---------------------------------------------------------------------------------

bool UNIT_IS_OPEN(const int& unit) { return find_unit(unit) != nullptr; }

// Opening a unit that is in use closes its file first, keeping it.
bool UNIT_OPEN_TEXT(const int& unit, std::string_view filename) {
  if (!unit_number_ok("UNIT_OPEN_TEXT", unit)) return false;
  std::string name;
  if (!file_name(filename, name)) return false;
  close_unit(unit, true);
  std::FILE* f = open_named_file(name, TextWriteMode);
  if (f == nullptr) return false;
  return attach(unit, f, name, UnitKind::Text);
}

bool unit_open_text_on(int unit, const PlOutFile& out, std::string_view name) {
  if (!unit_number_ok("UNIT_OPEN_TEXT", unit) || out.file == nullptr) return false;
  close_unit(unit, true);
  const int fd = ::dup(::fileno(out.file));
  if (fd < 0) return false;
#ifdef _WIN32
  // The run-time keeps text or binary translation with the descriptor, not
  // the stream: the output file's is binary, and a text unit on it ends
  // its records with CR LF as every other text unit does.
  ::_setmode(fd, _O_TEXT);
#endif
  std::FILE* f = ::fdopen(fd, TextWriteMode);
  if (f == nullptr) {
    ::close(fd);
    return false;
  }
  return attach(unit, f, std::string(name), UnitKind::Text, false);
}

// A private scratch file with a fixed name: a symbolic link in its place is
// refused rather than followed.
bool UNIT_OPEN_BINARY(const int& unit, std::string_view filename) {
  if (!unit_number_ok("UNIT_OPEN_BINARY", unit)) return false;
  std::string name;
  if (!file_name(filename, name)) return false;
  close_unit(unit, true);
  int fd = open_named_descriptor(name, BinaryOpenFlags, 0600);
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, BinaryStreamMode);
  if (f == nullptr) {
    ::close(fd);
    return false;
  }
  return attach(unit, f, name, UnitKind::Binary);
}

namespace {

// A file that only this process can reach, in the working directory: made
// by the system without a name, or under a unique name that is removed at
// once.  No other program (a second run in the same directory) can find,
// share, replace or remove it, nothing that existed before is written to,
// and nothing is left behind however the process ends.  -1 when none can
// be made.
#ifdef _WIN32
// Windows keeps the name of an open file: the name is made unique and
// created exclusively, shared with no one, and the system deletes the file
// when it is closed, as it is when the process ends.
int open_private_file(const std::string& stem) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + "." + std::to_string(random() % 100000000u);
    int fd = -1;
    const errno_t e = ::_sopen_s(&fd, name.c_str(),
                                 _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT,
                                 _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (e == 0) return fd;
    if (e != EEXIST) return -1;
  }
  return -1;
}
#else
int open_private_file(const std::string& stem) {
#ifdef O_TMPFILE
  const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  // A file system without unnamed files.
  std::string name = stem + ".XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named < 0) return -1;
  if (::unlink(name.c_str()) != 0) {
    ::close(named);
    return -1;
  }
  return named;
}
#endif

}  // namespace

bool unit_open_private(int unit, std::string_view name) {
  if (!unit_number_ok("UNIT_OPEN_BINARY", unit)) return false;
  std::string label;
  if (!file_name(name, label)) return false;
  close_unit(unit, true);
  const int fd = open_private_file(label);
  if (fd < 0) return false;
  std::FILE* f = ::fdopen(fd, "r+b");
  if (f == nullptr) {
    ::close(fd);
    return false;
  }
  return attach(unit, f, label, UnitKind::Binary, false);
}

bool unit_reopen(int unit) {
  take_back_stage();
  Unit* u = find_unit(unit);
  if (u == nullptr || u->kind != UnitKind::Binary) return false;
  const int fd = ::dup(fileno(u->file));
  if (fd < 0) {
    report_write_error(*u);
    return false;
  }
  bool written = !u->failed;
  if (std::fclose(u->file) != 0) {
    report_write_error(*u);
    written = false;
  }
  u->file = ::fdopen(fd, "r+b");
  if (u->file == nullptr || std::fseek(u->file, 0, SEEK_SET) != 0) {
    if (u->file != nullptr) {
      std::fclose(u->file);
    } else {
      ::close(fd);
    }
    u->file = nullptr;
    close_unit(unit, true);
    return false;
  }
  std::setvbuf(u->file, u->buffer.get(), _IOFBF, UnitBufferSize);
  u->last = LastOp::None;
  u->replace = true;
  u->failed = false;
  return written;
}

namespace {

// The text unit a record may be written to now, its stream set for writing;
// nullptr when it is not open as text or has failed.
Unit* writable_text_unit(int unit) {
  Unit* u = find_unit(unit);
  if (u == nullptr || u->kind != UnitKind::Text || u->failed) return nullptr;
  if (u->last != LastOp::Write && !begin_write(*u)) {
    report_write_error(*u);
    return nullptr;
  }
  return u;
}

}  // namespace

bool UNIT_WRITE_TEXT(const int& unit, std::string_view record) {
  take_back_stage();
  Unit* u = writable_text_unit(unit);
  if (u == nullptr) return false;
  const std::size_t n = record.size() + 1;
  if (u->staged + n > UnitBufferSize) write_staged(*u);
  if (n > UnitBufferSize) {  // a record longer than the stage goes out whole
    if (fwrite_unlocked(record.data(), 1, record.size(), u->file) != record.size() ||
        putc_unlocked('\n', u->file) == EOF)
      report_write_error(*u);
  } else {
    char* at = u->buffer.get() + u->staged;
    std::memcpy(at, record.data(), record.size());
    at[record.size()] = '\n';
    u->staged += n;
  }
  return !u->failed;
}

// Lends the unit's stage to the records built in place, written out first
// when it has no room for `longest` characters and a line end.
char* unit_record_room(int unit, std::size_t longest) {
  take_back_stage();
  Unit* u = writable_text_unit(unit);
  if (u == nullptr || longest >= UnitBufferSize) return nullptr;
  if (u->staged + longest + 1 > UnitBufferSize) {
    write_staged(*u);
    if (u->failed) return nullptr;
  }
  (void)&stage_return;  // given back when this thread ends
  lent = u;
  u->lent_to = &PL_RECSTAGE;
  PL_RECSTAGE.unit = unit;
  PL_RECSTAGE.at = u->buffer.get() + u->staged;
  PL_RECSTAGE.end = u->buffer.get() + UnitBufferSize;
  return PL_RECSTAGE.at;
}

bool UNIT_WRITE_BINARY(const int& unit, const int values[], const int& count) {
  return write_values(unit, values, count);
}

bool UNIT_WRITE_BINARY(const int& unit, const float values[], const int& count) {
  return write_values(unit, values, count);
}

bool UNIT_READ_BINARY(const int& unit, const int& count, int dest[]) {
  return read_values(unit, count, dest);
}

bool UNIT_READ_BINARY(const int& unit, const int& count, float dest[]) {
  return read_values(unit, count, dest);
}

bool unit_write_binary_pair(int unit, const void* first, const void* second, int count) {
  if (count < 0 || count > MaxRecordValues / 2) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * 4;
  const OutPart parts[2] = {{first, bytes}, {second, bytes}};
  return write_record(unit, parts, 2);
}

bool unit_read_binary_pair(int unit, void* first, void* second, int count) {
  if (count < 0 || count > MaxRecordValues / 2) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * 4;
  const InPart parts[2] = {{first, bytes}, {second, bytes}};
  return read_record(unit, parts, 2);
}

bool UNIT_REWIND(const int& unit) {
  Unit* u = find_unit(unit);
  if (u == nullptr) return false;
  write_staged(*u);
  if (u->last == LastOp::Write && std::fflush(u->file) != 0) report_write_error(*u);
  if (std::fseek(u->file, 0, SEEK_SET) != 0) return false;
  u->last = LastOp::None;
  u->replace = true;
  return true;
}

bool UNIT_CLOSE(const int& unit, const bool& keep) { return close_unit(unit, keep); }

std::string unit_filename(int unit) {
  Unit* u = find_unit(unit);
  return u == nullptr ? std::string() : u->name;
}

void reset_units() {
  std::lock_guard<std::mutex> lock(units_lock());
  take_back_stage();
  UnitTable& units = unit_table();
  for (auto& [number, u] : units.open) close_file(u, true);
  units.open.clear();
  units_closed.fetch_add(1);
  cached = nullptr;
  cached_unit = 0;
}
