// Primitive store: recording, the status protocol of a replay, the log file
// beyond 100000 primitives, and what happens when that file fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const LogFile = "kestrel_logfile";
const std::string OpenError = " *** Open error on kestrel_logfile, logging disabled\n";
const std::string ReadError = " ? Kestrel: Error on reading log file.\n";

// A block of the log file: three records of 4-byte values, each framed by
// its length before and after; 1, 2 * MaxPrim and 2 * MaxPrim values.
constexpr long long BlockBytes = (4 + 4 + 4) + 2 * (4 + 8 * MaxPrim + 4);

// Primitive i carries values that tell it apart from every other one; all
// are exact in single precision.  The salt tells one plot from another.
int salt = 0;
int code_of(int i) { return i % 10 + 1; }
float x_of(int i) { return static_cast<float>(i) * 0.25f; }
float y_of(int i) { return -static_cast<float>(i); }

void record(int from, int count) {
  for (int i = from; i < from + count; ++i) PUTPRIM(code_of(i), i + salt, x_of(i), y_of(i));
}

struct Replay {
  int delivered = 0;    // primitives delivered
  int out_of_order = 0; // primitives that were not the expected one
  bool protocol = true; // statuses counted 1, 2, 3, ... and ended with -1
};

// Replays the whole store, checking that primitive k (from 0) is the k-th
// one recorded and that the status counts the primitives delivered.
Replay replay() {
  Replay r;
  int status = -1, code = 0, val = 0;
  float x = 0, y = 0;
  for (;;) {
    GETPRIM(status, code, val, x, y);
    if (status < 0) {
      r.protocol = r.protocol && status == -1;
      return r;
    }
    if (status != r.delivered + 1) r.protocol = false;
    if (code != code_of(r.delivered) || val != r.delivered + salt || x != x_of(r.delivered) ||
        y != y_of(r.delivered))
      r.out_of_order += 1;
    r.delivered += 1;
  }
}

// The scratch directory of the running test, where the log file is made.
std::string scratch;

// Block sizes of the log file, read through this process's own way to the
// file (it has no name); -1 ends a list whose last block could not be read
// whole, -2 means no log file is open.  Records are framed by their length
// in bytes before and after them.
std::vector<int> log_blocks() {
  const std::string path = private_file_in(scratch);
  if (path.empty()) return {-2};
  const std::string bytes = read_file(path);
  std::size_t at = 0;
  auto record = [&](std::int32_t expect, std::int32_t* first) {
    std::int32_t head = 0, tail = 0;
    if (at + 4 > bytes.size()) return false;
    std::memcpy(&head, bytes.data() + at, 4);
    if ((expect >= 0 && head != expect) || head < 0 || at + 8 + static_cast<std::size_t>(head) > bytes.size())
      return false;
    if (first != nullptr) std::memcpy(first, bytes.data() + at + 4, 4);
    std::memcpy(&tail, bytes.data() + at + 4 + head, 4);
    at += 8 + static_cast<std::size_t>(head);
    return tail == head;
  };
  std::vector<int> sizes;
  while (at < bytes.size()) {
    std::int32_t n = 0;
    if (!record(4, &n) || n < 1 || n > MaxPrim || !record(8 * n, nullptr) || !record(8 * n, nullptr)) {
      sizes.push_back(-1);
      break;
    }
    sizes.push_back(n);
  }
  return sizes;
}

#ifdef _WIN32
// Windows keeps the name of an open file, and shares the log file with no
// other handle: its name is there while it is open, its blocks cannot be
// read from outside.
constexpr bool LogReadable = false;
#else
constexpr bool LogReadable = true;
#endif

// The names in a directory but that of the log file while it is open
// (only Windows shows one).
std::vector<std::string> other_names(const std::string& dir) {
  std::vector<std::string> names = names_in(dir);
#ifdef _WIN32
  const std::string log = fs::path(private_file_in(dir)).filename().string();
  std::erase(names, log);
#endif
  return names;
}

// Console lines of the unit layer reporting a failed write of the log file
// (under the name it was opened with, plain or absolute).
[[maybe_unused]] int write_errors(const std::string& out) {
  int n = 0;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = out.substr(at, end - at);
    n += line.find("Write error on file ") != std::string::npos &&
         line.size() >= 15 && line.compare(line.size() - 15, 15, "kestrel_logfile") == 0;
  }
  return n;
}

