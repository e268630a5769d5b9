// PostScript device, file side: choice of the output, header, pages,
// bounding box, trailer, numbered / unit / external files and the
// file-name dialogue.  The routines are driven directly, with the records
// set as the plot core sets them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "plt_internal.h"
#include "ps_check.h"
#include "test_support.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// The system's words for a name in a directory that does not exist: the
// C library's on Linux, Windows' own message for its error there.
std::string no_such_directory() {
#ifdef _WIN32
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_PATH_NOT_FOUND, 0, text,
                 sizeof text, nullptr);
  std::string words = text;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
    words.pop_back();
  return words;
#else
  return "No such file or directory";
#endif
}

std::string psfile() {
  std::string name(PL_PSC.psfile, sizeof PL_PSC.psfile);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

void set_psfile(const std::string& name) {
  std::string padded = name;
  padded.resize(sizeof PL_PSC.psfile, ' ');
  std::copy(padded.begin(), padded.end(), PL_PSC.psfile);
}

// What the plot core does around the device: page size from the
// orientation, the first PLOPEN's unit reset, PS_SETUP, then PS_INIT.
void setup(int lunps, bool landscape) {
  PL_PLOTI.landscape = landscape ? 1 : 0;
  PL_PLOTR.xpage = landscape ? 11.0f : 8.5f;
  PL_PLOTR.ypage = landscape ? 8.5f : 11.0f;
  PL_PSI.ipsunit = -1;
  PL_PSI.ipsfile = 0;
  PL_PSL.lpsdev = true;
  PS_SETUP(lunps);
}

// Begins a page and sends the defaults as PLOPEN does (pen 1, solid, colour 1).
void begin_plot() {
  PS_INIT();
  PS_PEN(1);
  PS_LINEPATTERN(-1);
  PS_COLOR(1);
}

void finish_plot() {
  PS_ENDPAGE();
  PS_CLOSE();
}

// The one line of the reference plot: absolute (1, 1) to (2, 1), at 72
// points per inch plus 10 the points (82, 82) and (154, 82), written in
// tenths as "  820   820 M  1540   820 L".
void example_line() { PS_LINE(1.0f, 1.0f, 2.0f, 1.0f); }

std::vector<std::string> golden(const std::string& name) {
  return read_lines(source_path("tests/devices/golden/" + name));
}

std::string title_line(const std::string& name) {
  std::string t = name;
  t.resize(80, ' ');
  return "%%Title: " + t;
}

void expect_lines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

class PsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    enter_scratch_dir(std::string("ps_file_") + info->test_suite_name() + "_" + info->name());
  }
};

// Console output of a block of calls.
template <class F>
std::string console_of(F body) {
  ::testing::internal::CaptureStdout();
  body();
  std::fflush(stdout);
  return ::testing::internal::GetCapturedStdout();
}

}  // namespace

// The 35 lines of a landscape plot with that line (ps_complete.ps): the
// header (8 lines: "%%Title: " with "plot.ps" padded to 80 characters,
// "%%Orientation: Landscape", an empty line after "%%EndComments"), the
// page 1 prolog (17 lines), the rotation " 612    0 translate   90 rotate"
// (page height 8.5 in * 72 pt, I4), pen 1 "  0.25 SL" and the solid
// pattern " [ ] 0 setdash" as PLOPEN sends them, the line, the page end with
// the box "%%BoundingBox:     82.0    82.0   154.0    82.0" (F8.1 each) and an
// empty line, then "%%Trailer" and "%%Pages:    1".
TEST_F(PsFile, CompleteLandscapeFile) {
  setup(0, true);
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    finish_plot();
  });
  EXPECT_EQ(out, " Writing   PostScript to file  plot.ps ...\n");
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
  EXPECT_FALSE(PL_PSL.lpsopen);
  EXPECT_EQ(PL_PSI.ipsunit, -1);
  EXPECT_FALSE(UNIT_IS_OPEN(80));
}

// A second page in the same file: "%%Page:    2     2", the prolog again,
// "Appending" on the console, "%%Pages:    2".  The second page's line from
// (1.5, 2) to (1, 1) is at (118, 154)-(82, 82) points.
TEST_F(PsFile, SecondPageAppended) {
  setup(0, true);
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    PS_ENDPAGE();
    begin_plot();
    PS_LINE(1.5f, 2.0f, 1.0f, 1.0f);
    finish_plot();
  });
  EXPECT_EQ(out,
            " Writing   PostScript to file  plot.ps ...\n"
            " Appending PostScript to file  plot.ps ...\n");
  expect_lines(read_lines("plot.ps"), golden("ps_two_pages.ps"));
}

