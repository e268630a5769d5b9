// Fortran programs (tests/fortran/*.f90) call the library through its
// Fortran entry points; what they get must be what the same calls give
// from C++.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "libPlt.h"
#include "test_support.h"

namespace {

#ifdef _WIN32
// Windows' command line has no env: "env -u NAME" and "env NAME=VALUE" are
// made in this program's environment, which the program inherits.
void apply_env(const std::string& env) {
  std::istringstream words(env);
  std::string word;
  words >> word;  // env
  while (words >> word) {
    if (word == "-u" && words >> word) {
      ::unsetenv(word.c_str());
    } else if (auto eq = word.find('='); eq != std::string::npos) {
      ::setenv(word.substr(0, eq).c_str(), word.substr(eq + 1).c_str(), 1);
    }
  }
}
#endif

// Runs a Fortran test program in the current directory; `env` goes before
// it on the shell line and `input` is its standard input.  Returns its exit
// status, its output in `out`.
int run_program(const std::string& name, const std::string& env, std::string& out,
                const std::string& input = "") {
  {
    std::FILE* in = std::fopen("program.in", "wb");
    if (in == nullptr) return -1;
    std::fwrite(input.data(), 1, input.size(), in);
    std::fclose(in);
  }
#ifdef _WIN32
  apply_env(env);
  const std::string program = std::filesystem::path(FORTRAN_BIN_DIR "/" + name).make_preferred().string();
  std::string command = "\"" + program + "\" < program.in > program.out 2> program.err";
#else
  std::string command = env + " " + FORTRAN_BIN_DIR + "/" + name + " < program.in > program.out 2> program.err";
#endif
  int status = std::system(command.c_str());
  out = read_file("program.out");
  return status;
}

// Output lines of fortran_args, by the name that starts each.
std::map<std::string, std::string> by_name(const std::string& out) {
  std::map<std::string, std::string> items;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    auto blank = line.find(' ');
    if (blank != std::string::npos) items[line.substr(0, blank)] = line.substr(blank + 1);
  }
  return items;
}

// The calls of fortran_plot.f90, made from C++.
void draw_plot_scene() {
  const float x[5] = {1.0f, 3.0f, 3.0f, 1.0f, 1.0f};
  const float y[5] = {1.0f, 1.0f, 2.5f, 2.5f, 1.0f};
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  PLOTABS(0.5f, 0.5f, 3);
  PLOTABS(10.5f, 0.5f, 2);
  PLOTABS(10.5f, 8.0f, 2);
  PLOTABS(0.5f, 8.0f, 2);
  PLOTABS(0.5f, 0.5f, 2);
  NEWPEN(3);
  NEWPAT(255);
  NEWFACTOR(0.5f);
  PLOT(2.0f, 2.0f, 3);
  PLOT(8.0f, 6.0f, 2);
  NEWPAT(-1);
  NEWPEN(1);
  POLYLINE(x, y, 5, 0);
  NEWFACTOR(2.0f);
  POLYLINE(x, y, 4, 1);
  NEWFACTOR(1.0f);
  PLCHAR(1.0f, 7.0f, 0.25f, "Fortran ", 0.0f, -1);
  PLCHAR(999.0f, 999.0f, 0.25f, "XY", 0.0f, 2);
  PLEND();
  PLCLOSE();
}

TEST(Fortran, PlotFileEqualsTheOneFromCpp) {
  ::unsetenv("KESTREL_BACKGROUND");
  std::string cpp_dir = enter_scratch_dir("fortran_plot_cpp");
  draw_plot_scene();
  std::string from_cpp = read_file(cpp_dir + "/plot.ps");
  ASSERT_EQ(from_cpp.rfind("%!PS", 0), 0u) << "the C++ calls wrote no PostScript file";
  ASSERT_NE(from_cpp.find(" L"), std::string::npos) << "the C++ plot has no lines";

  // With and without module libplt: the module only lets the compiler
  // check the calls, what they pass stays the same.
  for (const char* program : {"fortran_plot", "fortran_plot_module"}) {
    std::string f_dir = enter_scratch_dir(program);
    std::string out;
    ASSERT_EQ(run_program(program, "env -u KESTREL_BACKGROUND", out), 0) << program << ": " << out;
    EXPECT_EQ(read_file(f_dir + "/plot.ps"), from_cpp) << program;
  }
}