// A plot begins as the first PLOPEN leaves the store: empty, no log file.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log file of a run before is closed first: Windows removes no open file.
    if (PL_PRIML.llog) UNIT_CLOSE(PL_PRIMI.lulog, false);
    scratch = enter_scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    PL_PRIML.llog = false;
    PL_PRIMI.lulog = 81;
    PL_PRIMI.nprim = 0;
    salt = 0;
  }
  void TearDown() override {
    if (PL_PRIML.llog) UNIT_CLOSE(PL_PRIMI.lulog, false);
    PL_PRIML.llog = false;
    PL_PRIMI.nprim = 0;
  }
};

TEST_F(Store, EmptyStoreEndsAtOnce) {
  int status = -1, code = 77, val = 77;
  float x = 7.0f, y = 7.0f;
  GETPRIM(status, code, val, x, y);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(code, 77);  // nothing delivered
  GETPRIM(status, code, val, x, y);
  EXPECT_EQ(status, -1);  // and it stays empty
}

TEST_F(Store, StatusCountsThenEnds) {
  record(0, 3);
  std::vector<int> statuses;
  int status = -1, code, val;
  float x, y;
  for (int k = 0; k < 5; ++k) {
    GETPRIM(status, code, val, x, y);
    statuses.push_back(status);
  }
  // The -1 handed back in starts the next replay from the first primitive.
  EXPECT_EQ(statuses, (std::vector<int>{1, 2, 3, -1, 1}));
  EXPECT_EQ(val, 0);
}

TEST_F(Store, SmallPlotStaysInMemory) {
  record(0, 5);
  EXPECT_EQ(PL_PRIMI.nprim, 5);
  // Each primitive is four values at its position of the arrays.
  EXPECT_EQ(PL_PRIMI.primcode[4], code_of(4));
  EXPECT_EQ(PL_PRIMI.primval[4], 4);
  EXPECT_EQ(PL_PRIMR.primx[4], x_of(4));
  EXPECT_EQ(PL_PRIMR.primy[4], y_of(4));
  Replay r = replay();
  EXPECT_EQ(r.delivered, 5);
  EXPECT_EQ(r.out_of_order, 0);
  EXPECT_TRUE(r.protocol);
  // A replay records nothing and may be repeated.
  EXPECT_EQ(replay().delivered, 5);
  EXPECT_FALSE(replay_was_cut());
}

TEST_F(Store, FullStoreOpensLogFileAtNextPrimitive) {
  record(0, MaxPrim);
  EXPECT_FALSE(PL_PRIML.llog);
  EXPECT_EQ(private_file_in(scratch), "");
  record(MaxPrim, 1);
  EXPECT_TRUE(PL_PRIML.llog);
  EXPECT_NE(private_file_in(scratch), "");
  // The file is the process's own: no name in the directory leads to it.
  EXPECT_EQ(other_names(scratch), std::vector<std::string>{});
  EXPECT_EQ(PL_PRIMI.nprim, MaxPrim + 1);
  EXPECT_EQ(PL_PRIMI.nlogged, MaxPrim);
  // The new primitive opens the emptied in-memory block.
  EXPECT_EQ(PL_PRIMI.primval[0], MaxPrim);
}

