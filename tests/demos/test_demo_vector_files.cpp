// The four demos, unchanged, drawn into PostScript, PDF and SVG files as
// well as their window: KESTREL_OUTPUT names the three files, and each
// reader's pages of the PDF and SVG must agree with Ghostscript's pages of
// the PostScript.  Each demo runs its dialogue of the demo table
// (demo_runner.h), in reverse video; demo_colormap's includes a click in
// its window.
#include <gtest/gtest.h>

#include <string>

#include "demo_runner.h"
#include "render_compare.h"
#include "test_support.h"

namespace {

class VectorDemos : public ::testing::TestWithParam<DemoEntry> {
 protected:
  void SetUp() override {
    if (!have_screen()) GTEST_SKIP() << "needs an X server";
    const std::string missing = missing_readers();
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
  }
};

TEST_P(VectorDemos, ReadersAgreeOnEveryPage) {
  const DemoEntry& entry = GetParam();
  DemoRun demo = start_demo(entry.program, "vector_demo_" + entry.program, Background::reverse,
                            "demo.ps,demo.pdf,demo.svg");
  ASSERT_TRUE(play_dialogue(demo, entry.dialogue));
  ASSERT_EQ(demo.finish(), 0) << demo.errors();
  expect_readers_agree("demo", entry.pages);
}

INSTANTIATE_TEST_SUITE_P(Demos, VectorDemos, ::testing::ValuesIn(demo_table()),
                         [](const auto& info) { return info.param.program; });

}  // namespace
