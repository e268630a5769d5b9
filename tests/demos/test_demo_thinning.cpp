// The four demos, unchanged, drawn with thinning and without
// (KESTREL_SIMPLIFY=0) into PostScript and PNG files: the PostScript byte
// for byte the same, each PNG page within thinning's bound of the other
// (tests/devices/test_png_thinning.cpp: no pixel turned from ink to paper
// or back, every difference next to ink of both pictures).
#include <gtest/gtest.h>

#ifdef PLT_WITH_PNG
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_runner.h"
#include "plt_internal.h"
#include "test_support.h"
#include "thinning_support.h"
#endif

namespace {

#ifdef PLT_WITH_PNG

class ThinnedDemo : public ::testing::TestWithParam<DemoEntry> {
 protected:
  void SetUp() override {
    if (!have_screen()) GTEST_SKIP() << "needs an X server";
  }
  void TearDown() override { unsetenv("KESTREL_SIMPLIFY"); }
  // The demo's run in a scratch directory of its own; the directory.
  std::string run(const DemoEntry& entry, bool thin) {
    if (thin)
      unsetenv("KESTREL_SIMPLIFY");
    else
      setenv("KESTREL_SIMPLIFY", "0", 1);
    DemoRun demo = start_demo(entry.program, std::string(thin ? "thin_demo_" : "full_demo_") + entry.program,
                              Background::white, "demo.png,demo.ps");
    EXPECT_TRUE(play_dialogue(demo, entry.dialogue));
    EXPECT_EQ(demo.finish(), 0) << demo.output() << demo.errors();
    return std::filesystem::current_path().string();
  }
};

TEST_P(ThinnedDemo, PostScriptSameAndPngWithinTheBound) {
  const DemoEntry& entry = GetParam();
  const std::string thin = run(entry, true), full = run(entry, false);
  ASSERT_NE(thin, full);
  EXPECT_TRUE(read_file(thin + "/demo.ps") == read_file(full + "/demo.ps"));
  for (const std::string& page : page_files(entry.pages)) {
    const thintest::Difference d =
        thintest::difference(pngtest::read_png(thin + "/" + page), pngtest::read_png(full + "/" + page));
    ASSERT_TRUE(d.same_size) << page;
    std::printf("  %-14s %s: largest difference %3d of 255, %.4f %% of the pixels differ\n",
                entry.program.c_str(), page.c_str(), d.largest, 100.0 * d.share);
    EXPECT_LE(d.largest, 191) << page;
    EXPECT_EQ(d.astray, 0) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Demos, ThinnedDemo, ::testing::ValuesIn(demo_table()),
                         [](const auto& info) { return info.param.program; });

#endif

}  // namespace
