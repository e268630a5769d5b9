// The records of the PDF and SVG devices that can be worked out by hand,
// compared to the character; the numbering of SVG pages; names that
// cannot be written.  A saved copy is the drawn file byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

void segment(float x1, float y1, float x2, float y2) {
  PLOTABS(x1, y1, 3);
  PLOTABS(x2, y2, 2);
}

class VectorRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("records_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_BACKGROUND");
    output_of([] {
      PLINITIALIZE();
      // The first PLOPEN resets the zoom; the tests' plots are later ones.
      PLOPEN(0.0f, 0, 0);
      PLCLOSE();
    });
  }
  void TearDown() override { unsetenv("KESTREL_OUTPUT"); }
};

// ---- Records by hand -------------------------------------------------------------------

// One segment from (1, 1) to (2, 1) with pen 3, pattern 00FF and colour 3:
// (1, 1) is 72 + 10 = 82 points, 820 tenths, (2, 1) 1540 tenths.  The plot
// begins as PLOPEN begins it (pen 1, solid, colour 1 sent to the devices),
// then the segment brings pen 3 (0.75 point, 7.5 tenths), the runs 8 8 in
// tenths and red.
void one_red_dash() {
  PLOPEN(0.0f, 0, 0);
  NEWPEN(3);
  NEWPAT(0x00FF);
  NEWCOLOR(3);
  segment(1.0f, 1.0f, 2.0f, 1.0f);
  PLCLOSE();
}

TEST_F(VectorRecords, SvgOfOneSegmentIsWrittenAsWorkedOut) {
  setenv("KESTREL_OUTPUT", "one.svg", 1);
  output_of(one_red_dash);
  EXPECT_EQ(read_file("one.svg"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"11in\" height=\"8.5in\" "
            "viewBox=\"0 0 792 612\">\n"
            // Tenths of a point, y upward from the foot of the 612-point page.
            "<g transform=\"matrix(.1 0 0 -.1 0 612)\" fill=\"none\" fill-rule=\"evenodd\" "
            "stroke-linejoin=\"round\">\n"
            "<g stroke=\"#ff0000\" stroke-width=\"7.5\" stroke-dasharray=\"80 80\">\n"
            // From 820, 820 on by 720 tenths.
            "<path d=\"M820 820l720 0\"/>\n"
            "</g>\n"
            "</g>\n"
            "</svg>\n");
}

// The content streams of a PDF file this library wrote, inflated and in
// the order written (one page: its drawing from the first chunk on).
std::string pdf_content(const std::string& file) {
  const std::string all = read_file(file);
  const std::string head = "/Filter/FlateDecode>>stream\n";
  std::string content;
  for (size_t at = all.find("<</Length "); at != std::string::npos; at = all.find("<</Length ", at + 1)) {
    const size_t length = std::strtoul(all.c_str() + at + 10, nullptr, 10);
    const size_t data = all.find(head, at) + head.size();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "";
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(all.data() + data));
    z.avail_in = static_cast<uInt>(length);
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = inflate(&z, Z_NO_FLUSH);
      content.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return "";
  }
  return content;
}

TEST_F(VectorRecords, PdfOfOneSegmentIsWrittenAsWorkedOut) {
  setenv("KESTREL_OUTPUT", "one.pdf", 1);
  output_of(one_red_dash);
  EXPECT_EQ(pdf_content("one.pdf"),
            // PostScript's turn of a landscape page (612 0 translate 90
            // rotate), then tenths of a point; its defaults.
            "0 .1 -.1 0 612 0 cm\n"
            "1 j 2.5 w [] 0 d 0 G 0 g\n"
            // PLOPEN's pen 1, solid and colour 1.
            "2.5 w\n[] 0 d\n0 0 0 RG 0 0 0 rg\n"
            "7.5 w\n[80 80] 0 d\n1 0 0 RG 1 0 0 rg\n"
            "820 820 m 1540 820 l\n"
            "S\n");
  // Letter paper, turned a quarter for the viewer.
  EXPECT_NE(read_file("one.pdf").find("<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Rotate 90/Contents["),
            std::string::npos);
}

// A connected path is stroked after 500 segments, as PostScript strokes it:
// the 501st segment begins a path of its own with a move.
TEST_F(VectorRecords, LongPathsAreStrokedEveryFiveHundredSegments) {
  setenv("KESTREL_OUTPUT", "long.pdf,long.svg", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLOTABS(1.0f, 1.0f, 3);
    for (int i = 1; i <= 1200; ++i) PLOTABS(1.0f + 0.005f * static_cast<float>(i), 1.0f + 0.1f * static_cast<float>(i % 2), 2);
    PLCLOSE();
  });
  const std::string content = pdf_content("long.pdf");
  auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // 1200 segments: paths of 500, 500 and 200.
  EXPECT_EQ(count(content, " m "), 3);
  EXPECT_EQ(count(content, "\nS\n"), 3);
  const std::string svg = read_file("long.svg");
  EXPECT_EQ(count(svg, "<path d=\"M"), 3);
  // Every segment after the first of a path goes on from the last point.
  int moves = 0, lines = 0;
  for (size_t at = svg.find(" d=\""); at != std::string::npos; at = svg.find(" d=\"", at + 1)) {
    const std::string d = svg.substr(at + 4, svg.find('"', at + 4) - at - 4);
    moves += count(d, "M");
    lines += count(d, "l");
  }
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(lines, 1200);
}

