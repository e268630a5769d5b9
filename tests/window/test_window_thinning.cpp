// Thinning on the window's road: the exact window's pixels are the same
// with it and without (KESTREL_SIMPLIFY=0), for dense walks, sine and
// noise lines, a PLDATA line and disjoint segments, in every pen width the
// window draws (pens 1 to 3 the thinnest line, 4 one pixel, 5 two; on
// Windows only the thinnest line is thinned).  A
// run's points that share a pixel column (or row) draw one upright (or
// level) stroke between the lowest and highest of them, so keeping those
// two, the first and the last draws the same pixels.  The screen is 1024
// x 768: PLOPEN(0.7) gives a 694 x 537 window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dense_scenes.h"
#include "screen_support.h"
#include "test_support.h"
#ifdef PLT_WITH_PNG
#include "thinning_support.h"
#endif

namespace {

class ScreenThinning : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_take_turn();
    enter_scratch_dir("screen_thinning");
    setenv("KESTREL_BACKGROUND", "white", 1);
    unsetenv("KESTREL_SIMPLIFY");
  }
  void TearDown() override {
    unsetenv("KESTREL_SIMPLIFY");
    unsetenv("KESTREL_SMOOTH");
  }

  std::vector<unsigned long> surface() {
    devices_settle();
    return gwxReadPixels(screen_window(), false, 0, 0, PL_XWINI.nxwin, PL_XWINI.nywin);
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

#if defined(PLT_WITH_PNG) && !defined(_WIN32)
// The smooth window (X11 only) strokes with the PNG device's rasterizer, at the
// window's whole pixels: its pictures differ only in the shade of a line's
// antialiased edge, within the PNG page's bound
// (tests/devices/test_png_thinning.cpp): below three quarters of full
// shade, and only next to ink of both pictures.
pngtest::Image image_of(const std::vector<unsigned long>& px, int w, int h) {
  pngtest::Image m;
  m.w = w;
  m.h = h;
  for (unsigned long v : px) {
    m.rgb.push_back(static_cast<unsigned char>(v >> 16));
    m.rgb.push_back(static_cast<unsigned char>(v >> 8));
    m.rgb.push_back(static_cast<unsigned char>(v));
  }
  return m;
}

TEST_F(ScreenThinning, SmoothWindowWithinTheBound) {
  setenv("KESTREL_SMOOTH", "1", 1);
  for (const dense::Scene& scene : dense::scenes())
    for (int pen : {1, 5}) {
      output_of([&] {
        PLINITIALIZE();
        PLOPEN(0.7f, 0, 1);
      });
      ASSERT_TRUE(PL_XWINL.lwinopen);
      NEWPEN(pen);
      scene.draw();
      PLFLUSH();
      const int w = PL_XWINI.nxwin, h = PL_XWINI.nywin;
      const pngtest::Image thinned = image_of(surface(), w, h);
      setenv("KESTREL_SIMPLIFY", "0", 1);
      REPLOT(1);
      const pngtest::Image whole = image_of(surface(), w, h);
      unsetenv("KESTREL_SIMPLIFY");
      const thintest::Difference d = thintest::difference(thinned, whole);
      ASSERT_TRUE(d.same_size);
      std::printf("  smooth %-9s pen %d: largest difference %3d of 255, %.4f %% of the pixels differ\n",
                  scene.name.c_str(), pen, d.largest, 100.0 * d.share);
      EXPECT_LE(d.largest, 191) << scene.name << " pen " << pen;
      EXPECT_EQ(d.astray, 0) << scene.name << " pen " << pen;
      output_of([] { PLCLOSE(); });
    }
}
#endif

}  // namespace