TEST_F(Store, LongPlotReplaysInOrderAndAppendsAfterReplay) {
  ::testing::internal::CaptureStdout();
  record(0, 250000);
  Replay first = replay();
  EXPECT_EQ(first.delivered, 250000);
  EXPECT_EQ(first.out_of_order, 0);
  EXPECT_TRUE(first.protocol);
  if (LogReadable) {
    EXPECT_EQ(log_blocks(), (std::vector<int>{100000, 100000, 50000}));
  }

  record(250000, 10);
  Replay second = replay();
  EXPECT_EQ(second.delivered, 250010);
  EXPECT_EQ(second.out_of_order, 0);
  EXPECT_TRUE(second.protocol);
  if (LogReadable) {
    EXPECT_EQ(log_blocks(), (std::vector<int>{100000, 100000, 50000, 10}));
  }
  // A third replay has nothing new to flush.
  EXPECT_EQ(replay().delivered, 250010);
  if (LogReadable) {
    EXPECT_EQ(log_blocks(), (std::vector<int>{100000, 100000, 50000, 10}));
  }
  EXPECT_FALSE(replay_was_cut());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(Store, ReplayReadsBlocksOfTheirSize) {
  record(0, 250000);
  std::vector<int> sizes;
  int status = -1, code, val;
  float x, y;
  for (GETPRIM(status, code, val, x, y); status > 0; GETPRIM(status, code, val, x, y))
    if (sizes.empty() || status == 1 || (status - 1) % MaxPrim == 0) sizes.push_back(PL_PRIMI.nblock);
  EXPECT_EQ(sizes, (std::vector<int>{100000, 100000, 50000}));
}

// Whatever has the log file's name in the working directory (a file of
// another program, a link to a file, a directory) is left as it is: the
// store's file is a new one of its own, so the plot is logged in full.
struct Obstacle {
  const char* name;
  void (*make)();
};
// (Windows: making a symbolic link takes a privilege programs do not have,
// and a file's permissions are not its own.)
const Obstacle Obstacles[] = {
#ifndef _WIN32
    {"dangling symlink", [] { fs::create_symlink("nowhere", LogFile); }},
    {"symlink to a file", [] {
       std::ofstream("victim") << "keep me\n";
       fs::create_symlink("victim", LogFile);
     }},
    {"hard link to a file", [] {
       std::ofstream("victim") << "keep me\n";
       fs::create_hard_link("victim", LogFile);
     }},
    {"file open to all", [] {
       std::ofstream(LogFile) << "keep me\n";
       fs::permissions(LogFile, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                    ~fs::perms::others_exec);
     }},
#endif
    {"directory", [] { fs::create_directory(LogFile); }},
};

TEST_F(Store, NameOfTheLogFileInTheWayIsLeftAlone) {
  for (const Obstacle& o : Obstacles) {
    SCOPED_TRACE(o.name);
    SetUp();
    o.make();
    const std::vector<std::string> before = other_names(scratch);
    const std::string kept = fs::is_regular_file(LogFile) ? read_file(LogFile) : "";
    const auto perms = fs::symlink_status(LogFile).permissions();
    ::testing::internal::CaptureStdout();
    record(0, 150000);
    Replay r = replay();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(PL_PRIML.llog);
    EXPECT_EQ(r.delivered, 150000);
    EXPECT_EQ(r.out_of_order, 0);
    EXPECT_FALSE(replay_was_cut());
    EXPECT_EQ(other_names(scratch), before);
    EXPECT_FALSE(fs::exists("nowhere"));
    if (fs::is_regular_file(LogFile)) {
      EXPECT_EQ(read_file(LogFile), kept);
    }
    if (fs::exists("victim")) {
      EXPECT_EQ(read_file("victim"), "keep me\n");
    }
    EXPECT_EQ(fs::symlink_status(LogFile).permissions(), perms);
  }
}

#ifndef _WIN32
// (Linux only: Windows removes no working directory, and shares the log
// file with no handle that could damage it.)

// No log file can be made: the working directory is gone.  The store keeps
// its first 100000 primitives and says so once.
TEST_F(Store, UnopenableLogFileFreezesStore) {
  fs::create_directory("gone");
  fs::current_path("gone");
  fs::remove(fs::current_path());
  ::testing::internal::CaptureStdout();
  record(0, 150000);
  Replay r = replay();
  fs::current_path(scratch);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), OpenError);
  EXPECT_FALSE(PL_PRIML.llog);
  EXPECT_EQ(PL_PRIMI.nprim, MaxPrim + 1);
  EXPECT_EQ(r.delivered, MaxPrim);
  EXPECT_EQ(r.out_of_order, 0);
  EXPECT_TRUE(r.protocol);
  EXPECT_TRUE(replay_was_cut());
}

// Damage to a finished log file of 250000 primitives is found by the next
// replay, which ends with the message after the last whole block.
TEST_F(Store, DamagedLogFileEndsReplayWithMessage) {
  struct Damage {
    const char* what;
    int delivered;  // primitives of the whole blocks before the damage
    void (*apply)(std::uintmax_t size);
  };
  const Damage cases[] = {
      {"emptied", 0, [](std::uintmax_t) { fs::resize_file(private_file_in(scratch), 0); }},
      {"cut in the first block", 0, [](std::uintmax_t) { fs::resize_file(private_file_in(scratch), 1000); }},
      {"cut in the last block", 200000,
       [](std::uintmax_t s) { fs::resize_file(private_file_in(scratch), s - 1000); }},
      {"last byte missing", 200000, [](std::uintmax_t s) { fs::resize_file(private_file_in(scratch), s - 1); }},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    SetUp();
    record(0, 250000);
    ASSERT_EQ(replay().delivered, 250000);
    d.apply(fs::file_size(private_file_in(scratch)));
    ::testing::internal::CaptureStdout();
    Replay r = replay();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ReadError);
    EXPECT_EQ(r.delivered, d.delivered);
    EXPECT_EQ(r.out_of_order, 0);
    EXPECT_TRUE(r.protocol);
    EXPECT_TRUE(replay_was_cut());
  }
}

