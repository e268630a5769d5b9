// Thinning at a device's resolution: the algorithm on a device whose
// cells are the unit squares (a point's cell is its coordinates rounded
// down), then each device of the library drawn with and without it:
// PostScript byte for byte the same, PDF and SVG the same centre line in
// the tenths of a point they write.  (The window's pixels are compared in
// tests/window, the PNG's in test_png_thinning.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dense_scenes.h"
#include "plt_internal.h"
#include "pdf_content.h"
#include "test_support.h"

namespace {

// ---- The algorithm ------------------------------------------------------------------

struct Segment {
  float x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};
void PrintTo(const Segment& s, std::ostream* os) {
  *os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")";
}

bool unit_cell(void*, float x, float y, long& cx, long& cy) {
  cx = static_cast<long>(std::floor(x));
  cy = static_cast<long>(std::floor(y));
  return true;
}
void record_line(void* self, float x1, float y1, float x2, float y2) {
  static_cast<std::vector<Segment>*>(self)->push_back({x1, y1, x2, y2});
}

struct Point {
  float x, y;
};
struct RunCase {
  const char* what;
  std::vector<Point> run;   // a connected run, drawn point to point
  std::vector<Point> kept;  // the points handed on, as a connected run
};

std::vector<Segment> joined(const std::vector<Point>& p) {
  std::vector<Segment> s;
  for (std::size_t i = 1; i < p.size(); ++i) s.push_back({p[i - 1].x, p[i - 1].y, p[i].x, p[i].y});
  return s;
}

std::vector<Segment> thinned(const std::vector<Segment>& in) {
  std::vector<Segment> out;
  ThinRun run;
  for (const Segment& s : in) thin_segment(run, unit_cell, record_line, &out, s.x1, s.y1, s.x2, s.y2);
  thin_settle(run, record_line, &out);
  return out;
}

TEST(Thinning, KeepsFirstExtremesAndLastOfEachColumnOrRow) {
  const RunCase cases[] = {
      // Column 0: rows 0, 3, 1, 5, 2; lowest row 0 is the first point, highest
      // 5 the fourth; then a point of column 1 ends the group.
      {"column",
       {{0.5f, 0.5f}, {0.6f, 3.2f}, {0.4f, 1.1f}, {0.7f, 5.5f}, {0.2f, 2.0f}, {1.5f, 2.0f}},
       {{0.5f, 0.5f}, {0.7f, 5.5f}, {0.2f, 2.0f}, {1.5f, 2.0f}}},
      // The same turned: row 0, columns 0, 3, 1, 5, 2.
      {"row",
       {{0.5f, 0.5f}, {3.2f, 0.6f}, {1.1f, 0.4f}, {5.5f, 0.7f}, {2.0f, 0.2f}},
       {{0.5f, 0.5f}, {5.5f, 0.7f}, {2.0f, 0.2f}}},
      // Rows 4, 9, 7, 0, 3, 4: the highest (9) is reached before the lowest
      // (0), and the run goes back up to the last.
      {"high before low",
       {{0.5f, 4.5f}, {0.5f, 9.5f}, {0.5f, 7.5f}, {0.5f, 0.5f}, {0.5f, 3.5f}, {0.5f, 4.2f}},
       {{0.5f, 4.5f}, {0.5f, 9.5f}, {0.5f, 0.5f}, {0.5f, 4.2f}}},
      // Row 2 first reached by the second point: a later point of row 2 is
      // no new extreme, so the last is kept as the last only.
      {"extreme first reached",
       {{0.5f, 0.5f}, {0.5f, 2.5f}, {0.5f, 1.5f}, {0.5f, 2.7f}},
       {{0.5f, 0.5f}, {0.5f, 2.5f}, {0.5f, 2.7f}}},
      // Three points of one cell: the first and the last.
      {"one cell", {{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.2f}}, {{0.1f, 0.1f}, {0.9f, 0.2f}}},
      // Two points of one cell, then the column: the cell's points are all
      // as low as the first, so the lowest stays the first.
      {"cell then column",
       {{0.1f, 0.1f}, {0.2f, 0.3f}, {0.4f, 3.5f}, {0.3f, 1.5f}, {0.6f, 0.2f}},
       {{0.1f, 0.1f}, {0.4f, 3.5f}, {0.6f, 0.2f}}},
      // Each point in a new column and a new row: nothing merges.
      {"diagonal",
       {{0.5f, 0.5f}, {1.5f, 1.5f}, {2.5f, 2.5f}, {3.5f, 1.5f}},
       {{0.5f, 0.5f}, {1.5f, 1.5f}, {2.5f, 2.5f}, {3.5f, 1.5f}}},
      // A column, a row and a column again, each group's last point the
      // start of the segment into the next: column 0 (rows 0, 2, 1), then
      // row 1 (columns 1, 4, 2), then column 3 (rows 2, 0, 5, 3).
      {"groups in turn",
       {{0.5f, 0.5f}, {0.5f, 2.5f}, {0.5f, 1.5f}, {1.5f, 1.5f}, {4.5f, 1.6f}, {2.5f, 1.7f},
        {3.5f, 2.5f}, {3.5f, 0.5f}, {3.5f, 5.5f}, {3.5f, 3.5f}},
       {{0.5f, 0.5f}, {0.5f, 2.5f}, {0.5f, 1.5f}, {1.5f, 1.5f}, {4.5f, 1.6f}, {2.5f, 1.7f},
        {3.5f, 2.5f}, {3.5f, 0.5f}, {3.5f, 5.5f}, {3.5f, 3.5f}}},
      // Column 3 again, with two points between its extremes: 2, 0, 1, 5, 4, 3.
      {"column with inner points",
       {{3.5f, 2.5f}, {3.5f, 0.5f}, {3.5f, 1.5f}, {3.5f, 5.5f}, {3.5f, 4.5f}, {3.5f, 3.5f}},
       {{3.5f, 2.5f}, {3.5f, 0.5f}, {3.5f, 5.5f}, {3.5f, 3.5f}}},
      // One segment inside a cell is handed on as it is.
      {"one segment", {{0.2f, 0.2f}, {0.3f, 0.3f}}, {{0.2f, 0.2f}, {0.3f, 0.3f}}},
  };
  for (const RunCase& c : cases) EXPECT_EQ(thinned(joined(c.run)), joined(c.kept)) << c.what;
}

// A segment that does not start where the last ended begins a new run;
// one with a coordinate that is not finite is handed on as it came.
TEST(Thinning, RunsEndWhereSegmentsDoNotJoin) {
  const std::vector<Segment> apart = {{0.1f, 0.1f, 0.2f, 0.3f}, {0.2f, 0.4f, 0.3f, 0.6f}};
  EXPECT_EQ(thinned(apart), apart);
  const float nan = std::nanf("");
  const std::vector<Segment> odd = {{0.1f, 0.1f, 0.2f, 0.3f}, {0.2f, 0.3f, nan, 0.5f}, {nan, 0.5f, 0.4f, 0.4f}};
  const std::vector<Segment> got = thinned(odd);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], odd[0]);
  EXPECT_TRUE(std::isnan(got[1].x2) && std::isnan(got[2].x1));
}

