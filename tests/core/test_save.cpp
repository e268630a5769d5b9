// Saving and extra outputs: PLSAVE writes the plot drawn so far into a file
// of its own by replaying the store, and KESTREL_OUTPUT names files that
// receive every page the program draws.  Both leave every other output as
// it would be without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class Save : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("save_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);  // the first PLOPEN resets the zoom; the tests' plots are later ones
    PLCLOSE();
  }
  void TearDown() override { unsetenv("KESTREL_OUTPUT"); }
};

// A saved copy is the plot itself: the replay starts as PLOPEN starts
// (pen 1, solid, colour 1) and goes through the same road, so a plot drawn
// on colour PostScript (device 4) and its saved copy differ only in the
// title, which names the file.
TEST_F(Save, SavedPostScriptIsTheColourPlot) {
  output_of([] {
    PLOPEN(0.0f, 0, 4);
    scene_mixed();
    PLSAVE("copy.ps");
    PLCLOSE();
  });
  const std::vector<std::string> plot = body_of("plot.ps"), copy = body_of("copy.ps");
  ASSERT_GT(plot.size(), 40u);
  EXPECT_EQ(copy, plot);
  EXPECT_EQ(read_lines("copy.ps")[1].rfind("%%Title: copy.ps ", 0), 0u);
}

// Saving in the middle of a plot changes nothing of it: the devices, the
// pen, the transform and the clip window are where the program left them,
// so the rest of the plot lands exactly where it would have.
TEST_F(Save, SavingMidwayLeavesThePlotAlone) {
  output_of([] {
    UNIT_OPEN_TEXT(21, "without.ps");
    PLOPEN(0.0f, 21, 4);
    scene_mixed();
    PLOT(3.0f, 4.0f, 2);
    PLCLOSE();
    UNIT_CLOSE(21, true);

    UNIT_OPEN_TEXT(22, "with.ps");
    PLOPEN(0.0f, 22, 4);
    scene_mixed();
    PLSAVE("midway.ps");
    PLOT(3.0f, 4.0f, 2);
    PLCLOSE();
    UNIT_CLOSE(22, true);
  });
  EXPECT_EQ(body_of("with.ps"), body_of("without.ps"));
  // The copy ends where the plot stood at the save: one segment short.
  EXPECT_LT(body_of("midway.ps").size(), body_of("with.ps").size());
}

// A PostScript copy writes on records of its own: the main output's
// records (its file, unit, page count, pending path and bounding box) are
// the same to the byte after the save, and its page goes on from there.
TEST_F(Save, PostScriptCopyLeavesTheMainRecordsAlone) {
  output_of([] {
    PLOPEN(0.0f, 0, 4);
    scene_mixed();
    PLOT(3.0f, 4.0f, 2);  // a path pending
    const PlPsC c = PL_PSC;
    const PlPsR r = PL_PSR;
    const PlPsI i = PL_PSI;
    const PlPsL l = PL_PSL;
    ASSERT_GT(PL_PSI.npsseg, 0);
    PLSAVE("copy.ps");
    EXPECT_EQ(std::memcmp(&c, &PL_PSC, sizeof c), 0);
    EXPECT_EQ(std::memcmp(&r, &PL_PSR, sizeof r), 0);
    EXPECT_EQ(std::memcmp(&i, &PL_PSI, sizeof i), 0);
    EXPECT_EQ(std::memcmp(&l, &PL_PSL, sizeof l), 0);
    PLCLOSE();
  });
  // The copy is a document of its own: both pages of the scene (it ends
  // one with PLEND), counted from 1.
  EXPECT_EQ(read_lines("copy.ps").back(), "%%Pages:    2");
}

// A name that gives no format, an empty name, a directory that does not
// exist: one message each, no file, and the plot goes on.
TEST_F(Save, RefusedNamesWriteNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"fig.xyz", " PLSAVE: unknown file type, nothing written: fig.xyz\n"
                  "   (the name must end in .ps"},
      {"", " PLSAVE: no file name given; nothing saved\n"},
      {"     ", " PLSAVE: no file name given; nothing saved\n"},
      {"no/such/dir/fig.ps", " *** Cannot create file no/such/dir/fig.ps\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const char* name;
    name = c.name;
    const std::string out = output_of([] {
      UNIT_OPEN_TEXT(23, "plot23.ps");
      PLOPEN(0.0f, 23, 2);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
      PLSAVE(name);
      PLOTABS(2.0f, 2.0f, 2);
      PLCLOSE();
      UNIT_CLOSE(23, true);
    });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(files_here(), std::vector<std::string>{"plot23.ps"});
    // Both segments reached the plot's own file: (1, 1) is 72 + 10 = 82
    // points, written in tenths as I5 fields.
    const std::vector<std::string> lines = read_lines("plot23.ps");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  820   820 M  1540   820 L"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), " 1540  1540 L"), lines.end());
    fs::remove("plot23.ps");
  }
}