// A block count that lies is refused before it can overrun the arrays or
// deliver primitives that were never recorded (150000 in all, so 150001 is
// more than remains).  The count of the first block is the first 32-bit
// value 100000 in the file, whatever the record framing.
TEST_F(Store, CorruptBlockCountIsAReadError) {
  const int counts[] = {0, -5, MaxPrim + 1, 150001, 2147483647};
  for (int bad : counts) {
    SCOPED_TRACE(bad);
    SetUp();
    record(0, 150000);
    ASSERT_EQ(replay().delivered, 150000);
    const std::string log = private_file_in(scratch);
    std::string bytes = read_bytes(log);
    const int good = MaxPrim;
    std::size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&good), 4));
    ASSERT_LT(at, 64u);
    {
      std::fstream f(log, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(static_cast<std::streamoff>(at));
      f.write(reinterpret_cast<const char*>(&bad), 4);
    }
    ::testing::internal::CaptureStdout();
    Replay r = replay();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), ReadError);
    EXPECT_EQ(r.delivered, 0);
    EXPECT_TRUE(r.protocol);
  }
}
#endif

// Windows has no file-size limit to stand in for a full disk.
#ifndef _WIN32
// A full disk, made with a file-size limit.  The failed write is reported
// once (by the unit layer, naming the file); the store stops there and a
// replay delivers only what was safely kept, never a damaged tail.
TEST_F(Store, FullDiskStopsStoreAtWhatIsSafe) {
  struct Limit {
    const char* what;
    rlim_t bytes;
    int delivered;
    bool log_kept;
  };
  // Block 1 ends at byte BlockBytes, block 2 at twice that.  The unit hands
  // its records to the system through a buffer (64 KiB) far smaller than a
  // block: a write fails once what it has handed on passes the limit.
  const Limit cases[] = {
      // The limit lies 600000 bytes before block 1's end: its write fails and
      // the block never counts as logged; memory still holds it whole.
      {"first block fails: memory keeps it", 1000000, MaxPrim, false},
      // Block 1 lies whole below the limit; block 2's write fails.
      {"second block fails: the first is safe", 2500000, MaxPrim, true},
      // One byte short of block 1: the writes of block 1 all succeed, its
      // last bytes (at least the 4-byte end marker) waiting in the buffer,
      // and fail only when block 2 pushes them out.  Then nothing in the
      // file is whole and memory holds block 2, not the start of the plot:
      // nothing can be replayed.
      {"first block cut short", BlockBytes - 1, 0, false},
  };
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  for (const Limit& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    rlimit lim = old;
    lim.rlim_cur = c.bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
    ::testing::internal::CaptureStdout();
    record(0, 350000);
    Replay r = replay();
    Replay again = replay();
    std::string out = ::testing::internal::GetCapturedStdout();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(write_errors(out), 1) << out;
    EXPECT_EQ(out.find("Error on reading"), std::string::npos) << out;
    EXPECT_EQ(r.delivered, c.delivered);
    EXPECT_EQ(r.out_of_order, 0);
    EXPECT_TRUE(r.protocol);
    EXPECT_EQ(again.delivered, r.delivered);
    EXPECT_TRUE(replay_was_cut());
    EXPECT_EQ(PL_PRIML.llog, c.log_kept);
    EXPECT_EQ(private_file_in(scratch) != "", c.log_kept);
    // The next plot starts empty and records again.
    PLOPEN(0.0f, 0, 0);
    EXPECT_EQ(replay().delivered, 0);
    record(0, 5);
    Replay next = replay();
    EXPECT_EQ(next.delivered, 5);
    EXPECT_EQ(next.out_of_order, 0);
    EXPECT_FALSE(replay_was_cut());
  }
}

