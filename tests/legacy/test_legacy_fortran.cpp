// The Fortran 77 legacy programs (tests/legacy/*.f) and the same calls
// from C++ write the same files; old programs' habits (text without a
// hidden length, routines of their own, several figures a run) draw what
// the same calls draw in the modern way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// Runs two prebuilt Fortran programs through the shell, repeats the drawing in-process, and
// compares the three plot files byte for byte. Each run enters its own scratch directory because
// all of them write plot.ps.
TEST(LegacyFortran, OldStyleProgramDrawsWhatTheSameCallsDrawFromCpp) {
  // Without and with module libplt, which must change nothing drawn.
  std::string from_fortran[2];
  for (int k = 0; k < 2; ++k) {
    const std::string name = k == 0 ? "legacy_fortran_graph" : "legacy_fortran_graph_module";
    enter_scratch_dir(name);
    const std::string prog = std::string(PLT_BINARY_DIR) + "/tests/" + name + " > console.txt";
    ASSERT_EQ(std::system(prog.c_str()), 0) << name << ": " << read_file("console.txt");
    from_fortran[k] = read_file("plot.ps");
  }

  enter_scratch_dir("legacy_fortran_cpp");
  constexpr int n = 24;
  // The two extra elements are for SCALE, which leaves the first value in t[n] and the increment
  // in t[n + 1]; LINE and AXIS read them, so SCALE must come first.
  float t[n + 2], v[n + 2];
  for (int i = 1; i <= n; ++i) {
    t[i - 1] = 5000.0f * static_cast<float>(i - 1);
    v[i - 1] = 0.01f * std::sin(0.3f * static_cast<float>(i - 1));
  }
  PLOTS(0, 0, 0);
  FACTOR(0.9f);
  PLOT(1.05f, 1.05f, -3);
  SCALE(t, 7.0f, n, 1);
  SCALE(v, 7.0f, n, 1);
  // Line type 2 joins all points and marks every second one, 1, 3, ... 23, with centred symbol 3,
  // a plus.
  LINE(t, v, n, 1, 2, 3);
  AXIS(0.0f, 0.0f, "NANOSECONDS", -11, 7.0f, 0.0f, t[n], t[n + 1]);
  AXIS(0.0f, 0.0f, "MILLIVOLTS", 10, 7.0f, 90.0f, v[n], v[n + 1]);
  SYMBOL(0.5f, 0.5f, 0.1f, "DX = ", 0.0f, 5);
  // 999 for both coordinates continues right behind "DX = ".
  NUMBER(999.0f, 999.0f, 0.1f, t[n + 1], 0.0f, 3);
  SYMBOL(1.5f, 6.75f, 0.2f, "SINE SAMPLE", 0.0f, 11);
  // Pen code 999 ends the plot, so plot.ps is read only after it.
  PLOT(0.0f, 0.0f, 999);
  const std::string from_cpp = read_file("plot.ps");

  // Guards against equality between empty or cut-off files.
  ASSERT_NE(from_cpp.find("%%Trailer"), std::string::npos);
  EXPECT_GT(from_cpp.size(), 5000u);
  EXPECT_EQ(from_fortran[0], from_cpp);
  EXPECT_EQ(from_fortran[1], from_cpp);
}

// Runs a legacy test program in the current directory, with KESTREL_OUTPUT
// set to `outputs` when it is not empty (in this process's environment,
// which the program inherits: no shell syntax, so Windows runs it too);
// its exit status, its console output in `out`.
int run_legacy(const std::string& name, const std::string& outputs, std::string& out) {
  if (!outputs.empty()) ::setenv("KESTREL_OUTPUT", outputs.c_str(), 1);
  const std::string prog = std::string(PLT_BINARY_DIR) + "/tests/" + name + " > console.txt";
  const int status = std::system(prog.c_str());
  ::unsetenv("KESTREL_OUTPUT");
  out = read_file("console.txt");
  return status;
}

