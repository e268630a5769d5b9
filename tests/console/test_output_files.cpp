// Files that replace a file of the same name when complete (PLSAVE and
// KESTREL_OUTPUT in every format): the rules of the replaced file are kept
// (a file the user cannot write is refused, its permissions pass to the new
// file, a symbolic link stays and its target is replaced), any legal name
// can be written, and a program killed while writing leaves nothing.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("outfiles_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    output_of([] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 0);
      PLCLOSE();
    });
  }
  void TearDown() override { unsetenv("KESTREL_OUTPUT"); }
};

// A plot of one line, saved as `name`; the console's text.
std::string save_as(const std::string& name) {
  return output_of([&] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLSAVE(name);
    PLCLOSE();
  });
}

// A name of 250 bytes (the most a Linux directory entry holds is 255): the
// file is written and nothing else is left in the directory.
TEST_F(OutputFiles, LongestNamesAreWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows path holds 260 characters in all, its directories included";
#endif
  for (const char* ending : {".ps", ".pdf", ".svg"}) {
    SCOPED_TRACE(ending);
    const std::string name = std::string(250 - std::string(ending).size(), 'n') + ending;
    ASSERT_EQ(name.size(), 250u);
    const std::string out = save_as(name);
    EXPECT_EQ(out.find("***"), std::string::npos) << out;
    EXPECT_EQ(files_here(), std::vector<std::string>{name});
    EXPECT_GT(fs::file_size(name), 100u);
    fs::remove(name);
  }
}

