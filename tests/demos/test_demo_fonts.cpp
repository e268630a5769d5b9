// demo_fonts run as a program with answers piped to it: its console
// records, the files it writes and the four pages in them.  The program
// opens the plot window, so these runs need an X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the demo in a scratch directory of its own with `answers` on stdin,
// in reverse video.
DemoResult run_fonts(const std::string& name, const std::string& answers) {
  return run_demo("demo_fonts", "font_demo_" + name, answers, Background::reverse);
}

// The records of the dialogue up to the colour question, for a run that
// answers all of them; `file_question` when the selector was positive.
std::vector<std::string> dialogue(bool file_question) {
  std::vector<std::string> rec = {
      "  ",
      " Font plot test",
      "  You may just <cr> for each question to take defaults",
      "  ",
      "  Enter -1 for no PS, 0 for B&W PS, 1 for color PS",
      "  ",
      "  Enter  0 for default  PSfile",
      "       #>0 for external PSfile on unit #",
      "  Enter -1 for separate PSfiles",
  };
  if (file_question) rec.push_back(" Enter file name for PSFILE");
  rec.push_back("  Enter # colors (0 or 1 gives no colors)");
  return rec;
}

int count_lines(const std::string& path, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : read_lines(path)) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Colour records (" r g b CO") of each page, in order.
std::vector<std::vector<std::string>> colours_per_page(const std::string& path) {
  std::vector<std::vector<std::string>> pages;
  for (const std::string& line : read_lines(path)) {
    if (line.rfind("%%Page:", 0) == 0) pages.emplace_back();
    else if (!pages.empty() && line.size() > 3 && line.compare(line.size() - 3, 3, " CO") == 0)
      pages.back().push_back(line);
  }
  return pages;
}

class FontDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_screen()) GTEST_SKIP() << "demo_fonts opens the plot window: needs an X server";
  }
};

// The table's run of the demo answers every question blank.
TEST_F(FontDemo, BlankAnswersGiveScreenOnlyWithFourPages) {
  const DemoEntry& fonts = demo_entry("demo_fonts");
  ASSERT_EQ(answers_of(fonts.dialogue), std::string(7, '\n'));
  const DemoResult r = run_fonts("blank", answers_of(fonts.dialogue));
  EXPECT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> expected = dialogue(false);
  for (int page = 0; page < fonts.pages; ++page) expected.push_back(" Hit return to proceed...");
  EXPECT_EQ(r.records, expected);
  EXPECT_FALSE(fs::exists("plot.ps"));
}

TEST_F(FontDemo, ColourPostScriptIntoANamedFileOnUnitTwo) {
  const DemoResult r = run_fonts("unit2", "1\n2\nfonts.ps\n\n\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  std::vector<std::string> expected = dialogue(true);
  expected.push_back(" Writing   PostScript to external file ...");
  expected.push_back(" Hit return to proceed...");
  for (int page = 1; page < 4; ++page) {
    expected.push_back(" Appending PostScript to external file ...");
    expected.push_back(" Hit return to proceed...");
  }
  EXPECT_EQ(r.records, expected);
  ASSERT_TRUE(fs::exists("fonts.ps"));
  EXPECT_FALSE(fs::exists("plot.ps"));
  EXPECT_EQ(count_lines("fonts.ps", "%%Page:"), 4);
  EXPECT_EQ(count_lines("fonts.ps", "%%Trailer"), 1);
  EXPECT_EQ(count_lines("fonts.ps", "%%Pages:    4"), 1);
  // Each page ends with the heading: blue, green, red, the default table's
  // entries (BLUE 30,140,255; GREEN 0,255,0 in reverse video; RED 255,0,0).
  // Before it each of the 256 cells sets its spectrum colour.
  const auto pages = colours_per_page("fonts.ps");
  ASSERT_EQ(pages.size(), 4u);
  for (const auto& colours : pages) {
    ASSERT_GE(colours.size(), 3u + 256u);
    const std::vector<std::string> heading(colours.end() - 3, colours.end());
    EXPECT_EQ(heading, (std::vector<std::string>{"    30  140  255 CO", "     0  255    0 CO", "   255    0    0 CO"}));
  }
}

TEST_F(FontDemo, OneColourLeavesTheCellsInTheCurrentColour) {
  const DemoResult r = run_fonts("one_colour", "1\n\n1\n\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  const auto pages = colours_per_page("plot.ps");
  ASSERT_EQ(pages.size(), 4u);
  for (const auto& colours : pages) {
    // At most the colour PLOPEN sends, then the three of the heading.
    EXPECT_LE(colours.size(), 4u);
    ASSERT_GE(colours.size(), 3u);
    EXPECT_EQ(colours.back(), "   255    0    0 CO");
  }
}

TEST_F(FontDemo, SeparateFilesGetOnePageEach) {
  const DemoResult r = run_fonts("separate", "0\n-1\n\n\n\n\n\n");
  EXPECT_EQ(r.status, 0) << r.errors;
  for (const char* name : {"plot000.ps", "plot001.ps", "plot002.ps", "plot003.ps"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(name));
    EXPECT_EQ(count_lines(name, "%%Page:"), 1);
    // Black-and-white PostScript sets no colours.
    EXPECT_EQ(colours_per_page(name)[0].size(), 0u);
  }
}

// Runs that end before the first page need no window.
TEST(FontDemoDialogue, ALetterOrTheEndOfInputEndsTheProgramInOrder) {
  struct Case {
    const char* name;
    std::string answers;
    size_t records;  // console records written
    int pages;       // pages in plot.ps, -1: no file
    bool window;     // reaches a page, so needs an X server
  };
  const Case cases[] = {
      {"letter_first", "x\n", 5, -1, false},
      {"letter_colours", "0\n\nq\n", 10, -1, false},
      {"end_at_selector", "0\n", 9, -1, false},
      // Input ends at the second page prompt: two pages, a closed file.
      {"end_at_page", "0\n\n\n\n", 10 + 4, 2, true},
      // A file that cannot be made: the file question, a message, the end.
      {"unopenable_file", "1\n2\nno_such_dir/f.ps\n", 9 + 2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.window && !have_screen()) continue;
    const DemoResult r = run_fonts(c.name, c.answers);
    EXPECT_EQ(r.status, 0) << r.errors;
    ASSERT_EQ(r.records.size(), c.records);
    const std::vector<std::string> d = dialogue(false);
    for (size_t i = 0; i < std::min<size_t>(c.records, 9); ++i) EXPECT_EQ(r.records[i], d[i]);
    if (std::string(c.name) == "unopenable_file") {
      EXPECT_EQ(r.records.back(), " demo_fonts: cannot open the PostScript file no_such_dir/f.ps");
    }
    if (c.pages < 0) {
      EXPECT_FALSE(fs::exists("plot.ps"));
    } else {
      EXPECT_EQ(count_lines("plot.ps", "%%Page:"), c.pages);
      EXPECT_EQ(count_lines("plot.ps", "%%Trailer"), 1);
    }
  }
}

}  // namespace
