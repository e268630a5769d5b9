// Replays the fuzz seed corpus and the inputs that once found faults
// (tests/reliability/regress/), each in a scratch directory with console input at end
// of file and no screen: every call sequence must run to its end and every
// PostScript file it writes must be well formed and render without error.
// Also checks the checker itself against files of known form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "libPlt.h"
#include "plt_calls.h"
#include "ps_check.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> inputs_in(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(source_path(dir), ec))
    if (e.is_regular_file()) files.push_back(dir + "/" + e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::string> all_inputs() {
  std::vector<std::string> files = inputs_in("fuzz/corpus");
  for (const std::string& f : inputs_in("tests/reliability/regress")) files.push_back(f);
  return files;
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

bool have_ghostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }

// Ghostscript's verdict on a file: 0 when it renders every page.
int render(const std::string& file) {
  const std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage '" + file + "' >gs.log 2>&1";
  return std::system(cmd.c_str());
}

class FuzzInput : public testing::TestWithParam<std::string> {};

TEST_P(FuzzInput, RunsToTheEndAndWritesWellFormedPostScript) {
  const std::string bytes = read_bytes(source_path(GetParam()));
  ASSERT_FALSE(bytes.empty()) << GetParam();
  enter_scratch_dir("fuzz_input_" + test_name({GetParam(), 0}));
  ::unsetenv("DISPLAY");
  feed_stdin("");
  pltfuzz::run_calls(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), false);
  PLCLOSE();
  pltfuzz::close_program_units();
  std::fflush(stdout);
  const bool gs = have_ghostscript();
  for (const auto& e : fs::directory_iterator(".")) {
    if (e.path().extension() != ".ps") continue;
    // A file the program opened on a unit that the device never wrote into.
    if (e.path().filename().string().rfind("unit", 0) == 0 && fs::is_empty(e.path())) continue;
    const std::string file = e.path().filename().string();
    EXPECT_EQ(pltfuzz::check_ps_file(file), "") << file;
    if (gs) { EXPECT_EQ(render(file), 0) << file << ": " << read_file("gs.log"); }
  }
  EXPECT_FALSE(fs::exists("kestrel_logfile")) << "PLCLOSE deletes the log file";
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzInput, testing::ValuesIn(all_inputs()), test_name);

// A colour whose packed value is the most negative integer unpacks to a red
// of -32768, too long for I5: written as asterisks it would end the
// PostScript job at that record, so it is written as -9999, which CO's
// setrgbcolor holds to 0 just the same.  Components that fit are written
// as they are, in range or not.
TEST(FaultFound, ColourPartTooLongForItsField) {
  enter_scratch_dir("fault_colour_part");
  feed_stdin("");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 4);
  NEWCOLORRGB(-32768, 0, 0);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  NEWCOLORRGB(300, -1, 7);
  PLOTABS(2.0f, 2.0f, 2);
  PLCLOSE();
  std::fflush(stdout);
  const std::vector<std::string> lines = read_lines("plot.ps");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " -9999    0    0 CO"), lines.end());
  // Packed (300 * 256 - 1) * 256 + 7 = 19660551; unpacked by truncating
  // division: 19660551 / 65536 = 299, (19660551 / 256) % 256 = 76799 % 256
  // = 255, 19660551 % 256 = 7.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "   299  255    7 CO"), lines.end());
  EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
  if (have_ghostscript()) { EXPECT_EQ(render("plot.ps"), 0) << read_file("gs.log"); }
}

// A filled polygon whose vertices lie some 1e30 away: its cuts with the clip
// window were rebuilt from those far ends, whose rounding left them off the
// page (records with asterisks).  The cut now keeps to the clip edge: the
// polygon is the sliver between x = 4.5 and the crossing of its edge from
// (4.5, 1.58e29) to (5.2, -1e30) with the page, 4.5 + 0.7 * 1.58e29 / 1.158e30
// = 4.5958, from y = 0 to the page's top 8.5.  In tenths of a point, 10 *
// (72 * v + 10) truncated: 4.5958 -> 3408, 4.5 -> 3340, 0 -> 100, 8.5 -> 6220;
// filled black in grey PostScript (colour 1).
TEST(FaultFound, PolygonWithFarVerticesStaysOnThePage) {
  enter_scratch_dir("fault_far_polygon");
  feed_stdin("");
  PLINITIALIZE();
  PLOPEN(0.6f, 0, 2);
  const float x[5] = {4.5f, 5.2f, 5.2f, 4.5f, 4.5f};
  const float y[5] = {1.58461161e+29f, -1e30f, -1e30f, -1e30f, -1e30f};
  POLYLINEABS(x, y, 5, 11);
  PLCLOSE();
  std::fflush(stdout);
  const std::vector<std::string> lines = read_lines("plot.ps");
  const std::vector<std::string> sliver = {" 3408  6220 M  3408   100 L", " 3340   100 L", " 3340  6220 L",
                                           "  0.00 SG", " CFS"};
  auto at = std::search(lines.begin(), lines.end(), sliver.begin(), sliver.end());
  EXPECT_NE(at, lines.end());
  EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
}