// Whatever the run, the segments handed on join one another, start at the
// run's first point and end at its last: the device draws one connected
// line, as it would have without thinning.
TEST(Thinning, KeptRunIsConnectedFromFirstToLast) {
  dense::Numbers r(7);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<Point> p{{5.0f, 5.0f}};
    for (int i = 0; i < 400; ++i)
      p.push_back({p.back().x + 0.8f * (r.next() - 0.5f), p.back().y + 0.8f * (r.next() - 0.5f)});
    const std::vector<Segment> got = thinned(joined(p));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().x1, p.front().x);
    EXPECT_EQ(got.front().y1, p.front().y);
    EXPECT_EQ(got.back().x2, p.back().x);
    EXPECT_EQ(got.back().y2, p.back().y);
    for (std::size_t i = 1; i < got.size(); ++i)
      EXPECT_TRUE(got[i].x1 == got[i - 1].x2 && got[i].y1 == got[i - 1].y2) << "trial " << trial;
  }
}

// A device that draws at its cells: what reaches it, in order, by cells
// or by coordinates.
struct CellDevice {
  struct Handed {
    bool by_cells;
    long x1, y1, x2, y2;  // cells, or the coordinates' cells
  };
  std::vector<Handed> got;
};
void cells_line(void* self, float x1, float y1, float x2, float y2) {
  auto c = [](float v) { return static_cast<long>(std::floor(v)); };
  static_cast<CellDevice*>(self)->got.push_back({false, c(x1), c(y1), c(x2), c(y2)});
}
void cells_at_cells(void* self, long x1, long y1, long x2, long y2) {
  static_cast<CellDevice*>(self)->got.push_back({true, x1, y1, x2, y2});
}
CellDevice drawn_at_cells(const std::vector<Point>& p) {
  CellDevice dev;
  ThinRun run;
  for (const Segment& s : joined(p))
    thin_segment(run, unit_cell, cells_line, cells_at_cells, &dev, s.x1, s.y1, s.x2, s.y2);
  thin_settle(run, cells_line, cells_at_cells, &dev);
  return dev;
}

