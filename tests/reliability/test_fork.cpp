// After fork a file belongs to the process that opened it: a child that
// ends by exit (which runs the library's finish of every document, and
// flushes every stream) leaves the files of its parent's plot alone.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// A program in a child process of its own (its exit runs the library's
// exit finish), drawing two pages into plot.ps and every KESTREL_OUTPUT
// file; with `fork_midway` it forks once between them, and the child
// exits at once.
void run_program(bool fork_midway) {
  std::fflush(nullptr);
  const pid_t program = ::fork();
  if (program == 0) {
    if (!std::freopen("console.txt", "w", stdout)) ::_exit(90);
    ::setenv("KESTREL_OUTPUT", "run.ps,run.pdf,run.svg,run.png", 1);
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(3.0f, 1.0f, 2);
    PLFLUSH();
    if (fork_midway) {
      std::fflush(nullptr);
      const pid_t child = ::fork();
      if (child == 0) std::exit(0);
      int status = 0;
      if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) ::_exit(91);
    }
    PLOTABS(3.0f, 3.0f, 2);
    PLEND();
    PLOTABS(1.0f, 2.0f, 3);
    PLOTABS(2.0f, 4.0f, 2);
    PLCLOSE();
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(program, &status, 0), program);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file("console.txt");
}

TEST(Fork, ChildsExitLeavesTheParentsFilesAlone) {
  const std::vector<std::string> files = {"plot.ps",    "run.ps",     "run.pdf",    "run000.svg",
                                          "run001.svg", "run000.png", "run001.png"};
  enter_scratch_dir("fork_none");
  run_program(false);
  std::vector<std::string> plain;
  for (const std::string& f : files) plain.push_back(read_bytes(f));
  const std::vector<std::string> plain_names = files_here();

  enter_scratch_dir("fork_midway");
  run_program(true);
  // The same files, byte for byte, and nothing else: no temporary file
  // left, no document finished twice.
  EXPECT_EQ(files_here(), plain_names);
  for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(read_bytes(files[k]), plain[k]) << files[k];
  EXPECT_EQ(read_file("console.txt"), " Writing   PostScript to file  plot.ps ...\n"
                                      " Writing   PostScript to file  run.ps ...\n"
                                      " Appending PostScript to file  plot.ps ...\n"
                                      " Appending PostScript to file  run.ps ...\n");
}

}  // namespace
#endif
