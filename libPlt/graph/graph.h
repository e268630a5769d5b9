// A graph in a few calls (graph/graph.cpp): PLGRAPH lays out and draws a
// labelled axes box on the page and sets the user transform and clip
// window to it; PLDATA draws a data line in its units.  The layout is
// worked out first, as boxes in absolute inches, and then drawn through
// the ordinary pen and text calls; the tests read the same layout.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "libPlt.h"

// An upright rectangle in absolute inches.
struct GraphBox {
  float xmin, ymin, xmax, ymax;
};

// One text of the graph: a tick label or a title.  `text` is drawn in the
// upright font from (x, y) along `angle` (0 or 90 degrees); `raised`, when
// not empty, follows it smaller and raised (the exponent of 10^k or of a
// common multiplier).  `box` holds every stroke of both.  A title is read
// as titles are (escapes, ^{...}, _{...}, $...$ with an escape character).
struct GraphText {
  std::string text, raised;
  float x, y, size, angle;
  GraphBox box;
  bool title = false;
};

// The ticks of one axis, as positions along it in absolute inches.
struct GraphTicks {
  std::vector<float> major, minor;
};

struct GraphLayout {
  GraphBox frame;              // the axes box
  GraphTicks xticks, yticks;
  std::vector<GraphText> texts;  // tick labels first, then the titles
  // The user transform that makes data units (log10 of them on a log axis)
  // land in the frame.
  float xorg, yorg, xfac, yfac;
};

// The layout of a graph on a page of xpage by ypage inches; false, with
// the reason in `why`, when the ranges cannot make one.  Titles are taken
// without their trailing blanks.
bool graph_layout(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                  std::string_view ytitle, std::string_view title, float xpage, float ypage,
                  GraphLayout& layout, std::string& why);

// The graph's own state back to what a program starts with.
void reset_graph();