// Portrait pages have no orientation comment and no rotation; unit 21 not
// open gives the file "plotunit021.ps".
TEST_F(PsFile, PortraitPageOnUnitFile) {
  setup(21, false);
  EXPECT_EQ(PL_PSI.ipsunit, 21);
  EXPECT_EQ(psfile(), "plotunit021.ps");
  begin_plot();
  example_line();
  finish_plot();
  expect_lines(read_lines("plotunit021.ps"), golden("ps_portrait_unit.ps"));
  EXPECT_FALSE(UNIT_IS_OPEN(21));
}

// A unit the program opened itself: the device writes into it at its
// current position and leaves it open after the trailer.
TEST_F(PsFile, ExternalUnitStaysOpen) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(21, "mine.ps"));
  UNIT_WRITE_TEXT(21, "% written by the program before");
  setup(21, false);
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    finish_plot();
  });
  EXPECT_EQ(out, " Writing   PostScript to external file ...\n");
  EXPECT_TRUE(PL_PSL.lpsext);
  EXPECT_TRUE(UNIT_IS_OPEN(21));
  EXPECT_EQ(PL_PSI.ipsunit, 21);
  UNIT_WRITE_TEXT(21, "% and after");
  UNIT_CLOSE(21, true);

  std::vector<std::string> expected = golden("ps_portrait_unit.ps");
  expected.insert(expected.begin(), "% written by the program before");
  expected.push_back("% and after");
  expect_lines(read_lines("mine.ps"), expected);
  EXPECT_FALSE(std::filesystem::exists("plotunit021.ps"));
}

// Numbered files: each PLOPEN with a negative selector closes the file and
// sets up again; the number counts pages begun, so a file that took two
// pages makes the next number skip by two.
TEST_F(PsFile, NumberedFiles) {
  setup(-1, true);
  EXPECT_EQ(psfile(), "plot000.ps");
  EXPECT_FALSE(PL_PSL.lpsnamed);
  begin_plot();
  example_line();
  PS_ENDPAGE();
  PS_CLOSE();
  PS_SETUP(-1);
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    PS_ENDPAGE();
    begin_plot();  // a second page in plot001.ps
    PS_ENDPAGE();
    PS_CLOSE();
    PS_SETUP(-1);
    begin_plot();
    finish_plot();
  });
  EXPECT_EQ(out,
            " Writing   PostScript to file  plot001.ps ...\n"
            " Appending PostScript to file  plot001.ps ...\n"
            " Writing   PostScript to file  plot003.ps ...\n");

  std::vector<std::string> expected = golden("ps_complete.ps");
  expected[1] = title_line("plot000.ps");
  expect_lines(read_lines("plot000.ps"), expected);
  expected[1] = title_line("plot001.ps");
  const auto second = read_lines("plot001.ps");
  ASSERT_GT(second.size(), 33u);
  expect_lines({second.begin(), second.begin() + 33}, {expected.begin(), expected.begin() + 33});
  EXPECT_EQ(second.back(), "%%Pages:    2");
  EXPECT_FALSE(std::filesystem::exists("plot002.ps"));
  EXPECT_EQ(read_lines("plot003.ps")[1], title_line("plot003.ps"));
  EXPECT_EQ(read_lines("plot003.ps")[8], "%%Page:    1     1");
}

