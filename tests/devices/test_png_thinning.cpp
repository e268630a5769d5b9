// Thinning on the PNG page: its cells are an eighth of a pixel each way,
// finer than the pixels AGG's antialiasing shades.  Every point of a run
// lies within an eighth of a pixel (across or along its cell) of the kept
// path and back, so no line moves: the pictures differ only in the shade
// of a line's antialiased edge.  There the difference has three sources:
// the edge moved by up to an eighth of a pixel; a run stroked 500
// segments at a time (the page model's pending path) breaks at other
// points, where a round join gives way to two butt ends; and AGG adds up
// the coverage of a path's overlapping parts within a pixel, which fewer
// overlaps add less of.  The bound: no pixel turns from ink to paper or
// back (a difference below three quarters of full shade, 191 of 255), and
// every pixel that differs lies next to ink of both pictures.  What the
// scenes show is printed beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dense_scenes.h"
#include "plt_internal.h"
#include "test_support.h"

#ifdef PLT_WITH_PNG
#include "thinning_support.h"
#endif

namespace {

#ifdef PLT_WITH_PNG

constexpr int LargestShade = 191;

class PngThinning : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("png_thinning_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_SIMPLIFY");
    unsetenv("KESTREL_PNG_DPI");
  }
  void TearDown() override {
    unsetenv("KESTREL_SIMPLIFY");
  }
  // A page drawn by `scene` in pen `pen`, saved as PNG to `file`, thinned
  // or not.
  void draw(const std::function<void()>& scene, int pen, const std::string& file, bool thin) {
    if (thin)
      unsetenv("KESTREL_SIMPLIFY");
    else
      setenv("KESTREL_SIMPLIFY", "0", 1);
    output_of([&] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 0);
      NEWPEN(pen);
      scene();
      PLSAVE(file);
      PLCLOSE();
    });
  }
  void draw(const dense::Scene& scene, int pen, const std::string& file, bool thin) {
    draw([&] { scene.draw(); }, pen, file, thin);
  }
};

TEST_F(PngThinning, WithinTheBoundOfTheUnthinnedPicture) {
  for (const dense::Scene& scene : dense::scenes())
    for (int pen : {1, 4}) {
      draw(scene, pen, "thin.png", true);
      draw(scene, pen, "full.png", false);
      const thintest::Difference d =
          thintest::difference(pngtest::read_png("thin.png"), pngtest::read_png("full.png"));
      ASSERT_TRUE(d.same_size) << scene.name;
      std::printf("  %-9s pen %d: largest difference %3d of 255, %.4f %% of the pixels differ\n",
                  scene.name.c_str(), pen, d.largest, 100.0 * d.share);
      EXPECT_LE(d.largest, LargestShade) << scene.name << " pen " << pen;
      EXPECT_EQ(d.astray, 0) << scene.name << " pen " << pen;
    }
}

// A data line's markers (PLDATA), a symbol at every point, and the same
// symbols by hand at the page's edges: drawn again and again, each is
// rasterized once for the eighth of a pixel it starts in and added up
// where it is drawn, each point within an eighth of a pixel of its
// stroke; KESTREL_SIMPLIFY=0 strokes every one.  Two series in two
// colours over the same place show that the later colour stays on top,
// and the sparse ones that a lone marker keeps its shape.
struct MarkerScene {
  const char* name;
  int points;
  int symbol;
};

void marker_scene(const MarkerScene& m) {
  std::vector<float> x(static_cast<std::size_t>(m.points)), y(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = 100.0f * static_cast<float>(i) / static_cast<float>(x.size());
    y[i] = std::sin(0.37f * x[i]) + 0.3f * std::sin(91.0f * x[i]);
  }
  PLGRAPH(0.0f, 100.0f, -1.5f, 1.5f, 0, "x", "y", "markers");
  NEWCOLOR(3);
  PLDATA(x.data(), y.data(), m.points, m.symbol);
  for (float& v : y) v = -v;
  NEWCOLOR(5);
  PLDATA(x.data(), y.data(), m.points, m.symbol);
  NEWCOLOR(1);
  CLRCLIP();
  for (int k = 0; k < 40; ++k) {
    const float t = 0.27f * static_cast<float>(k);
    PLSYMBABS(0.01f + 0.013f * static_cast<float>(k), 0.01f + t * 0.75f, 0.1f, m.symbol, 0.0f, 0);
    PLSYMBABS(10.99f - t, 8.49f, 0.1f, m.symbol, 0.0f, 0);
  }
}

TEST_F(PngThinning, RepeatedMarkersWithinTheBoundOfTheirStrokes) {
  const MarkerScene scenes[] = {
      {"octagons, dense", 100000, 1}, {"squares, dense", 100000, 0}, {"pluses, dense", 50000, 3},
      {"stars, sparse", 60, 13},      {"crosses, sparse", 60, 4},
  };
  for (const MarkerScene& m : scenes)
    for (int pen : {1, 4}) {
      auto drawn = [&](const std::string& file, bool thin) {
        draw([&] { marker_scene(m); }, pen, file, thin);
        return pngtest::read_png(file);
      };
      const thintest::Difference d = thintest::difference(drawn("thin.png", true), drawn("full.png", false));
      ASSERT_TRUE(d.same_size) << m.name;
      std::printf("  %-16s pen %d: largest difference %3d of 255, %.4f %% of the pixels differ\n", m.name, pen,
                  d.largest, 100.0 * d.share);
      EXPECT_LE(d.largest, LargestShade) << m.name << " pen " << pen;
      EXPECT_EQ(d.astray, 0) << m.name << " pen " << pen;
      EXPECT_GT(d.pixels, 0);
    }
}

#endif

}  // namespace
