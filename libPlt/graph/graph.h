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
#include "core/core.h"
#include "graph/graph_state.h"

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

// The layout of a graph in `area` of the page (the whole page, or a
// panel), its texts `margin` inches or more inside the area's edges;
// false, with the reason in `why`, when the ranges cannot make one.
// Titles are taken without their trailing blanks.
// `xoffset` and `yoffset`, when not 0, are written at the end of their
// axis ("+1.7x10^9"): the ranges and labels are then the values less it.
bool graph_layout(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                  std::string_view ytitle, std::string_view title, const GraphBox& area, float margin,
                  GraphLayout& layout, std::string& why, double xoffset = 0.0, double yoffset = 0.0);
// The offset of a linear axis from a to b whose values share four or more
// leading digits: a round value below both, a power of ten above the
// span; 0 when the values are told apart without one.
double axis_offset(double a, double b);
// The same on the whole of a page of xpage by ypage inches, 0.35 inch
// inside its edges (a panel's margin is 0.15 inch).
bool graph_layout(float xmin, float xmax, float ymin, float ymax, int ilog, std::string_view xtitle,
                  std::string_view ytitle, std::string_view title, float xpage, float ypage,
                  GraphLayout& layout, std::string& why);

// The limits of an axis for n values: their smallest and largest finite
// values (above 0 and as log10 on a log axis) widened outward to whole
// steps of 1, 2 or 5 times a power of ten, the smallest step that makes
// at most 8 of them (to whole decades on a log axis).
void nice_limits(const float v[], int n, bool log, float& lo, float& hi);

// Panel k (1 .. nx*ny, row by row from the top left) of an nx by ny grid
// of a page of xpage by ypage inches; k = 0 the whole page.
GraphBox panel_area(int nx, int ny, int k, float xpage, float ypage);

// The modern look's pens (a quarter point a step): the frame and ticks, a
// series' line, and a text or marker's, growing with its size (a step a
// 0.04 inch, 1 to 5: labels 4, the title 5).
constexpr int FramePen = 3;
constexpr int SeriesPen = 5;
inline int text_pen(float size) {
  const int k = static_cast<int>(size / 0.04f + 0.5f);
  return k < 1 ? 1 : k > 5 ? 5 : k;
}

// ---- Series (graph/series.cpp) ----------------------------------------------------------------

// The graph's state of one plot is GraphState (graph/graph_state.h).

// The graph's own state back to what a program starts with.
void reset_graph();
// Whether the user transform is still the one the last PLGRAPH set.
bool graph_in_force();
// A new graph's series state, for the frame just drawn.
void start_series(const GraphBox& frame);

// The colours series take in turn when the program leaves them to the
// graph (red, green, blue 0 .. 255), and their markers.
constexpr int CycleLength = 8;
extern const int SeriesColors[CycleLength][3];
extern const int SeriesMarkers[CycleLength];

// Marker isym of `size` inches, made once and stamped at every point:
// its strokes and, when `filled` and it has one, the outline it fills
// (plus, crosses and the star, whose outline crosses itself, have none).  The closed outlines leave out the
// radius the symbol draws from its centre.
PlStamp marker_shape(int isym, float size, bool filled);

// The legend's box of n entries whose longest name is `longest` characters
// in a frame, in corner 1 .. 4 (top right, top left, bottom left, bottom
// right); 0 the place among the corners and the middles of the sides and
// the centre whose cells hold fewest points, then fewest lines.
GraphBox legend_box(const GraphBox& frame, int entries, int longest, int corner, const DataCover& cover);
