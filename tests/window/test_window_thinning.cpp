// Thinning on the window's road: the exact window's pixels are the same
// with it and without (KESTREL_SIMPLIFY=0), for dense walks, sine and
// noise lines, a PLDATA line and disjoint segments, in every pen width the
// window draws (pens 1 to 3 the thinnest line, 4 one pixel, 5 two).  A
// run's points that share a pixel column (or row) draw one upright (or
// level) stroke between the lowest and highest of them, so keeping those
// two, the first and the last draws the same pixels.  The screen is 1024
// x 768: PLOPEN(0.7) gives a 694 x 537 window.
#include <cstdlib>
#include <string>
#include <vector>

#include "dense_scenes.h"
#include "screen_support.h"
#include "test_support.h"

namespace {

class ScreenThinning : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    enter_scratch_dir("screen_thinning");
    setenv("KESTREL_BACKGROUND", "white", 1);
    unsetenv("KESTREL_SIMPLIFY");
  }
  void TearDown() override { unsetenv("KESTREL_SIMPLIFY"); }

  std::vector<unsigned long> surface() {
    devices_settle();
    return gwxReadPixels(false, 0, 0, PL_XWINI.nxwin, PL_XWINI.nywin);
  }
};

TEST_F(ScreenThinning, ExactWindowDrawsTheSamePixels) {
  for (const dense::Scene& scene : dense::scenes())
    for (int pen = 1; pen <= 5; ++pen) {
      output_of([&] {
        PLINITIALIZE();
        PLOPEN(0.7f, 0, 1);
      });
      ASSERT_TRUE(PL_XWINL.lwinopen);
      NEWPEN(pen);
      scene.draw();
      PLFLUSH();
      const std::vector<unsigned long> thinned = surface();
      // The same plot replayed from the store, unthinned.
      setenv("KESTREL_SIMPLIFY", "0", 1);
      REPLOT(1);
      const std::vector<unsigned long> whole = surface();
      unsetenv("KESTREL_SIMPLIFY");
      ASSERT_EQ(thinned.size(), whole.size());
      std::size_t differ = 0, inked = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        differ += thinned[i] != whole[i];
        inked += whole[i] != 0xFFFFFFul;
      }
      EXPECT_GT(inked, 0u) << scene.name;
      EXPECT_EQ(differ, 0u) << scene.name << " pen " << pen;
      output_of([] { PLCLOSE(); });
    }
}

}  // namespace