// A copy that cannot be put in place (a directory has the name) is told,
// and neither it nor its temporary is left behind.
TEST_F(Save, CopyThatCannotBePutInPlaceLeavesNothing) {
  fs::create_directory("taken.ps");
  const std::string out = output_of([] {
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLSAVE("taken.ps");
    PLCLOSE();
  });
  // A directory is no file to replace: refused before anything is written.
  EXPECT_NE(out.find(" *** Cannot create file taken.ps\n"), std::string::npos) << out;
  EXPECT_EQ(files_here(), (std::vector<std::string>{"plot.ps", "taken.ps"}));
  EXPECT_TRUE(fs::is_directory("taken.ps"));
  EXPECT_TRUE(fs::is_empty("taken.ps"));
}

// KESTREL_OUTPUT: every page of every plot, as the PostScript device
// appends pages, in each file named, whatever the device code; a replay is
// not drawn into them a second time.
TEST_F(Save, EnvironmentOutputsTakeEveryPage) {
  setenv("KESTREL_OUTPUT", "first.ps, second.ps", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 4);
    scene_mixed();  // ends with a page break and one more segment
    REPLOT(0);
    PLOPEN(0.0f, 0, 4);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(4.0f, 3.0f, 2);
    PLCLOSE();
  });
  ASSERT_TRUE(fs::exists("first.ps"));
  ASSERT_TRUE(fs::exists("second.ps"));
  // plot.ps had the replay as well: its pages are the environment files'
  // pages with the replayed ones in between.
  const std::vector<std::string> first = body_of("first.ps");
  EXPECT_EQ(body_of("second.ps"), first);
  int pages = 0;
  for (const std::string& line : first) pages += line.rfind("%%Page:", 0) == 0;
  EXPECT_EQ(pages, 3);  // the scene's two pages and the second plot's one
  EXPECT_EQ(first.back(), "%%Pages:    3");

  // Without the variable the next run writes plot.ps alone.
  unsetenv("KESTREL_OUTPUT");
  fs::remove("first.ps");
  output_of([] {
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLCLOSE();
  });
  EXPECT_FALSE(fs::exists("first.ps"));
}

// An output for a device code without PostScript: the screenless plot on
// device 0 is still drawn into the environment's file.
TEST_F(Save, EnvironmentOutputOfAPlotOnNoDevice) {
  setenv("KESTREL_OUTPUT", "only.ps", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLCLOSE();
  });
  EXPECT_FALSE(fs::exists("plot.ps"));
  const std::vector<std::string> lines = read_lines("only.ps");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  820   820 M  1540   820 L"), lines.end());
}

// A name the plot is writing (the main PostScript file by its own name or
// another way to it, a KESTREL_OUTPUT file) is refused with one message:
// the snapshot would replace the open file, and all later drawing would go
// into the file it replaced.  Later drawing lands in the open file.
TEST_F(Save, NameOfAnOpenOutputIsRefused) {
  setenv("KESTREL_OUTPUT", "copy.pdf", 1);
  fs::create_directory("sub");
  const std::string out = output_of([] {
    PLOPEN(0.0f, 0, 2);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLSAVE("plot.ps");
    PLSAVE("sub/../plot.ps");
    PLSAVE("copy.pdf");
    PLOTABS(2.0f, 2.0f, 2);  // from (2, 1) up to (2, 2): after the refusals
    PLCLOSE();
  });
  EXPECT_EQ(out,
            " Writing   PostScript to file  plot.ps ...\n"
            " PLSAVE: plot.ps is an output this plot is writing; nothing saved\n"
            " PLSAVE: sub/../plot.ps is an output this plot is writing; nothing saved\n"
            " PLSAVE: copy.pdf is an output this plot is writing; nothing saved\n");
  // (2, 2) inches: 72 * 2 + 10 = 154 points, 1540 tenths.
  const std::vector<std::string> lines = read_lines("plot.ps");
  const auto first = std::find(lines.begin(), lines.end(), "  820   820 M  1540   820 L");
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(*(first + 1), " 1540  1540 L");
  EXPECT_EQ(lines.back(), "%%Pages:    1");
  EXPECT_EQ(files_here(), (std::vector<std::string>{"copy.pdf", "plot.ps", "sub"}));
}