// Two plots drawn in turn from Fortran (fortran_plots.f90) write what the
// same calls write from C++: plot 1 into plot.ps, plot 2 into plot2.ps.
TEST(Fortran, TwoPlotsInTurnEqualTheOnesFromCpp) {
  std::string cpp_dir = enter_scratch_dir("fortran_plots_cpp");
  const std::string said = output_of([] {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 2);
    const int id = PLNEWPLOT();
    PLSELECT(id);
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLSELECT(1);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(5.0f, 1.0f, 2);
    PLSELECT(id);
    PLOTABS(1.0f, 5.0f, 2);
    PLSELECT(1);
    PLCLOSE();
    PLFREEPLOT(id);
  });
  const std::string plot1 = read_file(cpp_dir + "/plot.ps"), plot2 = read_file(cpp_dir + "/plot2.ps");
  ASSERT_NE(plot2.find("  820   820 M   820  3700 L"), std::string::npos) << plot2;
  for (const char* program : {"fortran_plots", "fortran_plots_module"}) {
    std::string f_dir = enter_scratch_dir(program);
    std::string out;
    ASSERT_EQ(run_program(program, "env -u KESTREL_BACKGROUND", out), 0) << program << ": " << out;
    EXPECT_EQ(read_file(f_dir + "/plot.ps"), plot1) << program;
    EXPECT_EQ(read_file(f_dir + "/plot2.ps"), plot2) << program;
    // The library's two "Writing PostScript" lines, then the program's.
    EXPECT_EQ(out, said + " plot 2 current 2\n current 1\n") << program;
  }
}

// The calls of fortran_text.f90, made from C++: the literals are the same
// UTF-8 bytes in both sources.
void draw_text_scene() {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  PLCHAR(1.0f, 7.8f, 0.2f, "T = 20 °C ± 0.5, µ = 3 Å", 0.0f, -1);
  PLCHAR(1.0f, 7.2f, 0.2f, "αβγδ", 0.0f, 2);
  PLCHAR(1.0f, 6.6f, 0.2f, "20\xC2\xB0", 0.0f, -1);
  PLCHAR(999.0f, 999.0f, 0.2f, "C", 0.0f, 1);
  // 'x ≤ y' is 7 bytes; the CHARACTER(12) variable adds 5 blanks.
  PLCHAR(1.0f, 6.0f, 0.2f, "x ≤ y     ", 0.0f, -1);
  PLCHAR(999.0f, 999.0f, 0.2f, "|", 0.0f, 1);
  PLCHAR(1.0f, 5.4f, 0.2f, "CJK 中文", 0.0f, -1);
  PLESCAPE("\\");
  PLCHAR(1.0f, 4.8f, 0.2f, "x\\u2\\d + y\\d0\\u = \\ga\\gb, 10\\u-3\\d \\(0x3A9) \\(176)C \\\\", 0.0f, -1);
  PLSLAN(1.0f, 4.2f, 0.2f, "slanted \\fr upright \\fs math \\fn own", 0.0f, -1);
  PLCHAR(1.0f, 3.6f, 0.2f, "a\\ub\\dc", 0.0f, 4);
  PLESCAPE("a");
  PLCHAR(1.0f, 3.0f, 0.2f, "still \\gp", 0.0f, -1);
  PLESCAPE("#   ");
  PLMATH(6.0f, 2.4f, 0.2f, "a#u2#d #gs \\u ##", 30.0f, -1);
  PLESCAPE(" ");
  PLCHAR(1.0f, 1.8f, 0.2f, "as written: #u \\u", 0.0f, -1);
  PLEND();
  PLESCAPE("\\");
  PLGRAPH(0.0f, 10.0f, 0.0f, 5.0f, 0, "t_{0} (\\gms)", "V^{2} (µV)", "Power $\\alpha^2 + \\beta_i$");
  PLESCAPE(" ");
  PLEND();
  PLCLOSE();
}

// UTF-8 and escapes from Fortran draw what they draw from C++, and say
// the same: the hidden lengths count bytes while nchar counts characters,
// and PLESCAPE takes the first character of a padded value.
TEST(Fortran, TextBeyondAsciiAndEscapesEqualTheCpp) {
  ::unsetenv("KESTREL_BACKGROUND");
  std::string cpp_dir = enter_scratch_dir("fortran_text_cpp");
  const std::string said = output_of(draw_text_scene);
  const std::string from_cpp = read_file(cpp_dir + "/plot.ps");
  ASSERT_EQ(from_cpp.rfind("%!PS", 0), 0u) << "the C++ calls wrote no PostScript file";
  // The two messages of the scene: the first character without a glyph, the refused letter.
  ASSERT_NE(said.find(" PLCHAR: no glyph for U+4E2D, drawn as a box"), std::string::npos) << said;
  ASSERT_NE(said.find(" PLESCAPE: the escape character must be"), std::string::npos) << said;
  for (const char* program : {"fortran_text", "fortran_text_module"}) {
    std::string f_dir = enter_scratch_dir(program);
    std::string out;
    ASSERT_EQ(run_program(program, "env -u KESTREL_BACKGROUND", out), 0) << program << ": " << out;
    EXPECT_EQ(read_file(f_dir + "/plot.ps"), from_cpp) << program;
    EXPECT_EQ(out, said) << program;
  }
}

