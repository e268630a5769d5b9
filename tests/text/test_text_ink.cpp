// Every character the glyph tables give strokes draws ink in each of the
// three fonts, as Ghostscript draws the PostScript page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plt_internal.h"
#include "render_compare.h"
#include "test_support.h"

namespace {

int extra_points(int k) { return FONT_EXTRA_FIRST[k + 1] - FONT_EXTRA_FIRST[k]; }

// Every character a table gives strokes, drawn alone in a cell of its
// own in each font, leaves ink in that cell on Ghostscript's page, and no
// call says it drew a box.
TEST(BeyondAsciiInk, EveryClaimedCharacterDrawsInkInEachFont) {
  if (!missing_readers().empty()) GTEST_SKIP() << "missing " << missing_readers();
  enter_scratch_dir("beyond_ascii_ink");
  struct Cell {
    std::string text;
    float x, y;
  };
  const float size = 0.16f, pitch = 0.5f;
  std::vector<std::vector<Cell>> pages(3);
  PLINITIALIZE();
  PLOPEN(-0.5f, 0, 2);  // portrait: 8.5 x 11 inches
  PLESCAPE("\\");       // so that the apostrophe and the backslash draw
  std::string said;
  for (int font = 0; font < 3; ++font) {
    const int(*table)[FontWords] = font == 0 ? FONT_UPRIGHT : font == 1 ? FONT_SLANTED : FONT_MATH;
    std::vector<std::string> texts;
    for (int g = 0; g < FontGlyphs; ++g)
      if (table[g][0] != 0) texts.push_back(std::string(1, FONT_CHARSET[g]));
    for (int k = 0; k < FontExtraGlyphs; ++k)
      if (extra_points(k) > 0) texts.push_back(FONT_EXTRA_CODES[k] == '\\' ? "\\\\" : utf8(FONT_EXTRA_CODES[k]));
    ASSERT_LE(texts.size(), 16u * 21u);
    said += output_of([&] {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        const float x = 0.4f + pitch * static_cast<float>(i % 16);
        const float y = 10.3f - pitch * static_cast<float>(i / 16);
        if (font == 0) PLCHARABS(x, y, size, texts[i], 0.0f, -1);
        if (font == 1) PLSLANABS(x, y, size, texts[i], 0.0f, -1);
        if (font == 2) PLMATHABS(x, y, size, texts[i], 0.0f, -1);
        pages[font].push_back({texts[i], x, y});
      }
    });
    if (font < 2) PLEND();
  }
  PLESCAPE(" ");
  PLCLOSE();
  EXPECT_EQ(said.find("no glyph"), std::string::npos) << said;
  const Pages drawn = pages_of_ps("plot.ps", Rules::Ghostscript);
  ASSERT_EQ(drawn.size(), 3u);
  const char* names[3] = {"upright", "slanted", "mathematical"};
  for (int font = 0; font < 3; ++font) {
    const Image page = drawn.page(font);
    ASSERT_GT(page.w, 0);
    // Points: 72 an inch and 10 of offset; Dpi / 72 pixels a point; rows from the top.
    const auto px = [&](float inch) { return static_cast<int>((72.0f * inch + 10.0f) * Dpi / 72.0f); };
    const auto ink_at = [&](float cx, float cy) {
      int ink = 0;
      for (int y = page.h - px(cy + 0.35f); y < page.h - px(cy - 0.08f); ++y)
        for (int x = px(cx - 0.08f); x < px(cx + 0.35f); ++x) ink += page.at(x, y)[0] < 128;
      return ink;
    };
    for (const Cell& c : pages[font]) {
      SCOPED_TRACE(std::string(names[font]) + " " + c.text);
      EXPECT_GT(ink_at(c.x, c.y), 0);
    }
    // The cell after the last is empty: the cells are where they were drawn.
    const std::size_t next = pages[font].size();
    EXPECT_EQ(ink_at(0.4f + pitch * static_cast<float>(next % 16), 10.3f - pitch * static_cast<float>(next / 16)), 0)
        << names[font];
  }
}

}  // namespace