// KESTREL_OUTPUT naming the program's own PostScript file, by its name,
// another way to it or a link to it, is refused with PLSAVE's message:
// the copy would replace plot.ps at PLCLOSE, and the pages REPLOT added to
// plot.ps would be lost.  plot.ps keeps the plot's page and the replay's.
TEST_F(Save, EnvironmentOutputNamingTheProgramsOwnFileIsRefused) {
  for (const char* name : {"plot.ps", "./plot.ps", "link.ps"}) {
    SCOPED_TRACE(name);
    // plot.ps of an earlier run is there, so that the link leads to it.
    std::FILE* old = std::fopen("plot.ps", "wb");
    ASSERT_NE(old, nullptr);
    std::fclose(old);
#ifndef _WIN32
    fs::remove("link.ps");
    fs::create_symlink("plot.ps", "link.ps");
#else
    if (std::string(name) == "link.ps") continue;
#endif
    setenv("KESTREL_OUTPUT", name, 1);
    int status = -1;
    const std::string out = output_of([&] {
      PLOPEN(0.0f, 0, 2);
      status = PLSTATUS();
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 1.0f, 2);
      REPLOT(2);
      PLCLOSE();
    });
    EXPECT_EQ(out, " KESTREL_OUTPUT: " + std::string(name) +
                       " is an output this plot is writing; nothing saved\n"
                       " Writing   PostScript to file  plot.ps ...\n"
                       " Appending PostScript to file  plot.ps ...\n");
    EXPECT_EQ(status, PLT_REFUSED);
    const std::vector<std::string> lines = read_lines("plot.ps");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  820   820 M  1540   820 L"), 2);
    EXPECT_EQ(lines.back(), "%%Pages:    2");
    // The next case is a run of its own, whose first plot begins plot.ps.
    fs::remove("plot.ps");
  }
}

// The page files of a KESTREL_OUTPUT file that writes a file a page
// (run000.svg, run001.svg for run.svg) are outputs of the plot too: PLSAVE
// of one is refused, while a name that only looks alike is written.
TEST_F(Save, PageFileOfAnEnvironmentOutputIsRefused) {
  setenv("KESTREL_OUTPUT", "run.svg", 1);
  std::vector<int> status;
  const std::string out = output_of([&] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLEND();
    PLOTABS(2.0f, 2.0f, 2);
    for (const char* name : {"run000.svg", "./run001.svg", "run.svg", "run1.svg"}) {
      PLSAVE(name);
      status.push_back(PLSTATUS());
    }
    PLCLOSE();
  });
  EXPECT_EQ(out,
            " PLSAVE: run000.svg is an output this plot is writing; nothing saved\n"
            " PLSAVE: ./run001.svg is an output this plot is writing; nothing saved\n"
            " PLSAVE: run.svg is an output this plot is writing; nothing saved\n");
  EXPECT_EQ(status, (std::vector<int>{PLT_REFUSED, PLT_REFUSED, PLT_REFUSED, PLT_OK}));
  // run1.svg: one digit is no page number (they have three or more).
  EXPECT_EQ(files_here(), (std::vector<std::string>{"run000.svg", "run001.svg", "run1000.svg", "run1001.svg"}));
}

// A file named twice in KESTREL_OUTPUT is drawn into once, without a
// message of its own: the second copy would only replace the first.
TEST_F(Save, EnvironmentFileNamedTwiceTakenOnce) {
  setenv("KESTREL_OUTPUT", "twice.ps,./twice.ps, twice.ps", 1);
  const std::string out = output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLCLOSE();
  });
  EXPECT_EQ(out, " Writing   PostScript to file  twice.ps ...\n");
  EXPECT_EQ(files_here(), std::vector<std::string>{"twice.ps"});
  const std::vector<std::string> lines = read_lines("twice.ps");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "  820   820 M  1540   820 L"), 1);
}

// A control character in a name ends no comment: the title of a file
// named with a newline and a tab shows them as "?", and the file is
// PostScript that Ghostscript runs.
TEST_F(Save, ControlCharactersInTheNameMadeSafeInTheTitle) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names hold no control characters";
#endif
  const std::string name = "new\nline\t\r.ps";
  output_of([&] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    PLOTABS(2.0f, 1.0f, 2);
    PLSAVE(name);
    PLCLOSE();
  });
  const std::vector<std::string> lines = read_lines(name);
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind("%%Title: new?line??.ps", 0), 0u) << lines[1];
  if (std::system("command -v gs >/dev/null 2>&1") == 0) {
    fs::copy_file(name, "safe.ps");
    EXPECT_EQ(std::system("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage safe.ps >gs.log 2>&1"), 0)
        << read_file("gs.log");
  }
}

}  // namespace