// A staircase, each point a new column and a new row: nothing merges, so
// after a look at the first points the next segments go on as they came,
// and thinning takes the rest again (fewer than a look's points: no second
// look).  Every segment reaches the device once, in order.
TEST(Thinning, WhereNothingMergesTheSegmentsGoOnAsTheyCame) {
  const long n = ThinSamplePoints + ThinPassSegments + ThinSamplePoints / 2;
  std::vector<Point> p;
  for (long i = 0; i <= n; ++i) p.push_back({static_cast<float>(i) + 0.5f, static_cast<float>(i % 2 ? 3 * i : i) + 0.5f});
  const CellDevice dev = drawn_at_cells(p);
  ASSERT_EQ(static_cast<long>(dev.got.size()), n);
  long as_they_came = 0;
  for (long i = 0; i < n; ++i) {
    const CellDevice::Handed& h = dev.got[static_cast<std::size_t>(i)];
    const Point& a = p[static_cast<std::size_t>(i)];
    const Point& b = p[static_cast<std::size_t>(i + 1)];
    EXPECT_TRUE(h.x1 == static_cast<long>(a.x) && h.y1 == static_cast<long>(a.y) && h.x2 == static_cast<long>(b.x) &&
                h.y2 == static_cast<long>(b.y))
        << "segment " << i;
    as_they_came += !h.by_cells;
  }
  EXPECT_EQ(as_they_came, ThinPassSegments);
  EXPECT_TRUE(dev.got.front().by_cells);
  EXPECT_TRUE(dev.got.back().by_cells);
}

// Disjoint segments, which nothing joins, go on as they came, and count
// as kept: after a look's worth of them a walk that follows goes on as it
// came too, where it would otherwise go by its cells.
TEST(Thinning, DisjointSegmentsCountAsKept) {
  CellDevice dev;
  ThinRun run;
  std::vector<Segment> in;
  for (long i = 0; i < ThinSamplePoints; ++i) {
    const float x = static_cast<float>(i % 100) + 0.5f, y = static_cast<float>(i / 100) + 0.5f;
    in.push_back({x, y, x + 2.0f, y + 3.0f});
  }
  for (long i = 0; i < 100; ++i) {
    const float x = 200.0f + static_cast<float>(i), y = 0.5f + static_cast<float>(i % 2);
    in.push_back({x, y, x + 1.0f, 1.5f - static_cast<float>(i % 2)});
  }
  for (const Segment& s : in) thin_segment(run, unit_cell, cells_line, cells_at_cells, &dev, s.x1, s.y1, s.x2, s.y2);
  thin_settle(run, cells_line, cells_at_cells, &dev);
  ASSERT_EQ(dev.got.size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const CellDevice::Handed& h = dev.got[i];
    EXPECT_FALSE(h.by_cells) << "segment " << i;
    EXPECT_TRUE(h.x1 == static_cast<long>(in[i].x1) && h.y2 == static_cast<long>(in[i].y2)) << "segment " << i;
  }
}