// Selector table: unit and name chosen, and the three records of a refused
// selector (free format: a blank, the text, an integer in 12 columns).
TEST_F(PsFile, SelectorChoosesUnitAndName) {
  const std::string refused_tail =
      "           Using default unit           80\n"
      "           Using default file \"plot.ps\"\n";
  struct Case {
    int lunps;
    int unit;
    const char* name;
    bool named;
    std::string console;
  } cases[] = {
      {0, 80, "plot.ps", true, ""},
      {-1, 80, "plot000.ps", false, ""},
      {-500, 80, "plot000.ps", false, ""},
      {1, 1, "plotunit001.ps", true, ""},
      {21, 21, "plotunit021.ps", true, ""},
      {80, 80, "plotunit080.ps", true, ""},
      {82, 82, "plotunit082.ps", true, ""},
      {999, 999, "plotunit999.ps", true, ""},
      {81, 80, "plot.ps", true, " PS_SETUP: PS file unit out of bounds:           81\n" + refused_tail},
      {1000, 80, "plot.ps", true, " PS_SETUP: PS file unit out of bounds:         1000\n" + refused_tail},
  };
  for (const Case& c : cases) {
    const std::string out = console_of([&] { setup(c.lunps, true); });
    EXPECT_EQ(out, c.console) << c.lunps;
    EXPECT_EQ(PL_PSI.ipsunit, c.unit) << c.lunps;
    EXPECT_EQ(psfile(), c.name) << c.lunps;
    EXPECT_EQ(PL_PSL.lpsnamed, c.named) << c.lunps;
    EXPECT_EQ(PL_PSR.psxoff, 10.0f);
    EXPECT_EQ(PL_PSR.psyoff, 10.0f);
    EXPECT_EQ(PL_PSR.psscale, 0.0f);
    EXPECT_FALSE(PL_PSL.lpsopen || PL_PSL.lpspage || PL_PSL.lpsext);
  }
}

// A refused selector still gives a complete file on the default name.
TEST_F(PsFile, RefusedSelectorWritesDefaultFile) {
  setup(1000, true);
  begin_plot();
  example_line();
  finish_plot();
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
}

// An empty page's box is four zeros: its reset values (99999.0, -99999.0)
// would fill F8.1 exactly and run together.
TEST_F(PsFile, EmptyPageBoundingBox) {
  setup(0, false);
  PS_INIT();
  finish_plot();
  const auto lines = read_lines("plot.ps");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[lines.size() - 5], "stroke showpage grestore");
  EXPECT_EQ(lines[lines.size() - 4], "%%BoundingBox: 0 0 0 0");
}

// Ending a page or closing twice writes nothing the second time.
TEST_F(PsFile, EndPageAndCloseTwice) {
  setup(0, true);
  begin_plot();
  example_line();
  PS_ENDPAGE();
  PS_ENDPAGE();
  PS_CLOSE();
  PS_CLOSE();
  PS_ENDPAGE();
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
}

// PS_SETSCALE(0.5): 36 points per unit, for the rotation height too
// (8.5 * 36 = 306) and the line: 36 + 10 = 46 pt, 72 + 10 = 82 pt.
TEST_F(PsFile, SetScaleSurvivesInit) {
  setup(0, true);
  PS_SETSCALE(0.5f);
  begin_plot();
  example_line();
  finish_plot();
  const auto lines = read_lines("plot.ps");
  ASSERT_EQ(lines.size(), 35u);
  EXPECT_EQ(lines[26], " 306    0 translate   90 rotate");
  EXPECT_EQ(lines[29], "  460   460 M   820   460 L");
  EXPECT_EQ(lines[31], "%%BoundingBox:     46.0    46.0    82.0    46.0");
}

// Opening again after PS_CLOSE with the same selector (the core does not
// set up again, as for PLOTS after PLOT(..., 999)): the file the first plot
// finished is taken up again, not replaced, and not written through the
// closed unit: the second page follows the first, "Appending", exactly as
// when the file was never closed between them (SecondPageAppended).
TEST_F(PsFile, ReopenAfterCloseAddsItsPageToTheFile) {
  setup(0, true);
  begin_plot();
  example_line();
  finish_plot();
  ASSERT_EQ(PL_PSI.ipsunit, -1);
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
  const std::string out = console_of([] {
    begin_plot();
    PS_LINE(1.5f, 2.0f, 1.0f, 1.0f);
    finish_plot();
  });
  EXPECT_EQ(out, " Appending PostScript to file  plot.ps ...\n");
  expect_lines(read_lines("plot.ps"), golden("ps_two_pages.ps"));
  EXPECT_FALSE(UNIT_IS_OPEN(80));
}

// A file changed since it was finished (its trailer is not the one written)
// is not taken up: the next plot writes it anew, as a new file.
TEST_F(PsFile, ReopenAfterTheFileChangedWritesItAnew) {
  setup(0, true);
  begin_plot();
  PS_LINE(1.5f, 2.0f, 1.0f, 1.0f);
  finish_plot();
  {
    std::FILE* f = std::fopen("plot.ps", "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("% added by hand\n", f);
    std::fclose(f);
  }
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    finish_plot();
  });
  EXPECT_EQ(out, " Writing   PostScript to file  plot.ps ...\n");
  expect_lines(read_lines("plot.ps"), golden("ps_complete.ps"));
}