// A copy saved with PLSAVE is the plot itself: the replay begins as PLOPEN
// begins and takes the same road, so it writes the very bytes the
// environment's files receive.
TEST_F(VectorRecords, SavedCopiesAreTheDrawnFiles) {
  setenv("KESTREL_OUTPUT", "run.pdf,run.svg", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    scene_mixed();
    PLSAVE("copy.pdf");
    PLSAVE("copy.svg");
    PLCLOSE();
  });
  const std::string run = read_file("run.pdf");
  ASSERT_GT(run.size(), 1000u);
  EXPECT_EQ(read_file("copy.pdf"), run);
  // Two pages: one file each.
  for (int page = 0; page < 2; ++page)
    EXPECT_EQ(read_file(numbered_file_name("copy.svg", page)), read_file(numbered_file_name("run.svg", page)));
}

// ---- Pages of SVG ------------------------------------------------------------------------

// One page keeps the name; a second page renames the first to the name
// numbered 000 and goes on with 001, so no file keeps the bare name.
TEST_F(VectorRecords, SvgPagesAreNumberedFromTheSecond) {
  std::ofstream("fig.svg") << "an older figure";
  setenv("KESTREL_OUTPUT", "fig.svg", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    segment(1.0f, 1.0f, 2.0f, 2.0f);
    PLEND();
    segment(2.0f, 1.0f, 3.0f, 2.0f);
    PLEND();
    segment(3.0f, 1.0f, 4.0f, 2.0f);
    PLCLOSE();
  });
  EXPECT_EQ(files_here(), (std::vector<std::string>{"fig000.svg", "fig001.svg", "fig002.svg"}));
  EXPECT_NE(read_file("fig000.svg").find("M820 820l720 720"), std::string::npos);
  EXPECT_NE(read_file("fig002.svg").find("M2260 820l720 720"), std::string::npos);

  // A later plot of the run goes on numbering the pages.
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    segment(4.0f, 1.0f, 5.0f, 2.0f);
    PLCLOSE();
  });
  EXPECT_EQ(files_here(), (std::vector<std::string>{"fig000.svg", "fig001.svg", "fig002.svg", "fig003.svg"}));
  EXPECT_NE(read_file("fig003.svg").find("M2980 820l720 720"), std::string::npos);

  // A plot without the variable lets the files go; named again, the file is
  // begun anew, and one page keeps the bare name.
  unsetenv("KESTREL_OUTPUT");
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    PLCLOSE();
  });
  setenv("KESTREL_OUTPUT", "fig.svg", 1);
  fs::remove("fig000.svg");
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    segment(1.0f, 1.0f, 2.0f, 2.0f);
    PLCLOSE();
  });
  EXPECT_EQ(files_here(), (std::vector<std::string>{"fig.svg", "fig001.svg", "fig002.svg", "fig003.svg"}));
}

// ---- Names that cannot be written, writes that fail ---------------------------------------

// An unknown ending, an empty name, a directory that does not exist: one
// message each, nothing written, and the plot goes on into its other files.
TEST_F(VectorRecords, RefusedNamesWriteNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"fig.pdff", " PLSAVE: unknown file type, nothing written: fig.pdff\n"
                   "   (the name must end in .ps, .pdf"},
      {".svg", " PLSAVE: unknown file type, nothing written: .svg\n"},
      {"", " PLSAVE: no file name given; nothing saved\n"},
      {"no/such/dir/fig.pdf", " *** Cannot create file no/such/dir/fig.pdf\n"},
      {"no/such/dir/fig.svg", " *** Cannot create file no/such/dir/fig.svg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    static const char* name;
    name = c.name;
    setenv("KESTREL_OUTPUT", "plot.svg", 1);
    const std::string out = output_of([] {
      PLOPEN(0.0f, 0, 0);
      segment(1.0f, 1.0f, 2.0f, 1.0f);
      PLSAVE(name);
      PLOTABS(2.0f, 2.0f, 2);
      PLCLOSE();
    });
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(files_here(), std::vector<std::string>{"plot.svg"});
    // Both segments reached the plot's own file.
    EXPECT_NE(read_file("plot.svg").find("<path d=\"M820 820l720 0l0 720\"/>"), std::string::npos);
    fs::remove("plot.svg");
    // Each case a run of its own: a plot without the variable lets the
    // file go, which a later plot would otherwise add its pages to.
    unsetenv("KESTREL_OUTPUT");
    output_of([] {
      PLOPEN(0.0f, 0, 0);
      PLCLOSE();
    });
  }
}

// A name the environment gives that cannot be written is told once and
// left out; the other names get the plot.
TEST_F(VectorRecords, EnvironmentNamesThatCannotBeWrittenAreLeftOut) {
  setenv("KESTREL_OUTPUT", "no/such/dir/a.pdf, fig.tiff, b.pdf", 1);
  const std::string out = output_of([] {
    PLOPEN(0.0f, 0, 0);
    segment(1.0f, 1.0f, 2.0f, 1.0f);
    PLCLOSE();
  });
  EXPECT_EQ(out.rfind(" *** Cannot create file no/such/dir/a.pdf\n"
                      " KESTREL_OUTPUT: unknown file type, nothing written: fig.tiff\n"
                      "   (the name must end in .ps, .pdf",
                      0),
            0u)
      << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  EXPECT_EQ(files_here(), std::vector<std::string>{"b.pdf"});
}

}  // namespace