// A dense run, all in one column: thinning never lets go of it, and the
// device sees the column's few kept segments, all by their cells.
TEST(Thinning, WhereRunsMergeThinningStaysOn) {
  std::vector<Point> p;
  for (long i = 0; i <= 8 * ThinSamplePoints; ++i)
    p.push_back({0.5f, static_cast<float>((i * 7) % 50) + 0.5f});
  const CellDevice dev = drawn_at_cells(p);
  ASSERT_FALSE(dev.got.empty());
  EXPECT_LE(dev.got.size(), 3u);
  for (const CellDevice::Handed& h : dev.got) EXPECT_TRUE(h.by_cells);
}

// ---- The devices: thinned and not ------------------------------------------------------

class DeviceThinning : public ::testing::Test {
 protected:
  void SetUp() override {
    enter_scratch_dir(std::string("thinning_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_SIMPLIFY");
  }
  void TearDown() override {
    unsetenv("KESTREL_OUTPUT");
    unsetenv("KESTREL_SIMPLIFY");
  }
  // The scene drawn on colour PostScript (main.ps) with copies in the
  // files named, thinned or not.
  void draw(const dense::Scene& scene, bool thin, const std::string& outputs, int pen) {
    if (thin)
      unsetenv("KESTREL_SIMPLIFY");
    else
      setenv("KESTREL_SIMPLIFY", "0", 1);
    setenv("KESTREL_OUTPUT", outputs.c_str(), 1);
    // Each drawing in files of its own: a later plot of the run would add
    // its pages to the files the last one finished.
    std::filesystem::remove("plot.ps");
    std::istringstream names(outputs);
    for (std::string name; std::getline(names, name, ',');) std::filesystem::remove(name);
    output_of([&] {
      PLINITIALIZE();
      PLOPEN(0.0f, 0, 4);
      NEWPEN(pen);
      scene.draw();
      PLCLOSE();
    });
  }
};

TEST_F(DeviceThinning, PostScriptAndItsCopyAreByteForByteTheSame) {
  for (const dense::Scene& scene : dense::scenes()) {
    draw(scene, true, "copy.ps", 1);
    const std::string thin_main = read_file("plot.ps"), thin_copy = read_file("copy.ps");
    draw(scene, false, "copy.ps", 1);
    EXPECT_FALSE(thin_main.empty()) << scene.name;
    EXPECT_TRUE(thin_main == read_file("plot.ps")) << scene.name;
    EXPECT_TRUE(thin_copy == read_file("copy.ps")) << scene.name;
  }
}


// The points of the tenths-of-a-point lattice that a file's stroked
// segments pass through, and how many segments there were.  A segment's
// lattice points are found by stepping its longer side one tenth at a
// time, rounding the other: the same for the same segment in either file.
// Segments of one written column are upright, and their lattice points are
// every tenth between their ends.
// The page's lattice, with a margin: 8100 tenths each way holds the
// landscape page's 7920 x 6120 in either turn.
constexpr long LatticeSide = 8100;
struct Lattice {
  std::vector<bool> points = std::vector<bool>(LatticeSide * LatticeSide);
  long segments = 0;
  void mark(long x, long y) {
    if (x >= 0 && y >= 0 && x < LatticeSide && y < LatticeSide) points[x * LatticeSide + y] = true;
  }
  void add(long x1, long y1, long x2, long y2) {
    ++segments;
    const long n = std::max(std::labs(x2 - x1), std::labs(y2 - y1));
    for (long k = 0; k <= n; ++k) {
      const double t = n == 0 ? 0.0 : static_cast<double>(k) / static_cast<double>(n);
      mark(std::lround(x1 + t * (x2 - x1)), std::lround(y1 + t * (y2 - y1)));
    }
  }
};

// "X Y m" moves, "X Y l" draws from the current point.
Lattice pdf_lattice(const std::string& file) {
  Lattice l;
  std::istringstream in(pdf_content(file));
  std::vector<std::string> args;
  long cx = 0, cy = 0;
  for (std::string word; in >> word;) {
    if ((word == "m" || word == "l") && args.size() >= 2) {
      const long x = std::stol(args[args.size() - 2]), y = std::stol(args[args.size() - 1]);
      if (word == "l") l.add(cx, cy, x, y);
      cx = x;
      cy = y;
    }
    args.push_back(word);
  }
  return l;
}

// "MX Y" moves, "lDX DY" draws by a step from the last point.
Lattice svg_lattice(const std::string& file) {
  Lattice l;
  const std::string all = read_file(file);
  long cx = 0, cy = 0;
  for (size_t at = all.find(" d=\""); at != std::string::npos; at = all.find(" d=\"", at + 1)) {
    const char* p = all.c_str() + at + 4;
    while (*p == 'M' || *p == 'l') {
      const char op = *p++;
      char* end = nullptr;
      const long a = std::strtol(p, &end, 10);
      const long b = std::strtol(end, &end, 10);
      p = end;
      if (op == 'M') {
        cx = a;
        cy = b;
      } else {
        l.add(cx, cy, cx + a, cy + b);
        cx += a;
        cy += b;
      }
    }
  }
  return l;
}

TEST_F(DeviceThinning, PdfAndSvgDrawTheSameCentreLineInTheirTenths) {
  for (const dense::Scene& scene : dense::scenes())
    for (int pen : {1, 4}) {
      draw(scene, true, "thin.pdf,thin.svg", pen);
      draw(scene, false, "full.pdf,full.svg", pen);
      const Lattice pdf_thin = pdf_lattice("thin.pdf"), pdf_full = pdf_lattice("full.pdf");
      const Lattice svg_thin = svg_lattice("thin.svg"), svg_full = svg_lattice("full.svg");
      EXPECT_GT(pdf_full.segments, 0) << scene.name;
      EXPECT_TRUE(pdf_thin.points == pdf_full.points) << scene.name << " pen " << pen;
      EXPECT_TRUE(svg_thin.points == svg_full.points) << scene.name << " pen " << pen;
      EXPECT_TRUE(svg_thin.points == pdf_thin.points) << scene.name << " pen " << pen;
      // Disjoint segments have nothing to merge; every other scene has.
      if (scene.name == "segments")
        EXPECT_EQ(pdf_thin.segments, pdf_full.segments);
      else
        EXPECT_LT(pdf_thin.segments, pdf_full.segments) << scene.name;
    }
}

// Dashes follow the path's length: a dashed line is written as drawn.
TEST_F(DeviceThinning, DashedLinesPassUnthinned) {
  const dense::Scene dashed{"dashed sine", [] {
                              NEWPAT(0x0F0F);
                              dense::sine(30000, 0.5f, 0.5f, 10.5f, 8.0f, 5.0f);
                            }};
  draw(dashed, true, "thin.pdf,thin.svg", 1);
  draw(dashed, false, "full.pdf,full.svg", 1);
  EXPECT_EQ(pdf_content("thin.pdf"), pdf_content("full.pdf"));
  EXPECT_EQ(read_file("thin.svg"), read_file("full.svg"));
}

}  // namespace