// A replay flushes the in-memory block into the log file; if that write
// fails with nothing in the file yet, memory still holds the whole plot.
TEST_F(Store, FullDiskAtReplayFlushKeepsMemory) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  record(0, 150000);
  ASSERT_EQ(replay().delivered, 150000);
  // A new plot on the rewound log file (as a later PLOPEN leaves it).
  UNIT_REWIND(PL_PRIMI.lulog);
  PL_PRIMI.nprim = 0;
  record(0, 90000);  // fits in memory; the replay must flush it
  rlimit lim = old;
  lim.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  ::testing::internal::CaptureStdout();
  Replay r = replay();
  std::string out = ::testing::internal::GetCapturedStdout();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(write_errors(out), 1) << out;
  EXPECT_EQ(out.find("Error on reading"), std::string::npos) << out;
  EXPECT_EQ(r.delivered, 90000);
  EXPECT_EQ(r.out_of_order, 0);
  EXPECT_FALSE(PL_PRIML.llog);
  EXPECT_EQ(private_file_in(scratch), "");
}

// The flush at a replay fails with a whole block already in the file: the
// store stops at that block and the replay delivers it, read back whole.
TEST_F(Store, FullDiskAtReplayFlushKeepsWrittenBlocks) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  record(0, 150000);  // block 1 in the file, 50000 in memory
  rlimit lim = old;
  lim.rlim_cur = 1700000;  // block 1 takes 1600028 bytes; the 50000 need 800028 more
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  ::testing::internal::CaptureStdout();
  Replay r = replay();
  record(150000, 5);  // dropped: nothing more is recorded
  Replay again = replay();
  std::string out = ::testing::internal::GetCapturedStdout();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(write_errors(out), 1) << out;
  EXPECT_EQ(out.find("Error on reading"), std::string::npos) << out;
  EXPECT_EQ(r.delivered, MaxPrim);
  EXPECT_EQ(r.out_of_order, 0);
  EXPECT_TRUE(r.protocol);
  EXPECT_EQ(again.delivered, MaxPrim);
  EXPECT_EQ(again.out_of_order, 0);
  EXPECT_TRUE(replay_was_cut());
}

#endif

// The program may change directory while the log file is in use: the file
// needs no name to be found again, and neither directory ever shows one.
TEST_F(Store, LogFileStaysWhereItWasCreated) {
  const fs::path home = fs::current_path();
  record(0, 150000);
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  Replay r = replay();
  EXPECT_EQ(r.delivered, 150000);
  EXPECT_EQ(r.out_of_order, 0);
  record(150000, 10);
  EXPECT_EQ(replay().delivered, 150010);
  EXPECT_NE(private_file_in(home.string()), "");
  EXPECT_EQ(other_names(home.string()), std::vector<std::string>{"elsewhere"});
  EXPECT_EQ(other_names("."), std::vector<std::string>{});
  PLCLOSE();
  EXPECT_EQ(private_file_in(home.string()), "");
  fs::current_path(home);
}

// Everything the directory holds is removed under the running plot (a
// clean-up by another program): the log file is not among it, and the
// replay still delivers the whole plot.
TEST_F(Store, LogFileOutOfReachOfOtherPrograms) {
  record(0, 150000);
  std::ofstream("plot.ps") << "other\n";
  // (Windows refuses to remove the open log file's name.)
  std::error_code ec;
  for (const std::string& name : names_in(scratch)) fs::remove_all(name, ec);
  Replay r = replay();
  EXPECT_EQ(r.delivered, 150000);
  EXPECT_EQ(r.out_of_order, 0);
  EXPECT_FALSE(replay_was_cut());
}

#ifndef _WIN32
// (Linux only: the programs are forked processes.)

