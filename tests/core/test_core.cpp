// Plot lifecycle and pen motion, observed through the store, the plot
// state, the console and the PostScript records the road delivers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "plt_internal.h"
#include "test_support.h"

namespace {

// Drawing records of each page of a PostScript file: what follows the
// page set-up (and the landscape rotation) up to the page's end.
std::vector<std::vector<std::string>> page_bodies(const std::string& path) {
  std::vector<std::vector<std::string>> pages;
  bool in_body = false;
  for (const std::string& line : read_lines(path)) {
    if (line == " 1 setlinejoin 0.25 SL [ ] 0 setdash 0 SG") {
      pages.emplace_back();
      in_body = true;
    } else if (line == "stroke showpage grestore") {
      in_body = false;
    } else if (in_body && line != "% Rotate and translate for Landscape format" &&
               line.rfind(" 612    0 translate", 0) != 0) {
      pages.back().push_back(line);
    }
  }
  return pages;
}

// The records of a plot drawn by `draw` on device 2 (or `idev`), after the
// defaults that PLOPEN sends.
std::vector<std::string> drawn_records(void (*draw)(), int idev = 2) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, idev);
  draw();
  PLCLOSE();
  auto pages = page_bodies("plot.ps");
  if (pages.empty()) return {"<no page>"};
  std::vector<std::string> body = pages[0];
  // PLOPEN's own pen 1 and solid pattern records come first; colour
  // PostScript also writes colour 1, black in either set of defaults.
  const size_t defaults = idev >= 4 ? 3 : 2;
  EXPECT_GE(body.size(), defaults);
  if (body.size() >= defaults) {
    EXPECT_EQ(body[0], "  0.25 SL");
    EXPECT_EQ(body[1], " [ ] 0 setdash");
    if (defaults == 3) {
      EXPECT_EQ(body[2], "     0    0    0 CO");
    }
    body.erase(body.begin(), body.begin() + defaults);
  }
  return body;
}

std::vector<Prim> recorded() { return recorded_primitives(); }

class Core : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("core_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

}  // namespace

TEST_F(Core, MoveThenDrawSendsOneSegment) {
  auto body = drawn_records([] {
    PLOT(1.0f, 1.0f, 3);
    PLOT(2.0f, 1.0f, 2);
  });
  EXPECT_EQ(body, std::vector<std::string>{"  820   820 M  1540   820 L"});
}

TEST_F(Core, NegativeCodeMovesTheOrigin) {
  auto body = drawn_records([] {
    PLOT(2.0f, 3.0f, -3);
    PLOT(0.0f, 0.0f, 2);  // zero length, at (2, 3): 72*2+10 = 154 pt, 72*3+10 = 226 pt
  });
  EXPECT_EQ(body, std::vector<std::string>{" 1540  2260 M  1540  2260 L"});
  EXPECT_FLOAT_EQ(PL_PLOTR.xorg, 2.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.yorg, 3.0f);
}

TEST_F(Core, FactorsAndOriginMapUserToAbsolute) {
  auto body = drawn_records([] {
    NEWORIGIN(1.0f, 1.0f);
    NEWFACTOR(0.5f);
    PLOT(2.0f, 0.0f, 3);  // absolute (2, 1)
    PLOT(2.0f, 2.0f, 2);  // absolute (2, 2)
  });
  EXPECT_EQ(body, std::vector<std::string>{" 1540   820 M  1540  1540 L"});
  for (float x : {0.3f, -7.25f, 123.0f}) EXPECT_NEAR(XABS2USR(XUSR2ABS(x)), x, 1e-5f * (1 + std::fabs(x)));
}

TEST_F(Core, InvisibleDrawSendsNothingButMovesThePen) {
  auto body = drawn_records([] {
    NEWPEN(3);
    PLOTABS(-5.0f, 1.0f, 3);
    PLOTABS(-4.0f, 2.0f, 2);  // wholly left of the page
  });
  EXPECT_TRUE(body.empty()) << body[0];
  EXPECT_EQ(PL_PLOTI.ipenset, 1);  // the pending pen was not sent
  EXPECT_FLOAT_EQ(PL_PLOTR.xpen, -4.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.ypen, 2.0f);
}