#ifndef _WIN32
void write_text(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

unsigned permissions_of(const std::string& name) {
  struct stat st {};
  ::stat(name.c_str(), &st);
  return static_cast<unsigned>(st.st_mode) & 0777u;
}

// The permissions a replaced file had are the new file's; a new file gets
// what the umask leaves of read and write for all (0666 & ~022 = 0644,
// 0666 & ~077 = 0600).
TEST_F(OutputFiles, PermissionsOfTheReplacedFileKept) {
  const mode_t old_mask = ::umask(022);
  for (unsigned mode : {0600u, 0640u, 0664u}) {
    SCOPED_TRACE(mode);
    for (const char* name : {"kept.ps", "kept.pdf", "kept.svg"}) {
      write_text(name, "older");
      ::chmod(name, mode);
      save_as(name);
      EXPECT_NE(read_file(name), "older") << name;
      EXPECT_EQ(permissions_of(name), mode) << name;
    }
  }
  fs::remove("new.pdf");
  save_as("new.pdf");
  EXPECT_EQ(permissions_of("new.pdf"), 0644u);
  ::umask(077);
  fs::remove("new.pdf");
  save_as("new.pdf");
  EXPECT_EQ(permissions_of("new.pdf"), 0600u);
  ::umask(old_mask);
}

// A file the user may not write is refused as the main output would refuse
// to open it, with one message, and stays as it was.  (Root may write any
// file: the case needs an ordinary user.)
TEST_F(OutputFiles, FileThatCannotBeWrittenIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  write_text("locked.pdf", "older");
  ::chmod("locked.pdf", 0444);
  const std::string out = save_as("locked.pdf");
  EXPECT_EQ(out, " *** Cannot create file locked.pdf\n");
  EXPECT_EQ(read_file("locked.pdf"), "older");
  EXPECT_EQ(permissions_of("locked.pdf"), 0444u);
  EXPECT_EQ(files_here(), std::vector<std::string>{"locked.pdf"});
}

#ifndef _WIN32
// Root replacing another user's file gives the new file that user's owner
// and group, as writing into the file would have left them (before, the
// file became root's).  In every format.
TEST_F(OutputFiles, OwnerAndGroupOfTheReplacedFileKeptByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  for (const char* name : {"theirs.ps", "theirs.pdf", "theirs.svg", "theirs.png"}) {
    SCOPED_TRACE(name);
    write_text(name, "older");
    ASSERT_EQ(::chown(name, 4321, 4322), 0);
    save_as(name);
    struct stat st {};
    ASSERT_EQ(::stat(name, &st), 0);
    EXPECT_NE(read_file(name), "older");
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

// A file the user may write, in a directory the user may not write into:
// no file can be made beside it, so it is written in place, as a plain
// write into it would (before, "Cannot create file" and nothing saved).
// The case runs as an ordinary user: a child that gives up root when it
// has it.
TEST_F(OutputFiles, WritableFileInADirectoryThatIsNotWritableIsWrittenInPlace) {
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  fs::create_directory("locked");
  write_text("locked/fig.svg", "older");
  ASSERT_EQ(::chown("locked/fig.svg", user, static_cast<gid_t>(-1)), 0);
  ::chmod("locked/fig.svg", 0644);
  ::chmod("locked", 0555);
  struct stat before {};
  ASSERT_EQ(::stat("locked/fig.svg", &before), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(user) != 0)) ::_exit(90);
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(91);
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLSAVE("locked/fig.svg");
    const int status = PLSTATUS();
    PLCLOSE();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::chmod("locked", 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), PLT_OK);
  struct stat after {};
  ASSERT_EQ(::stat("locked/fig.svg", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
  EXPECT_EQ(read_file("locked/fig.svg").rfind("<?xml", 0), 0u);
  EXPECT_EQ(fs::directory_iterator("locked") != fs::directory_iterator(), true);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator("locked")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"fig.svg"});
}
#endif

// A symbolic link is kept and the file it leads to replaced, also through a
// chain of links and across directories; a link that leads nowhere yet
// gets its file made.
TEST_F(OutputFiles, SymbolicLinksKeptAndTheirTargetsReplaced) {
  fs::create_directory("real");
  write_text("real/fig.svg", "older");
  ::chmod("real/fig.svg", 0600);
  fs::create_symlink("real/fig.svg", "first.svg");
  fs::create_symlink("first.svg", "fig.svg");
  fs::create_symlink("real/later.ps", "later.ps");
  const std::string out = save_as("fig.svg");
  EXPECT_EQ(out.find("***"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_symlink("fig.svg"));
  EXPECT_TRUE(fs::is_symlink("first.svg"));
  EXPECT_NE(read_file("real/fig.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(permissions_of("real/fig.svg"), 0600u);

  save_as("later.ps");
  EXPECT_TRUE(fs::is_symlink("later.ps"));
  EXPECT_EQ(read_file("real/later.ps").rfind("%!PS-Adobe-2.0\n", 0), 0u);
  EXPECT_EQ(names_in("real"), (std::vector<std::string>{"fig.svg", "later.ps"}));
}

// A program killed while it writes a saved file (here a KESTREL_OUTPUT
// copy, in the middle of its page) leaves the older file as it was and no temporary
// file beside it, where the system makes unnamed files; elsewhere the
// leftover is a short "kestrel-XXXXXX.part".
TEST_F(OutputFiles, KilledWhileWritingLeavesTheOlderFile) {
  for (const char* name : {"run.ps", "run.pdf", "run.svg"}) {
    SCOPED_TRACE(name);
    write_text(name, "older");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout)) ::_exit(90);
      ::setenv("KESTREL_OUTPUT", name, 1);
      PLOPEN(0.0f, 0, 0);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
      ::kill(::getpid(), SIGKILL);
      ::_exit(91);
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(st));
    EXPECT_EQ(read_file(name), "older");
    for (const std::string& left : files_here()) {
      if (left.rfind("run.", 0) == 0) continue;
      EXPECT_EQ(left.rfind("kestrel-", 0), 0u) << left;
      EXPECT_EQ(left.size(), std::string("kestrel-XXXXXX.part").size()) << left;
      fs::remove(left);
    }
  }
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs `body` with every file limited to `bytes` (a full disk: writes past
// it fail); the console's text.
std::string with_file_limit(rlim_t bytes, const std::function<void()>& body) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, SIG_IGN);
  std::string out = output_of([&] {
    rlimit small = old;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
    body();
    ::setrlimit(RLIMIT_FSIZE, &old);
  });
  ::signal(SIGXFSZ, SIG_DFL);
  return out;
}

// Pages of 900 segments each, over 10 KB of any format; 50 pages stay
// within the store's memory (no log file to fill the disk).
void pages_of_lines(int pages) {
  for (int p = 0; p < pages; ++p) {
    for (int k = 0; k < 900; ++k) {
      const float y = 0.5f + 0.002f * static_cast<float>(k);
      PLOTABS(1.0f, y, 3);
      PLOTABS(2.0f + 0.001f * static_cast<float>(k), y, 2);
    }
    PLEND();
  }
}

// A full disk is told once for a run, under the name the user gave: a
// PostScript copy's message names the file, not the temporary one it is
// written as, and an SVG run of 50 pages stops after the first page that
// cannot be written, as a PNG run does.  The older files stay.
TEST_F(OutputFiles, FullDiskToldOnceUnderTheFinalName) {
  write_text("copy.ps", "older");
  const std::string ps = with_file_limit(4096, [] {
    PLOPEN(0.0f, 0, 0);
    pages_of_lines(2);
    PLSAVE("copy.ps");
    PLCLOSE();
  });
  EXPECT_EQ(count_of(ps, "Write error"), 1) << ps;
  EXPECT_EQ(count_of(ps, " *** Write error on file copy.ps\n"), 1) << ps;
  EXPECT_EQ(read_file("copy.ps"), "older");

  setenv("KESTREL_OUTPUT", "run.svg", 1);
  const std::string svg = with_file_limit(4096, [] {
    PLOPEN(0.0f, 0, 0);
    pages_of_lines(50);
    PLCLOSE();
  });
  EXPECT_EQ(count_of(svg, "Write error"), 1) << svg;
  EXPECT_EQ(count_of(svg, " *** Write error on file run.svg\n"), 1) << svg;
  EXPECT_EQ(files_here(), (std::vector<std::string>{"copy.ps"}));
}
#endif

}  // namespace
