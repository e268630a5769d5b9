// The four demos, unchanged, drawn into PNG files as well: KESTREL_OUTPUT
// names a PNG file and a PostScript file, so every page a demo draws goes
// into both, and each PNG page must agree with Ghostscript's rendering of
// the same PostScript page.  Each demo runs its dialogue of the demo table
// (demo_runner.h), on a white background.
#include <gtest/gtest.h>

#ifdef PLT_WITH_PNG
#include <string>
#include <vector>

#include "demo_runner.h"
#include "plt_internal.h"
#include "test_png_support.h"
#include "test_support.h"
#endif

namespace {

#ifdef PLT_WITH_PNG

class PngDemo : public ::testing::TestWithParam<DemoEntry> {
 protected:
  void SetUp() override {
    if (!have_screen()) GTEST_SKIP() << "needs an X server";
  }
};

TEST_P(PngDemo, EveryPageLikeGhostscripts) {
  const DemoEntry& entry = GetParam();
  DemoRun demo = start_demo(entry.program, "png_demo_" + entry.program, Background::white, "demo.png,demo.ps");
  ASSERT_TRUE(play_dialogue(demo, entry.dialogue));
  ASSERT_EQ(demo.finish(), 0) << demo.output() << demo.errors();
  pngtest::expect_like_ghostscript(page_files(entry.pages), "demo.ps");
}

INSTANTIATE_TEST_SUITE_P(Demos, PngDemo, ::testing::ValuesIn(demo_table()),
                         [](const auto& info) { return info.param.program; });

#endif

}  // namespace