// An external unit closed by the program and used again: a second document
// goes into the same unit, its pages counted afresh.
TEST_F(PsFile, ExternalUnitSecondDocument) {
  ASSERT_TRUE(UNIT_OPEN_TEXT(21, "mine.ps"));
  setup(21, false);
  begin_plot();
  example_line();
  finish_plot();
  begin_plot();
  example_line();
  finish_plot();
  UNIT_CLOSE(21, true);
  std::vector<std::string> expected = golden("ps_portrait_unit.ps");
  const std::vector<std::string> once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  expect_lines(read_lines("mine.ps"), expected);
}

// The file-name dialogue: blank answers repeat the prompt, leading blanks
// are dropped, and the name is used for the title and the console.
TEST_F(PsFile, FileNameDialogue) {
  setup(0, false);
  set_psfile("no_such_dir/plot.ps");
  feed_stdin("\n      \n   good.ps\n");
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    finish_plot();
  });
  EXPECT_EQ(out,
            " *** Cannot open file no_such_dir/plot.ps\n"
            " *** " + no_such_directory() + "\n"
            " Specify new output file: "
            " Specify new output file: "
            " Specify new output file: "
            " Writing   PostScript to file  good.ps ...\n");
  std::vector<std::string> expected = golden("ps_portrait_unit.ps");
  expected[1] = title_line("good.ps");
  expect_lines(read_lines("good.ps"), expected);
}

// A second name that cannot be opened either is said and asks again.
TEST_F(PsFile, FileNameDialogueRetries) {
  setup(0, false);
  set_psfile("no_such_dir/plot.ps");
  feed_stdin("no_such_dir/again.ps\nfine.ps\n");
  const std::string out = console_of([] { begin_plot(); finish_plot(); });
  EXPECT_EQ(out,
            " *** Cannot open file no_such_dir/plot.ps\n"
            " *** " + no_such_directory() + "\n"
            " Specify new output file: "
            " *** Cannot open file no_such_dir/again.ps\n"
            " *** " + no_such_directory() + "\n"
            " Specify new output file: "
            " Writing   PostScript to file  fine.ps ...\n");
  EXPECT_TRUE(std::filesystem::exists("fine.ps"));
}

