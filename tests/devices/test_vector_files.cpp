// PDF and SVG files read back.  Each scene is drawn into colour
// PostScript, PDF and SVG at once (KESTREL_OUTPUT); each file is read back
// by an independent reader and its pages are compared with Ghostscript's
// drawing of the PostScript: the PDF by Ghostscript and by pdftoppm, the
// SVG by rsvg-convert; the files must be valid (qpdf --check, xmllint).
// Polygons are filled by the even-odd rule, and a write that fails loses
// nothing.  (test_vector_records checks the records to the character.)
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "render_compare.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {


// ---- Scenes ---------------------------------------------------------------------------

void segment(float x1, float y1, float x2, float y2) {
  PLOTABS(x1, y1, 3);
  PLOTABS(x2, y2, 2);
}

// Every pen across, up and askew, and a zigzag whose corners show the joins.
void scene_pens() {
  for (int p = 0; p <= 5; ++p) {
    NEWPEN(p);
    const float d = 0.4f * static_cast<float>(p);
    segment(0.5f, 0.5f + d, 3.5f, 0.5f + d);
    segment(4.0f + d, 0.5f, 4.0f + d, 3.5f);
    segment(7.0f + d, 0.5f, 7.6f + d, 3.5f);
    const float zx[] = {0.5f + 1.7f * d, 0.9f + 1.7f * d, 1.3f + 1.7f * d, 1.7f + 1.7f * d};
    const float zy[] = {4.5f, 6.5f, 4.5f, 6.5f};
    POLYLINEABS(zx, zy, 4, 0);
  }
}

// BITPAT's table of patterns, a pattern of no bits in the low half (solid),
// sixteen ones (16 on, 16 off), and one pattern along a connected path of
// 700 segments, which is stroked after 500 and goes on.
void scene_patterns() {
  const int patterns[] = {0x00FF, 0x0F0F, 0x00F0, 0x3333, 0x5555, 0x8001, 0xFFFF, 0x1C7F, 65536, 65535, -1};
  NEWPEN(2);
  float y = 0.5f;
  for (int p : patterns) {
    NEWPAT(p);
    segment(0.5f, y, 6.0f, y + 0.2f);
    y += 0.45f;
  }
  NEWPAT(0x0F3F);
  PLOTABS(6.5f, 0.5f, 3);
  for (int i = 1; i <= 700; ++i)
    PLOTABS(6.5f + 4.0f * static_cast<float>(i) / 700.0f, 0.5f + 0.6f * static_cast<float>(i % 10), 2);
}

void square(float x, float y, float size) {
  const float sx[] = {x, x + size, x + size, x}, sy[] = {y, y, y + size, y + size};
  POLYLINEABS(sx, sy, 4, 1);
}

// The ten colours of the table, greys from black to white, RGB colours
// that add entries and a spectrum, as lines and as fills.
void scene_colours() {
  NEWPEN(3);
  for (int c = 1; c <= 10; ++c) {
    NEWCOLOR(c);
    const float x = 0.5f + 0.7f * static_cast<float>(c - 1);
    segment(x, 0.5f, x + 0.5f, 1.5f);
    square(x, 1.7f, 0.5f);
  }
  for (int g = 0; g <= 8; ++g) {
    const int level = std::min(255, 32 * g);
    NEWCOLORRGB(level, level, level);
    square(0.5f + 0.7f * static_cast<float>(g), 2.6f, 0.5f);
  }
  const int rgb[][3] = {{12, 200, 99}, {250, 128, 3}, {90, 0, 180}, {1, 2, 3}};
  for (int i = 0; i < 4; ++i) {
    NEWCOLORRGB(rgb[i][0], rgb[i][1], rgb[i][2]);
    segment(7.0f + 0.3f * static_cast<float>(i), 2.6f, 7.0f + 0.3f * static_cast<float>(i), 3.5f);
  }
  COLORSPECTRUMHUES(20, "BCGYR");
  for (int k = 1; k <= 20; ++k) {
    NEWCOLOR(-k);
    square(0.5f + 0.45f * static_cast<float>(k - 1), 4.0f, 0.4f);
    segment(0.5f + 0.45f * static_cast<float>(k - 1), 4.6f, 0.9f + 0.45f * static_cast<float>(k - 1), 5.4f);
  }
}

