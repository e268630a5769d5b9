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

#include <cstdio>
#include <cstdlib>
#include <string>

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
  void draw(const dense::Scene& scene, int pen, const std::string& file, bool thin) {
    if (thin)
      unsetenv("KESTREL_SIMPLIFY");
    else
      setenv("KESTREL_SIMPLIFY", "0", 1);
    output_of([&] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 0);
      NEWPEN(pen);
      scene.draw();
      PLSAVE(file);
      PLCLOSE();
    });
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

#endif

}  // namespace