#ifndef _WIN32
// Why the file cannot be opened is said before the user is asked, in the
// system's words, with the whole name (blanks inside it included).
TEST_F(PsFile, FileNameDialogueSaysWhy) {
  struct Case {
    const char* name;
    const char* obstacle;  // a directory made first, or nullptr
    const char* reason;
  } cases[] = {
      {"plot.ps", "plot.ps", "Is a directory"},
      {"no_such_dir/plot.ps", nullptr, "No such file or directory"},
      {"my plot.ps", "my plot.ps", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("plot.ps");
    std::filesystem::remove_all("my plot.ps");
    if (c.obstacle) std::filesystem::create_directory(c.obstacle);
    setup(0, false);
    set_psfile(c.name);
    feed_stdin("other.ps\n");
    const std::string out = console_of([] { begin_plot(); finish_plot(); });
    EXPECT_EQ(out, std::string(" *** Cannot open file ") + c.name + "\n *** " + c.reason +
                       "\n Specify new output file:  Writing   PostScript to file  other.ps ...\n");
    PS_CLOSE();
  }
}
#endif

// Console input ending during the dialogue ends it with a message; the plot
// goes on without PostScript and the next plot can write a file again.
TEST_F(PsFile, FileNameDialogueEndOfInput) {
  setup(0, false);
  set_psfile("no_such_dir/plot.ps");
  feed_stdin("   \n");
  const std::string out = console_of([] {
    begin_plot();
    example_line();
    finish_plot();
  });
  EXPECT_EQ(out.find(" *** Cannot open file no_such_dir/plot.ps\n *** " + no_such_directory() +
                     "\n Specify new output file:  Specify new output file: "),
            0u)
      << out;
  EXPECT_NE(out.find("no PostScript output for this plot"), std::string::npos) << out;
  EXPECT_EQ(out.find("Writing"), std::string::npos) << out;
  EXPECT_FALSE(PL_PSL.lpsopen);
  EXPECT_FALSE(PL_PSL.lpspage);

  set_psfile("later.ps");
  begin_plot();
  example_line();
  finish_plot();
  std::vector<std::string> expected = golden("ps_portrait_unit.ps");
  expected[1] = title_line("later.ps");
  expect_lines(read_lines("later.ps"), expected);
}

// A name that fills all 80 characters is shown whole on the console.
TEST_F(PsFile, LongNameShownWhole) {
  const std::string name = std::string(77, 'n') + ".ps";
  setup(0, false);
  set_psfile(name);
  const std::string out = console_of([] { begin_plot(); finish_plot(); });
  EXPECT_EQ(out, " Writing   PostScript to file  " + name + " ...\n");
  EXPECT_EQ(read_lines(name)[1], "%%Title: " + name);
}

// A_STRIP removes leading occurrences of the first character of ch.
TEST(PsStrip, Table) {
  struct Case {
    const char* ch;
    const char* in;
    const char* out;
  } cases[] = {
      {" ", "   ab c", "ab c   "},
      {" ", "abc", "abc"},
      {" ", "     ", "     "},  // all equal: unchanged
      {"x", "xxyx", "yx  "},
      {"xy", "xyy", "yy "},      // only the first character of ch counts
      {" ", "", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    A_STRIP(c.ch, s);
    EXPECT_EQ(s, c.out) << '"' << c.in << '"';
  }
}

// PS_INIT copies the orientation: only landscape 1 is landscape.
TEST_F(PsFile, InitOrientation) {
  for (int landscape : {1, 0, 2, -1}) {
    setup(0, true);
    PL_PLOTI.landscape = landscape;
    PS_INIT();
    EXPECT_EQ(PL_PSI.ipsorient, landscape == 1 ? 1 : 0);
    EXPECT_EQ(PL_PSR.psscale, 72.0f);
    finish_plot();
  }
}

// A file that cannot be written: the unit layer reports it once, naming the
// file, however many records fail; the device goes on to the trailer.
TEST_F(PsFile, FailedWritesReportedOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  setup(0, true);
  set_psfile("/dev/full");
  const std::string out = console_of([] {
    begin_plot();
    for (int i = 0; i < 20000; ++i) PS_LINE(1.0f, 1.0f, 2.0f, 1.5f);
    finish_plot();
  });
  EXPECT_EQ(out.find(" Writing   PostScript to file  /dev/full ...\n"), 0u) << out;
  const size_t first = out.find("/dev/full", out.find('\n'));
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("/dev/full", first + 1), std::string::npos) << out;
  EXPECT_FALSE(PL_PSL.lpsopen);
  EXPECT_FALSE(UNIT_IS_OPEN(80));
}

// Numbered names take I3.3 up to 999 and the digits they need beyond, so
// the thousandth file and later do not all land on "plot***.ps".
TEST_F(PsFile, NumberedNamesPast999) {
  struct Case {
    int ipsfile;
    const char* name;
  } cases[] = {{0, "plot000.ps"}, {7, "plot007.ps"}, {999, "plot999.ps"}, {1000, "plot1000.ps"},
               {123456, "plot123456.ps"}};
  for (const Case& c : cases) {
    setup(-1, false);
    PL_PSI.ipsfile = c.ipsfile;
    PS_INIT();
    EXPECT_EQ(psfile(), c.name);
    finish_plot();
    EXPECT_TRUE(std::filesystem::exists(c.name)) << c.name;
  }
}

// Page numbers are I4 up to 9999 and take the digits they need beyond, in
// the page records and in the trailer's count, so that a file of more than
// 9999 pages still has numbers a reader can take ("****" is none).
TEST_F(PsFile, PageNumbersPast9999) {
  setup(0, false);
  const int pages = 10001;
  console_of([] {
    for (int k = 0; k < pages; ++k) {
      begin_plot();
      PS_ENDPAGE();
    }
    PS_CLOSE();
  });
  std::vector<std::string> numbered, trailer;
  for (const std::string& line : read_lines("plot.ps")) {
    if (line.rfind("%%Page: ", 0) == 0) numbered.push_back(line);
    if (line.rfind("%%Pages: ", 0) == 0 && line != "%%Pages: (atend)") trailer.push_back(line);
  }
  ASSERT_EQ(numbered.size(), static_cast<size_t>(pages));
  EXPECT_EQ(numbered[0], "%%Page:    1     1");
  EXPECT_EQ(numbered[9998], "%%Page: 9999  9999");
  EXPECT_EQ(numbered[9999], "%%Page: 10000  10000");
  EXPECT_EQ(numbered[10000], "%%Page: 10001  10001");
  EXPECT_EQ(trailer, std::vector<std::string>{"%%Pages: 10001"});
  EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
}