TEST_F(Core, PendingStateGoesOutOnceBeforeTheNextVisibleSegment) {
  auto body = drawn_records(
      [] {
        NEWPEN(3);
        NEWPAT(0x00FF);
        NEWCOLOR(3);
        PLOTABS(1.0f, 1.0f, 3);
        PLOTABS(2.0f, 1.0f, 2);
        PLOTABS(2.0f, 2.0f, 2);
      },
      4);
  // Pen, pattern, colour, in that order, then the joined path: pen 3 is
  // 0.75 points, pattern 00FF eight on and eight off, colour 3 red.
  ASSERT_EQ(body.size(), 6u);
  EXPECT_EQ(body[0], "  0.75 SL");
  EXPECT_EQ(body[1], " [  8  8");
  EXPECT_EQ(body[2], " ] 0 setdash");
  EXPECT_EQ(body[3], "   255    0    0 CO");
  EXPECT_EQ(body[4], "  820   820 M  1540   820 L");
  EXPECT_EQ(body[5], " 1540  1540 L");
}

TEST_F(Core, UnknownFunctionCodesAreReportedAndIgnored) {
  for (int code : {5, -5}) {
    PLINITIALIZE();
    PLOPEN(0.0f, 0, 0);
    ::testing::internal::CaptureStdout();
    PLOTABS(1.0f, 2.5f, code);
    std::string out = ::testing::internal::GetCapturedStdout();
    // Integer in 12 columns; reals in 15 columns, fixed point followed by 4 blanks.
    std::string expected = " PLOTABS: Unknown function code: " + std::string(code < 0 ? "          -5" : "           5") +
                           "\n       at point X,Y =   1.000000       2.500000    \n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(PL_PRIMI.nprim, 0);
    EXPECT_FLOAT_EQ(PL_PLOTR.xpen, 0.0f);
  }
}

TEST_F(Core, PolylinesRecordVerticesAndEnd) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  const float x1[1] = {1.0f}, y1[1] = {1.0f};
  POLYLINE(x1, y1, 1, 0);
  EXPECT_EQ(PL_PRIMI.nprim, 0);
  const float x[2] = {1.0f, 2.0f}, y[2] = {1.0f, 1.0f};
  POLYLINE(x, y, 2, 0);
  auto prims = recorded();
  ASSERT_EQ(prims.size(), 2u);
  EXPECT_EQ(prims[0].code, 7);
  EXPECT_EQ(prims[1].code, 8);
  EXPECT_EQ(prims[1].operand, 0);
  EXPECT_FLOAT_EQ(prims[1].x, 2.0f);
  PLCLOSE();
  auto pages = page_bodies("plot.ps");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].back(), "  820   820 M  1540   820 L");
}

TEST_F(Core, FilledPolygonOverTheLimitIsRecordedButNotDrawn) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  std::vector<float> x(502), y(502);
  for (int i = 0; i < 502; ++i) {
    x[i] = 1.0f + 0.01f * i;
    y[i] = (i % 2) ? 2.0f : 1.0f;
  }
  ::testing::internal::CaptureStdout();
  POLYLINEABS(x.data(), y.data(), 502, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), " polyline_1: array overflow.  Increase MaxPolyline.\n");
  EXPECT_EQ(PL_PRIMI.nprim, 502);
  EXPECT_FLOAT_EQ(PL_PLOTR.xpen, 0.0f);
}