// A zoom with a negative factor, or a clip window with crossed corners,
// turns the window inside out: no segment is visible, and a filled polygon
// was "clipped" to the outside of the window, its vertices written off the
// page (-782 points for the first case).  It now draws nothing either.
TEST(FaultFound, InsideOutWindowDrawsNoPolygon) {
  struct Case {
    const char* what;
    void (*set)();
  };
  const Case cases[] = {
      {"mirroring zoom", [] { NEWZOOMABS(0.0f, 0.0f, -1.0f, -1.0f); }},
      {"mirroring in y only", [] { NEWZOOMABS(0.0f, 0.0f, 1.0f, -2.0f); }},
      {"crossed clip corners", [] { NEWCLIPABS(6.0f, 2.0f, 1.0f, 5.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    enter_scratch_dir("fault_inside_out_window");
    feed_stdin("");
    PLINITIALIZE();
    PLOPEN(0.5f, 0, 2);
    CLRZOOM();
    c.set();
    const float x[5] = {-20, 20, 20, -20, -20}, y[5] = {-20, -20, 20, 20, -20};
    POLYLINEABS(x, y, 5, 1);
    PLOTABS(-20.0f, -20.0f, 3);
    PLOTABS(20.0f, 20.0f, 2);
    PLCLOSE();
    CLRZOOM();
    std::fflush(stdout);
    const std::vector<std::string> lines = read_lines("plot.ps");
    EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
    for (const std::string& l : lines)  // segment records end in " L"
      EXPECT_FALSE(l.size() >= 2 && l.compare(l.size() - 2, 2, " L") == 0) << l;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "%%BoundingBox: 0 0 0 0"),
              lines.end());
  }
}

// Records of the page that begins with `first` (its %%Page line) up to and
// including its end.
std::vector<std::string> page_from(const std::vector<std::string>& lines, const std::string& first) {
  auto begin = std::find(lines.begin(), lines.end(), first);
  auto end = std::find(begin, lines.end(), "stroke showpage grestore");
  if (end != lines.end()) ++end;
  return {begin, end};
}

// Drawing after PLEND went between the page's bounding box and the trailer,
// outside every page.  It now begins the next page ("Appending" on the
// console), which starts with the pen and pattern already sent: pen 3 is
// "  0.75 SL", pattern 00FF is " [  8  8" and " ] 0 setdash".
TEST(FaultFound, DrawingAfterPageEndBeginsTheNextPage) {
  enter_scratch_dir("fault_after_page_end");
  feed_stdin("");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  NEWPEN(3);
  NEWPAT(0x00FF);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLEND();
  PLOTABS(1.0f, 2.0f, 2);
  PLCLOSE();
  std::fflush(stdout);
  const std::vector<std::string> lines = read_lines("plot.ps");
  EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
  EXPECT_EQ(lines.back(), "%%Pages:    2");
  const std::vector<std::string> page2 = page_from(lines, "%%Page:    2     2");
  ASSERT_EQ(page2.size(), 24u);  // %%Page, 16 prolog, 2 rotation, 3 attributes, segment, end
  const std::vector<std::string> body(page2.begin() + 19, page2.end());
  // From (2, 1) to (1, 2): tenths of 72 * v + 10 points.
  const std::vector<std::string> expected = {"  0.75 SL", " [  8  8", " ] 0 setdash",
                                             " 1540   820 M   820  1540 L", "stroke showpage grestore"};
  EXPECT_EQ(body, expected);
}

// A replay on PostScript while a page was still open began its page inside
// that one.  The open page is now ended first: two pages, each with the line.
TEST(FaultFound, ReplayOnAnOpenPageEndsItFirst) {
  enter_scratch_dir("fault_replay_open_page");
  feed_stdin("");
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  REPLOT(2);
  PLCLOSE();
  std::fflush(stdout);
  const std::vector<std::string> lines = read_lines("plot.ps");
  EXPECT_EQ(pltfuzz::check_ps_file("plot.ps"), "");
  EXPECT_EQ(lines.back(), "%%Pages:    2");
  for (const char* first : {"%%Page:    1     1", "%%Page:    2     2"}) {
    const std::vector<std::string> page = page_from(lines, first);
    EXPECT_NE(std::find(page.begin(), page.end(), "  820   820 M  1540   820 L"), page.end()) << first;
    EXPECT_EQ(std::count(page.begin(), page.end(), std::string("%%Page:    1     1")) +
                  std::count(page.begin(), page.end(), std::string("%%Page:    2     2")),
              1);
  }
}

// The checker accepts the device's own files and finds each kind of fault.
TEST(PsCheck, AcceptsGoldenFiles) {
  for (const char* f : {"tests/devices/golden/ps_complete.ps", "tests/devices/golden/ps_two_pages.ps",
                        "tests/devices/golden/ps_portrait_unit.ps"})
    EXPECT_EQ(pltfuzz::check_ps_file(source_path(f)), "") << f;
}

TEST(PsCheck, FindsMalformedFiles) {
  const std::string good = read_file(source_path("tests/devices/golden/ps_complete.ps"));
  ASSERT_NE(good.find("%%Pages:    1\n"), std::string::npos);
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    const char* fault;  // part of the checker's message
  };
  const Case cases[] = {
      {"trailer count", "%%Pages:    1\n", "%%Pages:    2\n", "%%Pages says 2, file has 1"},
      {"page not ended", "stroke showpage grestore\n", "", "not a drawing record"},
      {"no trailer", "%%Trailer\n%%Pages:    1\n", "", "file ends"},
      {"continuation without path", "  820   820 M  1540   820 L\n", " 1540   820 L\n",
       "continuation segment without a current point"},
      {"attribute with path pending", "stroke showpage", "  0.50 SL\nstroke showpage",
       "attribute change with a path not stroked"},
      {"bad I5 field", "  820   820 M", "  8x0   820 M", "not a drawing record"},
      {"pen of no width class", "  0.25 SL\n", "  0.30 SL\n", "line width of no pen"},
      {"page number", "%%Page:    1     1", "%%Page:    2     2", "page numbered out of order"},
      {"title length", "%%Title: plot.ps ", "%%Title: plot.ps", "bad %%Title record"},
      {"cut last line", "%%Pages:    1\n", "%%Pages:    1", "last line has no line end"},
      {"dash list", " [ ] 0 setdash\n", " [  8  8\n", "dash list not closed"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    const size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    bad.replace(at, std::string(c.from).size(), c.to);
    const std::string fault = pltfuzz::check_ps_text(bad);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
  }
}

// The fuzz target judges a plot's files by what the working directory holds
// at each look, through one directory stream it keeps: every look must see
// the files as they are then, also after the directory was made anew under
// the same name or the program moved to another.
TEST(FuzzDirectoryLook, SeesTheDirectoryAsItIsNow) {
  const auto names = [] {
    std::vector<std::string> v = pltfuzz::working_directory_names();
    std::sort(v.begin(), v.end());
    return v;
  };
  const auto touch = [](const char* name) { std::fclose(std::fopen(name, "w")); };
  const fs::path first = enter_scratch_dir("directory_look");
  EXPECT_EQ(names(), std::vector<std::string>{});
  touch("plot.ps");
  EXPECT_EQ(names(), std::vector<std::string>{"plot.ps"});
  touch("saved.pdf");
  fs::remove("plot.ps");
  EXPECT_EQ(names(), std::vector<std::string>{"saved.pdf"});
  // Made anew: the old stream would read a removed directory.
  fs::current_path(first.parent_path());
  fs::remove_all(first);
  fs::create_directories(first);
  fs::current_path(first);
  touch("plot001.ps");
  EXPECT_EQ(names(), std::vector<std::string>{"plot001.ps"});
  enter_scratch_dir("directory_look_other");
  EXPECT_EQ(names(), std::vector<std::string>{});
}

// More than 500 connected segments in one path is a fault; the device
// strokes at 500 and starts the 501st with a move.
TEST(PsCheck, PathOf501SegmentsIsAFault) {
  std::string good = read_file(source_path("tests/devices/golden/ps_complete.ps"));
  const std::string seg = "  820   820 M  1540   820 L\n";
  std::string continued;
  for (int k = 0; k < 500; ++k) continued += " 1540   820 L\n";
  std::string bad = good;
  bad.replace(bad.find(seg), seg.size(), seg + continued);
  EXPECT_NE(pltfuzz::check_ps_text(bad).find("path longer than 500 segments"), std::string::npos);
  std::string ok = good;
  ok.replace(ok.find(seg), seg.size(), seg + continued.substr(0, 499 * 14));
  EXPECT_EQ(pltfuzz::check_ps_text(ok), "");
}

}  // namespace
