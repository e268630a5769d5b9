// Filled polygons that meet without a seam (devices/raster_fills.h): the
// fills of a run are the styles of one compound rasterizer, style k the
// k-th fill drawn, so that every row comes out with each fill's coverage
// of each pixel.
#ifdef PLT_WITH_PNG

#include "devices/raster_fills.h"

#include <algorithm>
#include <cmath>

namespace {

// A run is painted when its rasterizer would hold more cells than this
// (about 28 bytes each, some 5.6 MB, kept for the next run), or more fills:
// a tiling of 2,000 to 10,000 fills, as a colour map is, paints as one run.
constexpr std::size_t MaxRunCells = 200000;
constexpr std::size_t MaxRunFills = 16384;

constexpr unsigned FullCover = 255;

// The rasterizer's cells a polygon makes, about: one a pixel its edges
// cross, and a few at each corner.
std::size_t estimated_cells(agg::path_storage& polygon) {
  double total = 0.0, x0 = 0.0, y0 = 0.0;
  for (unsigned i = 0; i < polygon.total_vertices(); ++i) {
    double x, y;
    polygon.vertex(i, &x, &y);
    if (i > 0) total += std::fabs(x - x0) + std::fabs(y - y0) + 2.0;
    x0 = x;
    y0 = y;
  }
  return static_cast<std::size_t>(std::min(total, 1e12));
}

// Each pixel of the row gets what the fill covers of it, as far as the
// fills above it (taken first) have left it uncovered.
void take_coverage(RasterFills& fills, agg::rgba8 color) {
  const agg::scanline_u8& row = fills.scanline;
  auto span = row.begin();
  for (unsigned n = row.num_spans(); n > 0; --n, ++span) {
    for (int k = 0; k < span->len; ++k) {
      const int x = span->x + k;
      if (x < 0 || x >= fills.width) continue;
      const unsigned take = std::min<unsigned>(span->covers[k], FullCover - fills.cover[x]);
      if (take == 0) continue;
      fills.cover[x] += take;
      ++fills.count[x];
      fills.red[x] += take * color.r;
      fills.green[x] += take * color.g;
      fills.blue[x] += take * color.b;
    }
  }
}

// The row's mixture, pixel by pixel, handed on in runs of covered pixels;
// the row's sums are left empty for the next row.
void paint_row(RasterFills& fills, int y, int first, int last, RasterRowPainter paint, void* target) {
  int from = -1, m = 0;
  auto hand_on = [&] {
    if (m > 0) paint(target, from, y, m, fills.row_colors.data(), fills.row_covers.data());
    m = 0;
  };
  for (int x = std::max(first, 0); x <= std::min(last, fills.width - 1); ++x) {
    unsigned total = fills.cover[x];
    if (total == 0) {
      hand_on();
      continue;
    }
    const unsigned k = fills.count[x];
    const auto mean = [total](unsigned sum) { return static_cast<agg::int8u>((sum + total / 2) / total); };
    const agg::rgba8 color(mean(fills.red[x]), mean(fills.green[x]), mean(fills.blue[x]));
    // k fills each rounded down lose less than k / 256 of the pixel
    // between them: within that of whole, the pixel is covered whole.
    if (k >= 2 && total + k >= FullCover + 2) total = FullCover;
    if (m == 0) from = x;
    fills.row_colors[static_cast<std::size_t>(m)] = color;
    fills.row_covers[static_cast<std::size_t>(m)] = static_cast<agg::int8u>(total);
    ++m;
    fills.cover[x] = fills.count[x] = fills.red[x] = fills.green[x] = fills.blue[x] = 0;
  }
  hand_on();
}

}  // namespace

void raster_fills_size(RasterFills& fills, int w, int h) {
  fills.rasterizer.reset();
  fills.rasterizer.clip_box(0.0, 0.0, w, h);
  fills.rasterizer.filling_rule(agg::fill_even_odd);
  // The fill of the highest style, the last drawn, is taken first.
  fills.rasterizer.layer_order(agg::layer_direct);
  fills.colors.clear();
  fills.cells = 0;
  fills.width = w;
  const auto n = static_cast<std::size_t>(std::max(w, 0));
  for (auto* v : {&fills.cover, &fills.count, &fills.red, &fills.green, &fills.blue}) v->assign(n, 0);
  fills.row_colors.resize(n);
  fills.row_covers.resize(n);
}

void raster_fills_add(RasterFills& fills, agg::path_storage& polygon, agg::rgba8 color) {
  auto& ras = fills.rasterizer;
  ras.styles(static_cast<int>(fills.colors.size()), -1);
  // The compound rasterizer closes nothing itself: each outline is closed
  // here, or its last edge would be missing.
  double start_x = 0.0, start_y = 0.0;
  bool open = false;
  for (unsigned i = 0; i < polygon.total_vertices(); ++i) {
    double x, y;
    const unsigned command = polygon.vertex(i, &x, &y);
    if (agg::is_move_to(command)) {
      if (open) ras.line_to_d(start_x, start_y);
      ras.move_to_d(x, y);
      start_x = x;
      start_y = y;
      open = true;
    } else if (agg::is_vertex(command) && open) {
      ras.line_to_d(x, y);
    }
  }
  if (open) ras.line_to_d(start_x, start_y);
  fills.colors.push_back(color);
  fills.cells += estimated_cells(polygon);
}

bool raster_fills_pending(const RasterFills& fills) { return !fills.colors.empty(); }

bool raster_fills_grey(const RasterFills& fills) {
  return std::all_of(fills.colors.begin(), fills.colors.end(),
                     [](agg::rgba8 c) { return c.r == c.g && c.g == c.b; });
}

bool raster_fills_full(const RasterFills& fills) {
  return fills.cells > MaxRunCells || fills.colors.size() >= MaxRunFills;
}

void raster_fills_paint(RasterFills& fills, RasterRowPainter paint, void* target) {
  if (fills.colors.empty()) return;
  auto& ras = fills.rasterizer;
  if (ras.rewind_scanlines()) {
    fills.scanline.reset(ras.min_x(), ras.max_x());
    while (const unsigned styles = ras.sweep_styles()) {
      const int first = ras.scanline_start();
      const int last = first + static_cast<int>(ras.scanline_length()) - 1;
      int y = -1;
      for (unsigned i = 0; i < styles; ++i) {
        if (!ras.sweep_scanline(fills.scanline, static_cast<int>(i))) continue;
        y = fills.scanline.y();
        take_coverage(fills, fills.colors[ras.style(i)]);
      }
      if (y >= 0) paint_row(fills, y, first, last, paint, target);
    }
  }
  ras.reset();
  fills.colors.clear();
  fills.cells = 0;
}

#endif