TEST_F(Core, PenNumbersAreLimited) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  struct Case { int given, stored; };
  for (Case c : {Case{0, 0}, Case{-4, 1}, Case{12, 5}, Case{9, 5}}) {
    const int before = PL_PRIMI.nprim;
    NEWPEN(c.given);
    EXPECT_EQ(PL_PLOTI.ipen, c.stored) << c.given;
    // NEWPEN(9) after NEWPEN(12) records a second pen-5 primitive: the
    // comparison uses the argument before limiting.
    ASSERT_EQ(PL_PRIMI.nprim, before + 1) << c.given;
    EXPECT_EQ(PL_PRIMI.primval[before], c.stored);
  }
  NEWPEN(5);  // equal to the requested pen: nothing recorded
  EXPECT_EQ(PL_PRIMI.nprim, 4);
}

TEST_F(Core, OpenResetsStateButKeepsZoom) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  EXPECT_FALSE(PL_XWINL.lscreen);
  EXPECT_FALSE(PL_PSL.lpsdev);
  NEWZOOMABS(1.0f, 2.0f, 3.0f, 4.0f);
  NEWPEN(4);
  NEWPAT(7);
  NEWFACTORS(2.0f, 3.0f);
  PLOTABS(3.0f, 3.0f, -3);
  NEWCLIPABS(1.0f, 2.0f, 1.0f, 2.0f);
  PLOPEN(0.0f, 0, 0);
  EXPECT_EQ(PL_PRIMI.nprim, 0);
  EXPECT_EQ(PL_PLOTI.ipen, 1);
  EXPECT_EQ(PL_PLOTI.ipenset, 1);
  EXPECT_EQ(PL_PLOTI.ipat, -1);
  EXPECT_EQ(PL_PLOTI.ipatset, -1);
  EXPECT_EQ(PL_PLOTI.icol, 1);
  EXPECT_EQ(PL_PLOTI.icolset, 1);
  EXPECT_FLOAT_EQ(PL_PLOTR.xfac, 1.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.xorg, 0.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.xclipmax, PL_PLOTR.xpage);
  EXPECT_FLOAT_EQ(PL_PLOTR.yclipmax, PL_PLOTR.ypage);
  EXPECT_FLOAT_EQ(PL_PLOTR.xzoff, 1.0f);
  EXPECT_FLOAT_EQ(PL_PLOTR.yzfac, 4.0f);
}

TEST_F(Core, EndOfPageOnNoDeviceIsRecorded) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 0);
  PLEND();
  PLOTABS(0.0f, 0.0f, -999);
  auto prims = recorded();
  ASSERT_EQ(prims.size(), 2u);
  for (const Prim& p : prims) {
    EXPECT_EQ(p.code, 1);
    EXPECT_EQ(p.operand, -999);
  }
  PLCLOSE();
  EXPECT_FALSE(std::filesystem::exists("plot.ps"));
}

TEST_F(Core, CloseBeforeOpenDoesNothing) {
  PLCLOSE();
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(Core, PagesEndedByCodeMinus999AndClosedBy999) {
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(2.0f, 1.0f, 2);
  PLOTABS(0.0f, 0.0f, -999);
  PLOPEN(0.0f, 0, 2);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(1.0f, 2.0f, 2);
  PLOTABS(0.0f, 0.0f, 999);
  auto pages = page_bodies("plot.ps");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].back(), "  820   820 M  1540   820 L");
  EXPECT_EQ(pages[1].back(), "  820   820 M   820  1540 L");
  EXPECT_EQ(read_lines("plot.ps").back(), "%%Pages:    2");
}

TEST_F(Core, ScreenFractionChangeMarksTheWindowForResizing) {
  PLINITIALIZE();
  PLOPEN(0.5f, 0, 0);
  PLOPEN(0.505f, 0, 0);
  EXPECT_FALSE(PL_XWINL.lnewsize);
  PLOPEN(0.52f, 0, 0);
  EXPECT_TRUE(PL_XWINL.lnewsize);
  PLOPEN(-0.52f, 0, 0);  // portrait
  EXPECT_FLOAT_EQ(PL_PLOTR.xpage, 8.5f);
  EXPECT_FLOAT_EQ(PL_PLOTR.ypage, 11.0f);
}
