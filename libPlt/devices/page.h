// The page model of the file devices: what PostScript, PDF, SVG and PNG
// share about the page they draw on.  The PostScript page is the model:
// letter paper, 72 points an inch with the origin 10 points in from the
// corner, a landscape plot turned onto the portrait sheet, pens a quarter
// of a point per number, dashes of one point per pattern bit, colours held
// to 0 .. 255, and a pending path that grows while its segments join and is
// stroked when an attribute changes, after 500 segments or at the end of
// the page.  Each device file writes only its own bytes.
#pragma once

#include <string>

#include "devices/device_table.h"

// ---- Geometry ----------------------------------------------------------------------
constexpr float PointsPerInch = 72.0f;
constexpr float PageOffsetPoints = 10.0f;  // the PostScript device's psxoff, psyoff
constexpr int PaperWidthPoints = 612;      // letter paper, portrait
constexpr int PaperHeightPoints = 792;

// A page coordinate (inches, zoom coordinates) in points, in single
// precision as the PostScript device computes it; the PostScript device
// passes its own scale and offsets (PS_SETSCALE may have changed them).
inline float page_points(float inches, float scale = PointsPerInch, float offset = PageOffsetPoints) {
  return scale * inches + offset;
}
// Points in tenths of a point, truncated toward zero (the product is exact
// in double), as the PostScript device writes them.  The road hands over
// clipped page coordinates; anything else is held to a range a reader
// takes: 0 outside a million tenths.
inline int tenths_of(float points) {
  const double tenths = static_cast<double>(points) * 10.0;
  return tenths > -1.0e6 && tenths < 1.0e6 ? static_cast<int>(tenths) : 0;
}
// The cell a vector file writes a point in, for thinning: its tenths of a
// point, as written.  Points of one cell are one point of the file.
inline bool written_cell(void*, float x, float y, long& cx, long& cy) {
  cx = tenths_of(page_points(x));
  cy = tenths_of(page_points(y));
  return true;
}
// The landscape turn: the drawing frame is translated by the page height
// in points and rotated by 90 degrees, so that the plot's x axis runs along
// the paper's long edge.  The height as an exact product, for the
// PostScript record that writes it in I4, and truncated (0 when out of any
// range) for the devices that write it freely.
inline double turn_height(const PlPage& page, float scale = PointsPerInch) {
  return static_cast<double>(page.ypage) * static_cast<double>(scale);
}
int turn_shift(const PlPage& page);
// The page a raster is made for: the plot's, or the default landscape page
// for a plot that has none yet (saved before its first PLOPEN).
PlPage drawable_page(const PlPage& page);

// ---- Pens, dashes, colours ------------------------------------------------------------
constexpr float PenPoints = 0.25f;  // line width per pen number
// Pen k's width in points, as PostScript's "k*0.25 SL" sets it (no range
// check: pen 0 is the thinnest line the printer draws).
inline float pen_points(int ipen) { return static_cast<float>(ipen) * PenPoints; }
// The same width in tenths of a point, written exactly ("2.5", "10"); a
// negative pen is taken by its size, as setlinewidth takes it.
std::string pen_tenths_text(int ipen);

// The run lengths (points, on and off alternately, from an on run) of the
// low 16 bits of a line pattern, bit 0 first; their number, 0 when all 16
// bits are clear.  The one dash-run algorithm of the library: BITPAT, the
// window layer's MSKBITS and every file device use it.
int dash_runs(int ipat, int runs[16]);
// 0 and -1 are the solid line.
inline bool solid_pattern(int ipat) { return ipat == 0 || ipat == -1; }
// The runs a device draws: at most the first 8, as the PostScript device
// writes them; none for a solid pattern.
constexpr int MaxWrittenRuns = 8;
int drawn_dash_runs(int ipat, int runs[16]);

// The red, green and blue a file device draws internal colour index icol
// in, each held to 0 .. 255 as PostScript's setrgbcolor holds it.
void page_rgb(int icol, int& r, int& g, int& b);

// ---- The pending path ------------------------------------------------------------------
// Segments since the last stroke (0: no path pending) and where the last
// one ended, in points.  The PostScript device keeps the same three values
// in its records (npsseg, psxlast, psylast).
constexpr int MaxPathSegments = 500;
constexpr float NoPoint = -99999.0f;
struct PlPendingPath {
  int nseg = 0;
  float xlast = NoPoint, ylast = NoPoint;
};
// A segment from (x1, y1) continues the path when the path is pending and
// ends exactly there.
inline bool path_continues(int nseg, float xlast, float ylast, float x1, float y1) {
  return nseg != 0 && x1 == xlast && y1 == ylast;
}
inline bool path_continues(const PlPendingPath& p, float x1, float y1) {
  return path_continues(p.nseg, p.xlast, p.ylast, x1, y1);
}
// A path of 500 segments is stroked before the next one.
inline bool path_full(int nseg) { return nseg >= MaxPathSegments; }
inline void path_extend(PlPendingPath& p, float x2, float y2) {
  p.xlast = x2;
  p.ylast = y2;
  ++p.nseg;
}
// A page begins: nothing pending, so its first segment moves.
inline void path_restart(PlPendingPath& p) { p = PlPendingPath{}; }

// ---- Attributes across pages -------------------------------------------------------------
// Pen, pattern and colour last given to a device.  Between pages they are
// only remembered; a page begun by drawing after the end of a page (a plot
// of several pages, each ended by PLEND) starts with them, where they differ
// from the page prolog's pen 1, solid, black.
inline bool resend_pen(const PlPageAttributes& a) { return a.pen != 1; }
inline bool resend_pattern(const PlPageAttributes& a) { return !solid_pattern(a.pat); }
inline bool resend_color(const PlPageAttributes& a) { return a.color_set; }
inline void remember_color(PlPageAttributes& a, int icol) {
  a.color = icol;
  a.color_set = true;
}