// Two programs started in one directory at the same time (a batch of jobs
// does this) each replay their own plot, whatever the other does, and the
// first to close takes nothing of the other's.
TEST_F(Store, TwoProgramsInOneDirectoryKeepTheirOwnLogs) {
  int go[2], ready[2], closed[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(closed), 0);
  auto program = [&](int own_salt, bool closes_first) {
    salt = own_salt;
    record(0, 150000);
    char c = 0;
    // Both have spilled before either replays or closes.
    if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(90);
    Replay r = replay();
    if (closes_first) {
      PLCLOSE();
      if (::write(closed[1], "c", 1) != 1) ::_exit(92);
      ::_exit(r.delivered == 150000 && r.out_of_order == 0 ? 0 : 1);
    }
    if (::read(closed[0], &c, 1) != 1) ::_exit(93);
    record(150000, 10);
    Replay again = replay();
    ::_exit(r.delivered == 150000 && r.out_of_order == 0 && again.delivered == 150010 &&
                    again.out_of_order == 0
                ? 0
                : 1);
  };
  std::fflush(nullptr);
  const pid_t first = ::fork();
  if (first == 0) program(0, true);
  const pid_t second = ::fork();
  if (second == 0) program(1000000, false);
  char c = 0;
  for (int k = 0; k < 2; ++k) ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  int st1 = -1, st2 = -1;
  ::waitpid(first, &st1, 0);
  ::waitpid(second, &st2, 0);
  EXPECT_TRUE(WIFEXITED(st1) && WEXITSTATUS(st1) == 0) << st1;
  EXPECT_TRUE(WIFEXITED(st2) && WEXITSTATUS(st2) == 0) << st2;
  EXPECT_EQ(names_in(scratch), std::vector<std::string>{});
  for (int fd : {go[0], go[1], ready[0], ready[1], closed[0], closed[1]}) ::close(fd);
}

// However a program with a log file ends, no log file is left behind: by
// returning from main without PLCLOSE, by one of the library's messages
// that end it, or by a signal.
TEST_F(Store, NoLogFileLeftBehindOnAnyEnd) {
  struct End {
    const char* how;
    void (*end)();
  };
  const End ends[] = {
      {"exit without PLCLOSE", [] { std::exit(0); }},
      {"message that ends the program", [] {
         // A spectrum of more base colours than the builder holds.
         std::vector<int> base(3 * 257, 0);
         std::vector<float> width(257, 1.0f);
         COLORSPECTRUMTRP(10, 257, base.data(), width.data());
       }},
      {"abort", [] { std::abort(); }},
      {"kill", [] { ::kill(::getpid(), SIGKILL); }},
  };
  for (const End& e : ends) {
    SCOPED_TRACE(e.how);
    SetUp();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout)) ::_exit(90);
      ::signal(SIGABRT, SIG_DFL);
      record(0, 150000);
      e.end();
      ::_exit(91);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    EXPECT_NE(st, 91 << 8);
    EXPECT_EQ(names_in(scratch), std::vector<std::string>{});
  }
}
#endif

// The log file over the plot's life: a later PLOPEN rewinds it, so the new
// plot's blocks replace the old ones; PLCLOSE deletes it; a plot after that
// opens a fresh one at its first overflow.
TEST_F(Store, LogFileFollowsPlotLifecycle) {
  ::testing::internal::CaptureStdout();
  PLOPEN(0.0f, 0, 0);
  record(0, 250000);
  ASSERT_EQ(replay().delivered, 250000);

  PLOPEN(0.0f, 0, 0);
  EXPECT_TRUE(PL_PRIML.llog);
  salt = 1000000;
  record(0, 150000);
  Replay r = replay();
  EXPECT_EQ(r.delivered, 150000);
  EXPECT_EQ(r.out_of_order, 0);
  if (LogReadable) {
    EXPECT_EQ(log_blocks(), (std::vector<int>{100000, 50000}));
  }

  PLOPEN(0.0f, 0, 0);
  record(0, 10);  // a small plot after a long one: its replay still goes through the file
  EXPECT_EQ(replay().delivered, 10);
  if (LogReadable) {
    EXPECT_EQ(log_blocks(), (std::vector<int>{10}));
  }

  PLCLOSE();
  EXPECT_FALSE(PL_PRIML.llog);
  EXPECT_EQ(private_file_in(scratch), "");
  // PLCLOSE leaves the store empty: nothing of the closed plot replays.
  EXPECT_EQ(PL_PRIMI.nprim, 0);
  EXPECT_EQ(replay().delivered, 0);

  PLOPEN(0.0f, 0, 0);
  salt = 2000000;
  record(0, MaxPrim + 1);
  EXPECT_TRUE(PL_PRIML.llog);
  EXPECT_NE(private_file_in(scratch), "");
  r = replay();
  EXPECT_EQ(r.delivered, MaxPrim + 1);
  EXPECT_EQ(r.out_of_order, 0);
  PLCLOSE();
  EXPECT_EQ(private_file_in(scratch), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
