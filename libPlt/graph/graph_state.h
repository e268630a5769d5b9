// The graph's state of one plot: the graph in force, the panel the next
// graph is drawn in, and the series drawn in the graph so far, with the
// types they are made of.
#pragma once

#include <string>
#include <vector>

// An upright rectangle in absolute inches.
struct GraphBox {
  float xmin, ymin, xmax, ymax;
};

// How a series is drawn: colour (a user colour index), line pattern and
// pen, its marker (-1 none) with size in inches and whether it is filled,
// and whether its points are joined.
struct SeriesStyle {
  int color = 0, pattern = -1, pen = 1, marker = -1;
  float size = 0.1f;
  bool filled = false, line = true;
};

// A series named for the legend.
struct GraphSeries {
  std::string label;
  SeriesStyle style;
};

// Where the data of a graph lie, counted on a grid of CoverCells by
// CoverCells cells over its frame: points in each cell, and line segments
// that pass through it.  The legend's own place (corner 0) is the one
// whose cells hold least.
constexpr int CoverCells = 128;
struct DataCover {
  std::vector<unsigned> points, lines;  // CoverCells * CoverCells, row by row from the bottom
};

// What a program asked with PLSTYLE for the next series.
struct StyleRequest {
  bool given = false;
  int color = 0, pattern = -1, pen = 1, fill = 0;
  float size = 0.0f;
};

// The state of the graphs of one plot: the graph in force (whether its
// axes are logarithmic, and the user transform it set, so that the data
// calls take the logarithms only while that transform is still the
// program's), the panel the next graph is drawn in, and the series drawn
// in the graph so far.
struct GraphState {
  bool drawn = false;
  bool logx = false, logy = false;
  float xorg = 0.0f, yorg = 0.0f, xfac = 1.0f, yfac = 1.0f;
  GraphBox frame{0.0f, 0.0f, 0.0f, 0.0f};
  int panel_nx = 1, panel_ny = 1, panel_k = 0;
  int look = 0;  // PLLOOK: 0 classic, 1 modern
  // The offsets of the graph in force (PLGRAPHD), taken from the data
  // before they become user units; those of the data call being drawn.
  double xoff = 0.0, yoff = 0.0, data_xoff = 0.0, data_yoff = 0.0;
  std::string next_label;  // PLLABEL's name for the next series
  StyleRequest next_style;
  int cycled = 0;  // series that took their style from the cycle so far
  std::vector<GraphSeries> named;
  bool drew_series = false;  // a series drawn in this graph, its style `last`
  SeriesStyle last;
  DataCover cover;
};