// Markers passed as INTEGER codes, a 4HDDDD label, a one-letter DATA
// constant and an INTEGER array of Hollerith text, through SYMBOL, AXIS
// and AXIS2, draw exactly what the same text as CHARACTER draws: no hidden
// length comes with them, and the count alone says how many characters
// are read.  (Before, the count was cut to whatever stood where the hidden
// length would be, and markers and labels were dropped.)
TEST(LegacyFortran, IntegerAndHollerithTextDrawsWhatCharacterTextDraws) {
  std::string out;
  enter_scratch_dir("legacy_hollerith");
  ASSERT_EQ(run_legacy("legacy_hollerith", "", out), 0) << out;
  const std::string hollerith = read_file("plot.ps");
  enter_scratch_dir("legacy_character");
  ASSERT_EQ(run_legacy("legacy_character", "", out), 0) << out;
  const std::string character = read_file("plot.ps");
  ASSERT_NE(character.find("%%Trailer"), std::string::npos);
  EXPECT_EQ(hollerith, character);

  // The CHARACTER program's first marker is the octagon of code 1, at
  // height 0.2 (u = 0.05) centred on (1, 1): its first stroke goes from the
  // centre up to (2, 4), 0.1 above it.  1 inch is 72 points + 10 offset,
  // 82.0 points, 820 tenths; 1.1 inches is 89.2 points, 892 tenths.
  EXPECT_NE(character.find("  820   820 M   820   892 L"), std::string::npos);
}

// A program with LINE and NUMBER of its own links against libPlt.a (each
// entry point is a member of its own) and its calls reach its own
// routines, while PLOTS, SYMBOL and PLOT are the library's.
TEST(LegacyFortran, ProgramsOwnRoutinesTakeThePlaceOfTheLibrarys) {
  enter_scratch_dir("legacy_own_routines");
  std::string out;
  ASSERT_EQ(run_legacy("legacy_own_routines", "", out), 0) << out;
  EXPECT_EQ(out,
            " Writing   PostScript to file  plot.ps ...\n"
            " OWN LINE 2 1 0 0  1.0  2.0\n"
            " OWN NUMBER  1.00  1.00  0.20 12.50  0.00 1\n");
  const std::string ps = read_file("plot.ps");
  EXPECT_NE(ps.find("%%Pages:    1"), std::string::npos);
}

// Two figures of one run, each begun by PLOTS and ended by PLOT(..., 999):
// plot.ps and every KESTREL_OUTPUT file hold both, the second after the
// first, exactly as when the first figure is not closed before the second
// PLOTS (a later PLOPEN of an open plot appends its pages).
TEST(LegacyFortran, SecondFigureOfARunIsAddedToTheSameFiles) {
  const std::string outputs = "run.ps,run.pdf,run.svg,run.png";
  enter_scratch_dir("legacy_two_figures");
  std::string out;
  ASSERT_EQ(run_legacy("legacy_two_figures", outputs, out), 0) << out;
  EXPECT_EQ(out,
            " Writing   PostScript to file  plot.ps ...\n"
            " Writing   PostScript to file  run.ps ...\n"
            " Appending PostScript to file  plot.ps ...\n"
            " Appending PostScript to file  run.ps ...\n");
  const std::vector<std::string> files = {"plot.ps",    "run.ps",     "run.pdf",    "run000.svg",
                                          "run001.svg", "run000.png", "run001.png"};
  EXPECT_EQ(files_here(), (std::vector<std::string>{"console.txt", "plot.ps", "run.pdf", "run.ps",
                                                    "run000.png", "run000.svg", "run001.png", "run001.svg"}));
  std::vector<std::string> from_program;
  for (const std::string& f : files) from_program.push_back(read_bytes(f));
  const std::string plot = read_file("plot.ps");  // LF line ends on every system
  EXPECT_NE(plot.find("%%Page:    2     2"), std::string::npos);
  EXPECT_NE(plot.find("%%Trailer\n%%Pages:    2\n"), std::string::npos);

  enter_scratch_dir("legacy_two_figures_open");
  ::setenv("KESTREL_OUTPUT", outputs.c_str(), 1);
  output_of([] {
    PLOTS(0, 0, 0);
    PLOT(1.0f, 1.0f, 3);
    PLOT(3.0f, 1.0f, 2);
    SYMBOL(1.0f, 2.0f, 0.3f, "FIRST", 0.0f, 5);
    PLOTS(0, 0, 0);
    PLOT(1.0f, 1.0f, 3);
    PLOT(1.0f, 4.0f, 2);
    SYMBOL(2.0f, 2.0f, 0.3f, "SECOND", 0.0f, 6);
    PLOT(0.0f, 0.0f, 999);
  });
  ::unsetenv("KESTREL_OUTPUT");
  for (std::size_t k = 0; k < files.size(); ++k) EXPECT_EQ(from_program[k], read_bytes(files[k])) << files[k];
}

}  // namespace