// Filled polygons cut by a clip window, then the same under a zoom that
// doubles the lower left quarter of the page, and a concave polygon.
void scene_fills() {
  const float px[] = {0.5f, 4.5f, 4.5f, 2.5f, 0.5f}, py[] = {0.5f, 0.5f, 3.0f, 4.0f, 3.0f};
  NEWCOLOR(8);
  POLYLINEABS(px, py, 5, 1);
  NEWCLIPABS(1.0f, 3.5f, 1.0f, 3.5f);
  NEWCOLOR(3);
  POLYLINEABS(px, py, 5, 1);
  NEWCOLOR(1);
  segment(0.0f, 0.0f, 5.0f, 5.0f);
  CLRCLIP();
  const float cx[] = {6.0f, 10.0f, 10.0f, 8.0f, 6.0f}, cy[] = {0.5f, 0.5f, 4.0f, 2.0f, 4.0f};
  NEWCOLOR(4);
  POLYLINEABS(cx, cy, 5, 1);
  NEWZOOMABS(-0.5f, -4.5f, 2.0f, 2.0f);
  NEWCOLOR(7);
  const float zx[] = {1.0f, 3.5f, 2.5f}, zy[] = {4.8f, 5.0f, 8.0f};
  POLYLINEABS(zx, zy, 3, 1);
  NEWCOLOR(9);
  segment(0.5f, 4.5f, 4.0f, 8.0f);
  NEWCLIPABS(1.5f, 3.0f, 5.5f, 7.0f);
  NEWCOLOR(6);
  square(1.0f, 5.0f, 3.0f);
  CLRCLIP();
  CLRZOOM();
}

// Text in the three fonts, at an angle, numbers and the fourteen markers.
void scene_text() {
  NEWPEN(2);
  PLCHARABS(0.5f, 7.5f, 0.35f, "Kestrel plots 0123456789", 0.0f, 24);
  PLSLANABS(0.5f, 6.8f, 0.3f, "slanted (a+b)=c", 0.0f, 15);
  PLMATHABS(0.5f, 6.1f, 0.3f, "abcdefg", 0.0f, 7);
  NEWPEN(1);
  PLCHARABS(9.5f, 1.0f, 0.25f, "turned", 60.0f, 6);
  PLNUMBABS(0.5f, 5.3f, 0.3f, -123.456f, 0.0f, 3);
  for (int s = 0; s < 14; ++s) PLSYMBABS(0.7f + 0.6f * static_cast<float>(s), 4.0f, 0.3f, s, 0.0f, 0);
  NEWCOLOR(3);
  PLCHARABS(0.5f, 2.0f, 0.6f, "RED", 10.0f, 3);
}

// Three pages: a landscape page ended by PLEND, a page begun by drawing
// after the end (it keeps pen 4, the pattern and colour 8), and a portrait
// plot of its own.
void scene_pages() {
  NEWPEN(4);
  NEWPAT(0x00FF);
  NEWCOLOR(8);
  segment(1.0f, 1.0f, 10.0f, 7.5f);
  PLEND();
  segment(1.0f, 7.5f, 10.0f, 1.0f);
  PLOPEN(-0.5f, 0, 0);
  NEWCOLOR(3);
  segment(1.0f, 1.0f, 7.5f, 10.0f);
  const float tx[] = {1.0f, 4.0f, 2.5f}, ty[] = {6.0f, 6.0f, 9.0f};
  POLYLINEABS(tx, ty, 3, 1);
}

struct Scene {
  const char* name;
  void (*draw)();
  int pages;
};

// The scene's name, for the test's own name and its messages.
void PrintTo(const Scene& scene, std::ostream* os) { *os << scene.name; }

const Scene kScenes[] = {
    {"pens", scene_pens, 1},     {"patterns", scene_patterns, 1}, {"colours", scene_colours, 1},
    {"fills", scene_fills, 1},   {"text", scene_text, 1},         {"pages", scene_pages, 3},
    {"mixed", scene_mixed, 2},
};