// fortran_args, built without and with module libplt.
const char* const args_programs[] = {"fortran_args", "fortran_args_module"};

// Text in (with its hidden length), logical in and logical function
// results, through the unit calls.
TEST(Fortran, UnitCallsTakeTextAndLogicals) {
  for (const char* program : args_programs) {
    std::string dir = enter_scratch_dir("fortran_args_units");
    std::string out;
    ASSERT_EQ(run_program(program, "env -u KESTREL_BACKGROUND", out), 0) << program << ": " << out;
    auto items = by_name(out);
    EXPECT_EQ(items["open"], "T") << program;
    EXPECT_EQ(items["is_open"], "T") << program;
    EXPECT_EQ(items["write"], "T") << program;
    EXPECT_EQ(items["close"], "T") << program;
    EXPECT_EQ(items["reopened"], "F") << program;
    EXPECT_EQ(items["late_write"], "F") << program;
    // The record keeps its two trailing blanks; the file name lost its three.
    EXPECT_EQ(read_file(dir + "/fortran_args.txt"), "two blanks follow  \n") << program;
  }
}

// A logical out, a text out cut to its declared length, a text updated in
// place, and real and integer function results.  Unset, the background is
// reversed (light on dark), which also picks the brighter default green.
TEST(Fortran, QueriesReturnLogicalsTextsAndNumbers) {
  struct Case {
    const char* env;
    const char* revvideo;
    const char* color6;
  } cases[] = {
      {"env -u KESTREL_BACKGROUND", "T", "   0 255   0 [GREEN   ]"},
      {"env KESTREL_BACKGROUND=White", "F", "   0 225   0 [GREEN   ]"},
  };
  for (const char* program : args_programs) {
    for (const auto& c : cases) {
      enter_scratch_dir("fortran_args_queries");
      std::string out;
      ASSERT_EQ(run_program(program, c.env, out), 0) << program << ": " << out;
      auto items = by_name(out);
      EXPECT_EQ(items["revvideo_from_false"], c.revvideo) << program << " " << c.env;
      EXPECT_EQ(items["revvideo_from_true"], c.revvideo) << program << " " << c.env;
      EXPECT_EQ(items["color6"], c.color6) << program << " " << c.env;
      EXPECT_EQ(items["upper"], "[MIXED CASE]") << program;
      EXPECT_EQ(items["xusr2abs"], "   2.000") << program;  // 0.5 * 2 + 1 in F8.3
      EXPECT_EQ(items["iram"], "    18") << program;        // the high byte of 0x1234
    }
  }
}

// PLSTATUS from Fortran: each call that can fail sets it as it returns
// (a plot id that names no plot, a zoom factor of zero and a name with no
// known ending are refusals, 1; a directory that does not exist a file
// failure, 2; a zoom, a copy and the close that succeed, 0), and NEWPEN,
// which cannot fail, leaves the refusal before it.
TEST(Fortran, StatusAfterRefusals) {
  for (const char* program : {"fortran_status", "fortran_status_module"}) {
    enter_scratch_dir(std::string("fortran_") + program);
    std::string out;
    ASSERT_EQ(run_program(program, "env -u KESTREL_OUTPUT", out), 0) << program << ": " << out;
    auto items = by_name(out);
    EXPECT_EQ(items["select_99"], "1") << program << out;
    EXPECT_EQ(items["zoom_0"], "1") << program;
    EXPECT_EQ(items["zoom_1"], "0") << program;
    EXPECT_EQ(items["save_doc"], "1") << program;
    EXPECT_EQ(items["after_newpen"], "1") << program;
    EXPECT_EQ(items["save_nodir"], "2") << program;
    EXPECT_EQ(items["save_svg"], "0") << program;
    EXPECT_EQ(items["close"], "0") << program;
  }
}

}  // namespace

// The console dialogue from Fortran: texts in and out with their hidden
// lengths, LOGICAL and INTEGER results.  A blank first answer takes the
// default 64; "blue" fills 4 of the 6 characters; "3, 4" reads both values
// (outcome 0), so 0 * 100 + 3 * 10 + 4 shows as 34; 12345 does not fit 4
// columns.
TEST(Fortran, ConsoleDialogue) {
  enter_scratch_dir("fortran_dialogue");
  std::string out;
  ASSERT_EQ(run_program("fortran_dialogue", "", out, "\nblue\n"), 0) << out;
  EXPECT_EQ(out,
            " Dialogue\n Enter # colors: \n"
            "colors [  64]\nword [blue  ]\nints [  34]\nwide [****]\n");
}
