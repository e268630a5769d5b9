// Filled polygons that meet without a seam, for the antialiased rasters
// (the PNG device and the smooth window).
//
// Drawn one after another, two fills that share an edge each cover part of
// the pixels along it, and each part is blended over what is there: over
// white paper a pixel half covered by each of two black fills ends up a
// quarter white, so a tiling shows a light line along every shared edge.
// Here the fills drawn one after another (until the next stroke, or until
// the run has grown large) are held as one run and rasterized together:
// for every pixel the coverage of each fill is known, the topmost fill
// (the one drawn last) takes its part first, the fills under it share what
// is left, and the mixture is blended over the pixel once.  A pixel whose
// fills cover it whole is then their colour exactly; where a fill meets the
// paper, the edge stays antialiased.
//
// Each fill's coverage is rounded down to 1/256 of the pixel, so k fills
// that together cover a pixel whole may come up to k - 1 short; a pixel
// that k >= 2 fills cover to within k - 1 of whole counts as covered whole.
#pragma once

#ifdef PLT_WITH_PNG

#include <agg_color_rgba.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_u.h>

#include <cstddef>
#include <vector>

struct RasterFills {
  agg::rasterizer_compound_aa<agg::rasterizer_sl_clip_dbl> rasterizer;
  agg::scanline_u8 scanline;
  std::vector<agg::rgba8> colors;  // of each fill of the run, in drawing order
  std::size_t cells = 0;           // an estimate of the rasterizer's cells
  int width = 0;                   // the raster's width in pixels
  // One row's mixture: coverage taken, fills counted, colour sums.
  std::vector<unsigned> cover, count, red, green, blue;
  std::vector<agg::rgba8> row_colors;
  std::vector<agg::int8u> row_covers;
};

// Where the run's mixture of one row goes: `len` pixels from (x, y), each
// its own colour and coverage, to be blended over the raster.
using RasterRowPainter = void (*)(void* target, int x, int y, int len, const agg::rgba8* colors,
                                  const agg::int8u* covers);

// A raster of w x h pixels; forgets any run.
void raster_fills_size(RasterFills& fills, int w, int h);
// Adds a polygon (pixels, y down), filled even-odd in `color`, to the run.
void raster_fills_add(RasterFills& fills, agg::path_storage& polygon, agg::rgba8 color);
bool raster_fills_pending(const RasterFills& fills);
// True when every colour of the run is a grey.
bool raster_fills_grey(const RasterFills& fills);
// True when the run has grown so large that it should be painted now.
bool raster_fills_full(const RasterFills& fills);
// Paints the run, row by row, and starts a new one.
void raster_fills_paint(RasterFills& fills, RasterRowPainter paint, void* target);

#endif