// The plot drawn on no device of its own, into base.ps, base.pdf and
// base.svg through KESTREL_OUTPUT, landscape first.
void draw_into_files(const Scene& scene) {
  static const Scene* current;
  current = &scene;
  const std::string names = std::string(scene.name) + ".ps," + scene.name + ".pdf," + scene.name + ".svg";
  setenv("KESTREL_OUTPUT", names.c_str(), 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    current->draw();
    PLCLOSE();
  });
  unsetenv("KESTREL_OUTPUT");
}

class VectorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("vector_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

// ---- Each format read back and compared ------------------------------------------------

class DrawnScene : public VectorFiles, public ::testing::WithParamInterface<Scene> {};

TEST_P(DrawnScene, EveryReaderSeesThePostScriptPages) {
  const std::string missing = missing_readers();
  if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  const Scene& scene = GetParam();
  draw_into_files(scene);
  expect_readers_agree(scene.name, scene.pages);
}

INSTANTIATE_TEST_SUITE_P(Scenes, DrawnScene, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

// A pentagram winds twice round its centre: the even-odd rule leaves the
// middle empty and fills the five points, in PDF and SVG alike.
TEST_F(VectorFiles, PolygonsAreFilledEvenOdd) {
  if (!missing_readers().empty()) GTEST_SKIP() << "missing: " << missing_readers();
  setenv("KESTREL_OUTPUT", "star.pdf,star.svg", 1);
  output_of([] {
    PLOPEN(0.0f, 0, 0);
    NEWCOLOR(3);
    // The points of a star round (5.5, 4.25), radius 3, every second one.
    const float sx[] = {5.5f, 7.263f, 2.647f, 8.353f, 3.737f, 5.5f};
    const float sy[] = {7.25f, 1.823f, 5.177f, 5.177f, 1.823f, 7.25f};
    POLYLINEABS(sx, sy, 6, 1);
    PLCLOSE();
  });
  // (5.5, 4.25) lies 406 points from the left and 612 - 316 = 296 from the
  // top; (5.5, 6.5), inside the top point, 612 - 478 = 134 from the top.
  const int centre_x = 406 * Dpi / 72, centre_y = 296 * Dpi / 72, tip_y = 134 * Dpi / 72;
  const Pages pdf = pages_of_pdf_gs("star.pdf");
  ASSERT_EQ(pdf.size(), 1u);
  for (const Image& im : {pdf.page(0), page_of_svg("star.svg")}) {
    ASSERT_GT(im.w, centre_x);
    const unsigned char* middle = im.at(centre_x, centre_y);
    const unsigned char* tip = im.at(centre_x, tip_y);
    EXPECT_EQ(std::vector<int>(middle, middle + 3), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(std::vector<int>(tip, tip + 3), (std::vector<int>{255, 0, 0}));
  }
}

// ---- Writes that fail -----------------------------------------------------------------

// A disk that fills while a file is written: the failure is told once, the
// older file of that name stays as it was, and no piece of the new one is
// left behind.  The file-size limit stands in for the full disk.
TEST_F(VectorFiles, FailedWritesLeaveTheOlderFile) {
  for (const char* name : {"big.pdf", "big.svg"}) {
    SCOPED_TRACE(name);
    static const char* current;
    current = name;
    std::ofstream(name) << "the good figure";
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string out = output_of([] {
      PLOPEN(0.0f, 0, 0);
      // 40000 segments: 80000 primitives stay in memory, and the file
      // outgrows the 64 KB limit.
      for (int i = 0; i < 40000; ++i) {
        const float t = static_cast<float>(i) * 0.00025f;
        segment(0.5f + t, 0.5f + 0.7f * t, 0.6f + t, 0.55f + 0.7f * t);
      }
      rlimit small{};
      getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 64 * 1024;
      setrlimit(RLIMIT_FSIZE, &small);
      PLSAVE(current);
      PLCLOSE();
    });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(out, std::string(" *** Write error on file ") + name + "\n");
    EXPECT_EQ(read_file(name), "the good figure");
    EXPECT_EQ(files_here(), std::vector<std::string>{name});
    fs::remove(name);
  }
}

}  // namespace
