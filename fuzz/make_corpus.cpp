// Writes the seed corpus: realistic call sequences of the kind the demo
// programs and the tests make, one file per sequence; and the regression
// inputs: the calls of each fault the fuzzer found, cut to the shortest.
// Usage: make_corpus <corpus dir> <regression dir>  (fuzz/make_corpus.sh runs it)
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plt_calls.h"

using pltfuzz::Encoder;
using namespace pltfuzz;

namespace {

void open_plot(Encoder& e, float frac, int lunps, int idev) {
  e.op(OP_PLINITIALIZE).op(OP_PLOPEN).f(frac).i(lunps).i(idev);
}

std::vector<float> circle(float c, float r, int n, bool cosine) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(n - 1);
    v.push_back(c + r * (cosine ? std::cos(a) : std::sin(a)));
  }
  return v;
}

Encoder one_line() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2);
  e.op(OP_PLEND).op(OP_PLCLOSE);
  return e;
}

Encoder colour_polygons() {
  Encoder e;
  open_plot(e, 0.6f, 0, 4);
  e.op(OP_COLORSPECTRUMHUES).i(10).text("MBCGYR");
  for (int k = 1; k <= 10; ++k) {
    const float x0 = 0.5f + 0.8f * static_cast<float>(k);
    e.op(OP_NEWCOLOR).i(-k);
    e.op(OP_POLYLINEABS).i(5).floats({x0, x0 + 0.7f, x0 + 0.7f, x0, x0}).floats({1, 1, 2, 2, 1}).i(1);
  }
  e.op(OP_NEWCOLOR).i(3).op(OP_POLYLINEABS).i(50).floats(circle(5.5f, 2.0f, 50, true))
      .floats(circle(4.5f, 2.0f, 50, false)).i(0);
  e.op(OP_NEWCOLORNAME).text("ORANGE").op(OP_NEWCOLORRGB).i(10).i(200).i(30);
  e.op(OP_PLOTABS).f(1).f(7).i(3).op(OP_PLOTABS).f(10).f(7).i(2);
  e.op(OP_GETCOLORRGB).i(3).size(22).op(OP_PLCLOSE);
  return e;
}

// A spectrum whose band centres do not increase (widths 1 and -3: the
// second centre at -1, behind the first at 0), heard as PltError; the
// plot goes on and PLCLOSE finishes it.
Encoder spectrum_that_stops() {
  Encoder e;
  open_plot(e, 0.5f, 0, 4);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2);
  e.op(OP_COLORSPECTRUMTRP).i(10).i(2);
  e.bytes.push_back(0);  // the base colours one by one
  e.i(255).i(0).i(0).i(0).i(0).i(255).floats({1.0f, -3.0f});
  e.op(OP_NEWCOLOR).i(-1).op(OP_PLOTABS).f(2).f(2).i(2).op(OP_PLCLOSE);
  return e;
}

Encoder grey_spectrum() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_COLORSPECTRUMHUES).i(10).text("MBCGYR").op(OP_NEWCOLOR).i(-1);
  e.op(OP_POLYLINEABS).i(4).floats({1, 2, 1.5f, 1}).floats({1, 1, 2, 1}).i(1);
  e.op(OP_NEWCOLOR).i(2).op(OP_POLYLINE).i(4).floats({3, 4, 3.5f, 3}).floats({1, 1, 2, 1}).i(-1);
  e.op(OP_NEWCOLOR).i(-10).op(OP_POLYLINE).i(4).floats({5, 6, 5.5f, 5}).floats({1, 1, 2, 1}).i(1);
  e.op(OP_PLCLOSE);
  return e;
}

Encoder text_page() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLCHARABS).f(1).f(7).f(0.3f).text("Kestrel plot 0123").f(0).i(-1);
  e.op(OP_PLCHAR).f(999).f(999).f(0.3f).text(" continued").f(0).i(10);
  e.op(OP_PLSLANABS).f(1).f(6).f(0.25f).text("Slanted text").f(15).i(12);
  e.op(OP_PLMATHABS).f(1).f(5).f(0.25f).text("abgd+-=").f(0).i(-1);
  for (int s = 0; s < 14; ++s) e.op(OP_PLSYMBABS).f(1 + 0.6f * static_cast<float>(s)).f(4).f(0.2f).i(s).f(0).i(0);
  e.op(OP_PLNUMBABS).f(1).f(3).f(0.2f).f(3.14159f).f(0).i(3);
  e.op(OP_PLNUMB).f(999).f(999).f(0.2f).f(-42).f(0).i(-1);
  e.op(OP_PLCHAR).f(2).f(2).f(0.2f).text("Rotated").f(90).i(7);
  e.op(OP_PLEND).op(OP_PLCHARABS).f(1).f(1).f(0.2f).text("page two").f(0).i(-1).op(OP_PLCLOSE);
  return e;
}

Encoder legacy_graph() {
  Encoder e;
  e.op(OP_PLOTS).i(0).i(0);
  e.op(OP_PLOT).f(1.5f).f(1).i(-3);
  std::vector<float> t, v;
  for (int k = 0; k < 20; ++k) {
    t.push_back(0.5f * static_cast<float>(k));
    v.push_back(5.0f * std::sin(0.4f * static_cast<float>(k)));
  }
  std::vector<float> ts = t, vs = v;
  ts.insert(ts.end(), {0, 0});
  vs.insert(vs.end(), {0, 0});
  // SCALE stores first value and step behind the data; the decoder's arrays
  // are fresh per call, so the scaled arrays are given with values behind.
  ts[20] = 0.0f, ts[21] = 1.0f, vs[20] = -5.0f, vs[21] = 2.0f;
  e.op(OP_SCALE).f(8).i(20).i(1).floats(ts);
  e.op(OP_AXIS).f(0).f(0).text("TIME (SEC)").i(-10).f(8).f(0).f(0).f(1);
  e.op(OP_AXIS).f(0).f(0).text("VOLTAGE").i(7).f(5).f(90).f(-5).f(2);
  e.op(OP_LINE).i(20).i(1).i(3).i(2).floats(ts).floats(vs);
  e.op(OP_CURVE).i(20).f(0.1f).floats(t).floats(v);
  e.op(OP_CURVE).i(20).f(-0.1f).floats(t).floats(v);
  e.op(OP_SYMBOL).f(1).f(5.5f).f(0.14f).text("VOLTAGE VS TIME").f(0).i(15);
  e.op(OP_NUMBER).f(999).f(999).f(0.14f).f(12.5f).f(0).i(2);
  e.op(OP_SYMBL).f(3).f(3).f(0.1f).i(4).f(0).i(-1);
  e.op(OP_SETCOL).i(2).f(1).f(0).f(0).op(OP_COLOR).i(2);
  e.op(OP_IRAM).i(3).i(5).i(7).op(OP_WHERE).op(OP_FACTOR).f(0.5f);
  e.op(OP_GRID).f(0).f(0).i(4).floats({1}).i(3).floats({1}).i(0x0F0F);
  e.op(OP_SOFFSET).f(0.1f).f(1).f(0).op(OP_PLOTOF);
  e.op(OP_PLOT).f(0).f(0).i(999);
  return e;
}

Encoder grid_clip_zoom() {
  Encoder e;
  open_plot(e, -0.5f, 21, 2);
  e.op(OP_NEWCLIP).f(1).f(6).f(1).f(8);
  e.op(OP_PLGRIDABS).f(0).f(0).i(1003).floats({1, 2, 0.5f}).i(10).floats({0.5f}).i(0x00FF);
  e.op(OP_NEWPEN).i(3).op(OP_NEWPAT).i(0x1C7F);
  e.op(OP_PLOT).f(0).f(0).i(3).op(OP_PLOT).f(8).f(10).i(2);
  e.op(OP_CLRCLIP).op(OP_NEWZOOMABS).f(-1).f(-1).f(2).f(2).op(OP_REPLOT).i(2);
  e.op(OP_CLRZOOM).op(OP_USETZOOM).b(false).b(false).op(OP_REPLOT).i(0).op(OP_PLCLOSE);
  return e;
}

Encoder numbered_files() {
  Encoder e;
  open_plot(e, 0.5f, -1, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(3).f(2).i(2).op(OP_PLEND);
  e.op(OP_PLOPEN).f(0.5f).i(-1).i(2).op(OP_PLOTABS).f(2).f(2).i(3).op(OP_PLOTABS).f(4).f(1).i(2);
  e.op(OP_PLOPEN).f(0.5f).i(1000).i(4).op(OP_NEWCOLOR).i(4).op(OP_PLOTABS).f(1).f(1).i(2);
  e.op(OP_PLOPEN).f(0.5f).i(0).i(0).op(OP_PLOTABS).f(1).f(1).i(2).op(OP_PLCLOSE);
  return e;
}

// A plot of two pages saved under every name the decoder gives PLSAVE
// (each format, and the names it refuses), then one more page and again.
Encoder save_formats() {
  Encoder e;
  open_plot(e, 0.5f, 0, 0);
  e.op(OP_NEWPEN).i(3).op(OP_NEWPAT).i(0x00FF).op(OP_NEWCOLOR).i(3);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(5).f(4).i(2).op(OP_PLOTABS).f(6).f(1).i(2);
  e.op(OP_POLYLINEABS).i(4).floats({7, 9, 8, 7}).floats({1, 1, 3, 1}).i(1);
  e.op(OP_PLEND).op(OP_PLOTABS).f(2).f(2).i(2);
  for (std::uint8_t k = 0; k < 10; ++k) e.op(OP_PLSAVE).edge(k);
  e.op(OP_PLOPEN).f(-0.5f).i(0).i(0).op(OP_PLCHARABS).f(1).f(1).f(0.3f).text("Kestrel").f(0).i(7);
  e.op(OP_PLSAVE).edge(2).op(OP_PLSAVE).edge(3).op(OP_PLCLOSE);
  return e;
}

Encoder long_paths() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_NEWPAT).i(0x5555).op(OP_POLYLINEABS).i(501).ramp(0.01f, 0.02f).ramp(1.0f, 0.01f).i(0);
  for (int k = 0; k < 520; k += 4)
    e.op(OP_PLOTABS).f(0.01f * static_cast<float>(k)).f(5).i(2);
  e.op(OP_NEWPEN).i(5).op(OP_PLOTABS).f(10).f(8).i(2).op(OP_REPLOT).i(4).op(OP_PLCLOSE);
  return e;
}

// More than MaxPrim primitives: the store moves blocks to its log file,
// and the replay reads them back.
Encoder log_file() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  for (int k = 0; k < 205; ++k) e.op(OP_POLYLINEABS).i(501).ramp(1.0f, 0.01f).ramp(1.0f + 0.02f * static_cast<float>(k), 0.001f).i(0);
  e.op(OP_REPLOT).i(2).op(OP_PLCLOSE);
  return e;
}

Encoder odd_values() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  const float nan = std::nanf(""), inf = INFINITY;
  e.op(OP_PLOTABS).f(nan).f(1).i(3).op(OP_PLOTABS).f(2).f(inf).i(2);
  e.op(OP_PLOTABS).f(1e30f).f(-1e30f).i(2).op(OP_PLOTABS).f(5).f(5).i(7);
  e.op(OP_NEWFACTOR).f(0).op(OP_PLOT).f(1).f(1).i(2).op(OP_NEWFACTOR).f(1);
  e.op(OP_PS_SETSCALE).f(0.5f).op(OP_PLOTABS).f(3).f(3).i(2).op(OP_PS_SETSCALE).f(1);
  e.op(OP_NEWPEN).i(-7).op(OP_NEWPEN).i(99).op(OP_NEWPAT).i(65536).op(OP_NEWCOLOR).i(9999);
  e.op(OP_PLCHARABS).f(1).f(1).f(nan).text("x").f(0).i(1000);
  e.op(OP_POLYLINEABS).i(3).floats({1, nan, 2}).floats({1, 2, 3}).i(1);
  e.op(OP_COLORSPECTRUMRGB).i(300).op(OP_NEWZOOMABS).f(0).f(0).f(0).f(1).op(OP_PLCLOSE);
  return e;
}

// A file the program opens on unit 21 (the decoder's second program unit):
// pages appended, the device closing its document and opening a new one in
// the same file, and a clash with the log file's unit 81.
Encoder external_unit() {
  Encoder e;
  e.op(OP_UNIT_OPEN_TEXT).edge(1);
  open_plot(e, 0.5f, 21, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2).op(OP_PLEND);
  e.op(OP_PLOPEN).f(0.5f).i(21).i(2).op(OP_PLOTABS).f(1).f(2).i(2).op(OP_PLCLOSE);
  e.op(OP_PLOPEN).f(-0.5f).i(21).i(4).op(OP_PLOTABS).f(3).f(3).i(2).op(OP_PLCLOSE);
  e.op(OP_UNIT_CLOSE).edge(1).op(OP_UNIT_OPEN_TEXT).edge(3);
  e.op(OP_PLOPEN).f(0.5f).i(81).i(2).op(OP_PLOTABS).f(1).f(1).i(2).op(OP_PLCLOSE);
  return e;
}

// ---- Regression inputs: the shortest calls that showed each fault ------------

Encoder far_polygon() {
  Encoder e;
  open_plot(e, 0.6f, 0, 4);
  e.op(OP_POLYLINEABS).i(5).floats({4.5f, 5.2f, 5.2f, 4.5f, 4.5f})
      .floats({1.58461161e+29f, -1e30f, -1e30f, -1e30f, -1e30f}).i(11).op(OP_PLCLOSE);
  return e;
}

Encoder number_most_negative_decimals() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_NUMBER).f(1).f(1).f(0.2f).f(1000).f(0).i(-2147483647 - 1).op(OP_PLCLOSE);
  return e;
}

Encoder axis_largest_title_counts() {
  Encoder e;
  e.op(OP_PLOTS).i(0).i(0);
  e.op(OP_AXIS).f(0).f(0).text("TITLE").i(2147483647).f(5).f(0).f(0).f(1000);
  e.op(OP_AXIS).f(0).f(0).text("TITLE").i(-2147483647 - 1).f(5).f(90).f(0).f(1000);
  e.op(OP_AXIS2).f(0).f(0).text("TITLE").i(2147483647).f(1).f(5).f(1).f(0).f(0).f(1000);
  e.op(OP_PLOT).f(0).f(0).i(999);
  return e;
}

Encoder colour_part_too_long() {
  Encoder e;
  open_plot(e, 0.5f, 0, 4);
  e.op(OP_NEWCOLORRGB).i(-32768).i(0).i(0).op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2);
  e.op(OP_PLCLOSE);
  return e;
}

Encoder replot_on_open_page() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2).op(OP_REPLOT).i(2).op(OP_PLCLOSE);
  return e;
}

Encoder drawing_after_page_end() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_NEWPEN).i(3).op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2).op(OP_PLEND);
  e.op(OP_PLOTABS).f(1).f(2).i(2).op(OP_PLCLOSE);
  return e;
}

Encoder inside_out_window() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_NEWZOOMABS).f(0).f(0).f(-1).f(-1);
  e.op(OP_POLYLINEABS).i(5).floats({-20, 20, 20, -20, -20}).floats({-20, -20, 20, 20, -20}).i(1);
  e.op(OP_CLRZOOM).op(OP_NEWCLIPABS).f(6).f(2).f(1).f(5);
  e.op(OP_POLYLINEABS).i(5).floats({-20, 20, 20, -20, -20}).floats({-20, -20, 20, 20, -20}).i(1);
  e.op(OP_PLCLOSE);
  return e;
}

// An answer's length of INT_MAX: the text was made that long (2 GB) before
// the line was read.
Encoder console_read_int_longest_length() {
  Encoder e;
  e.op(OP_PLINITIALIZE).op(OP_CONSOLE_READ_INT).i(INT_MAX).i(64);
  return e;
}

// A copy saved while the plot runs, and the console calls of the programs.
Encoder save_and_console() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(3).f(2).i(2);
  e.op(OP_PLSAVE).size(1).op(OP_PLEND).op(OP_PLOTABS).f(2).f(2).i(2).op(OP_PLSAVE).size(4);
  e.op(OP_CONSOLE_WRITE).text("Font plot test").op(OP_CONSOLE_PROMPT).text(" Enter # colors: ");
  e.op(OP_CONSOLE_READ).size(20).op(OP_CONSOLE_READ_INT).i(4).i(64);
  e.op(OP_READ_INTS).text("1, 2 ,3 x").i(4).op(OP_READ_REALS).text("1.5e3 -2D-1 .5").i(3);
  e.op(OP_FIELD_I).i(12345).size(4).op(OP_FIELD_I).i(-7).size(6).op(OP_PLCLOSE);
  return e;
}

// Messages of the plot window's page: a view size, a press and its
// release, a key, the close button; then a press with button 4, a key of
// 0, a size of 0 and a cut press, which are refused.
Encoder web_page_messages() {
  Encoder e;
  e.op(OP_WEB_INPUT).text(std::string("\x01\x99\x02\x02\x02", 5));
  e.op(OP_WEB_INPUT).text(std::string("\x02\x01\x10\x00\x20\x00", 6));
  e.op(OP_WEB_INPUT).text(std::string("\x03\x01\x10\x00\x20\x00", 6));
  e.op(OP_WEB_INPUT).text(std::string("\x04\x61\x00\xff\xff\x00\x80", 7));
  e.op(OP_WEB_INPUT).text(std::string("\x05", 1));
  e.op(OP_WEB_INPUT).text(std::string("\x02\x04\x10\x00\x20\x00", 6));
  e.op(OP_WEB_INPUT).text(std::string("\x04\x00\x00\x01\x00\x01\x00", 7));
  e.op(OP_WEB_INPUT).text(std::string("\x01\x00\x00\x02\x02", 5));
  e.op(OP_WEB_INPUT).text(std::string("\x02\x01\x10", 3));
  return e;
}

// A point near -5e18: single precision overflowed in the segment's length,
// which became infinite, and the curve stepped on for millions of points.
Encoder curve_far_point() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_CURVE).i(3).f(0.1f).floats({-5e18f, 1, 2}).floats({0, 1, 1.5f});
  e.op(OP_CURVE).i(3).f(-0.1f).floats({-5e18f, 0, 1}).floats({0, 0, 0});
  e.op(OP_PLCLOSE);
  return e;
}

// The most negative count: there is no array of its length.
Encoder curve_most_negative_count() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_CURVE).i(INT_MIN).f(0.1f).floats({}).floats({}).op(OP_PLCLOSE);
  return e;
}

// A plot that spilled into the log file, closed, then replayed: the store
// kept its count after PLCLOSE and the replay read stale blocks, ending the
// program over a clip corner without its partner and cutting plot.ps.
Encoder replot_after_close() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  for (int k = 0; k < 205; ++k) {
    if (k % 20 == 0) e.op(OP_NEWCLIPABS).f(1).f(1).f(9).f(7);
    e.op(OP_POLYLINEABS).i(501).ramp(1.0f, 0.01f).ramp(1.0f + 0.02f * static_cast<float>(k), 0.001f).i(0);
  }
  e.op(OP_PLCLOSE).op(OP_REPLOT).i(0).op(OP_REPLOT).i(2).op(OP_PLOTABS).f(1).f(1).i(3);
  e.op(OP_PLOTABS).f(2).f(2).i(2).op(OP_REPLOT).i(4);
  return e;
}

// Copies saved midway and at the end, as PNG (selector 0) and PostScript
// (selector 1), of a colour plot with a page break, a fill, a dash and a zoom.
Encoder saved_copies() {
  Encoder e;
  open_plot(e, 0.5f, 0, 4);
  e.op(OP_NEWCOLOR).i(3).op(OP_NEWPEN).i(4).op(OP_NEWPAT).i(0x1C7F);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(9).f(6).i(2);
  e.op(OP_PLSAVE).size(0);
  e.op(OP_PLEND).op(OP_NEWCOLOR).i(8);
  e.op(OP_POLYLINEABS).i(5).floats({3, 6, 4, 4.5f, 5}).floats({3, 3, 5, 1.5f, 5}).i(1);
  e.op(OP_NEWZOOMABS).f(-1).f(-1).f(1.5f).f(1.5f);
  e.op(OP_PLSAVE).size(0).op(OP_PLSAVE).size(1).op(OP_PLCLOSE);
  return e;
}

// The graph calls: a linear graph with a marked series, a log graph with a
// line longer than one polyline and points that have no place on it.
Encoder three_call_graph() {
  Encoder e;
  open_plot(e, 0.0f, 0, 4);
  e.op(OP_PLGRAPH).f(0).f(12).f(0).f(10).i(0).text("Time (ms)").text("Voltage (V)").text("A graph");
  e.op(OP_PLDATA).i(7).ramp(0, 2).floats({0, 4.9f, 7.4f, 8.6f, 9.3f, 9.6f, 9.8f}).i(2);
  e.op(OP_PLEND);
  e.op(OP_PLGRAPH).f(1).f(1e5f).f(1e-3f).f(1e3f).i(3).text("Frequency").text("").text("");
  e.op(OP_PLDATA).i(1100).ramp(-1, 0.1f).ramp(1000, -1).i(-1);
  e.op(OP_GETVERSION);
  return e;
}

// Text beyond ASCII: UTF-8, bytes that are not, a character without a
// glyph; then the escapes and a title's markup with \ and with #.
Encoder text_beyond_ascii() {
  Encoder e;
  open_plot(e, 0.0f, 0, 2);
  e.op(OP_PLCHARABS).f(1).f(1).f(0.2f).text("dt (\xc2\xb5s) 25\xc2\xb0""C caf\xc3\xa9 \xce\xb1\xe2\x89\xa4").f(0).i(-1);
  e.op(OP_PLSLANABS).f(1).f(2).f(0.2f).text("\xe9\xc3\xed\xa0\x80\xf4\x90\x80\x80\xe4\xb8\xad").f(30).i(-1);
  e.op(OP_PLESCAPE).text("\\");
  e.op(OP_PLMATHABS).f(1).f(3).f(0.2f).text("x\\u2\\d\\gW\\fi\\ga\\fn\\b\\(945)\\(0x3B1\\\\\\(").f(0).i(-1);
  e.op(OP_PLGRAPH).f(0).f(1).f(0).f(1).i(0).text("T_{max} ($\\mu$s)").text("10^{-3} $x^2_{i$").text("$\\alpha");
  e.op(OP_PLESCAPE).text("#").op(OP_PLCHAR).f(0.5f).f(0.5f).f(0.1f).text("#u#d#b#gq##").f(0).i(7);
  e.op(OP_PLESCAPE).text("u").op(OP_PLESCAPE).text("").op(OP_PLCLOSE);
  return e;
}

// Two panels: named series in the cycle's styles, a filled scatter and a
// legend in each, one where the data leave room.
Encoder panels_and_legend() {
  Encoder e;
  open_plot(e, 0.0f, 0, 4);
  e.op(OP_PLPANEL).i(2).i(1).i(1);
  e.op(OP_PLGRAPH).f(0).f(10).f(0).f(10).i(0).text("x").text("y").text("left");
  e.op(OP_PLLABEL).text("line");
  e.op(OP_PLDATA).i(5).ramp(0, 2).ramp(0, 2).i(-1);
  e.op(OP_PLLABEL).text("dots");
  e.op(OP_PLSTYLE).i(0).i(0x0F0F).i(2).f(0.2f).i(1);
  e.op(OP_PLSCATTER).i(5).ramp(1, 2).ramp(9, -1).i(-1).f(0);
  e.op(OP_PLLEGEND).i(0);
  e.op(OP_PLLOOK).i(1);
  e.op(OP_PLPANEL).i(2).i(1).i(2);
  e.op(OP_PLGRAPH).f(1).f(100).f(1).f(100).i(3).text("f").text("g").text("right");
  e.op(OP_PLLABEL).text("scatter");
  e.op(OP_PLSCATTER).i(600).ramp(1, 0.15f).ramp(1, 0.1f).i(13).f(0.05f);
  e.op(OP_PLLEGEND).i(4);
  e.op(OP_PLPANEL).i(2).i(1).i(0);
  e.op(OP_PLAUTOGRAPH).i(4).floats({0.5f, 2, 3, 9}).floats({1, -2, 4, 3}).i(0).text("t").text("v").text("auto");
  e.op(OP_PLBAND).i(4).floats({0.5f, 2, 3, 9}).floats({0, -2, 1, 2}).floats({2, 0, 4, 4});
  e.op(OP_PLSTEP).i(4).floats({0.5f, 2, 3, 9}).floats({1, -2, 4, 3}).i(2);
  e.op(OP_PLGRAPHD).f(1700).f(0).f(3590).f(17).f(23).i(0).text("Time (s)").text("T").text("");
  e.op(OP_PLDATAD).i(3).floats({0, 1800, 3590}).floats({18, 22, 20}).f(1700).i(1);
  e.op(OP_PLERRBARS).i(4).floats({0.5f, 2, 3, 9}).floats({1, -2, 4, 3}).floats({0.5f, 1, 1, 2}).floats({1, 1, 0.5f, 2})
      .i(2).f(0.1f);
  return e;
}

// An open polyline of 600 points (more than the replay's buffer of 501
// held), then a copy in each format and a replay: the replay ended the
// program, with status 0, over a half-written copy.
Encoder long_open_polyline_replayed() {
  Encoder e;
  open_plot(e, 0.5f, 0, 4);
  e.op(OP_POLYLINEABS).i(600).ramp(0.5f, 0.016f).ramp(1.0f, 0.01f).i(0);
  for (std::uint8_t name : {0, 1, 4, 5}) e.op(OP_PLSAVE).size(name);
  e.op(OP_REPLOT).i(4).op(OP_PLCLOSE);
  return e;
}

// A copy saved under the name of the open main output: it replaced
// plot.ps, and the rest of the plot went into the file it replaced.
Encoder save_over_open_output() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2);
  e.op(OP_PLSAVE).size(12);  // "plot.ps"
  e.op(OP_PLOTABS).f(2).f(2).i(2).op(OP_PLCLOSE);
  return e;
}

// A page on which nothing is drawn: its bounding box ran four numbers together.
Encoder empty_page() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLEND).op(OP_PLCLOSE);
  return e;
}

// A plot id by value: bad ones and the names of no plot made.
Encoder& plot_by_value(Encoder& e, int id) { return e.plot(PlotByValue).i(id); }

// Plot 1 and two later plots drawn in turn, a copy of one in PDF and SVG,
// one closed while the others go on; then a plot freed while open and not
// current, selects of the freed one, of ids no plot has, and frees of
// plot 1 and of a plot never made.
Encoder several_plots() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(5).f(1).i(2);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(1);
  e.op(OP_PLOPEN).f(0.5f).i(0).i(4).op(OP_NEWCOLOR).i(3);
  e.op(OP_POLYLINEABS).i(4).floats({1, 4, 4, 1}).floats({2, 2, 4, 4}).i(1);
  e.op(OP_PLSAVE).size(4).op(OP_PLSAVE).size(5).op(OP_PLEND);
  e.more(MORE_PLSELECT).plot(0).op(OP_PLOTABS).f(5).f(5).i(2).more(MORE_PLCURRENTPLOT);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(2);
  e.op(OP_PLOPEN).f(-0.5f).i(0).i(2).op(OP_PLCHARABS).f(1).f(1).f(0.3f).text("third").f(0).i(5);
  e.op(OP_PLCLOSE).op(OP_PLOTABS).f(2).f(2).i(2);
  e.more(MORE_PLSELECT).plot(0).more(MORE_PLFREEPLOT).plot(1).more(MORE_PLSELECT).plot(1).more(MORE_PLCURRENTPLOT);
  for (int id : {0, -1, INT_MAX, INT_MIN, 99}) plot_by_value(e.more(MORE_PLSELECT), id);
  e.more(MORE_PLFREEPLOT).plot(0);
  plot_by_value(e.more(MORE_PLFREEPLOT), 99);
  e.op(OP_PLOTABS).f(9).f(7).i(2).op(OP_PLCLOSE);
  return e;
}

// The current plot freed: plot 1 is current again and draws on; a closed
// plot selected and drawn on changes none of its files, and opens again.
Encoder free_current_plot() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(5).f(1).i(2).op(OP_PLCLOSE);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(1).op(OP_PLOPEN).f(0.5f).i(0).i(2);
  e.op(OP_PLOTABS).f(1).f(3).i(3).op(OP_PLOTABS).f(5).f(3).i(2);
  e.more(MORE_PLSELECT).plot(0).op(OP_PLOTABS).f(6).f(6).i(2).op(OP_PLSAVE).size(1);
  e.more(MORE_PLSELECT).plot(1).more(MORE_PLFREEPLOT).plot(1).more(MORE_PLCURRENTPLOT);
  e.op(OP_PLOPEN).f(0.5f).i(0).i(2).op(OP_PLOTABS).f(2).f(2).i(2);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(2).op(OP_PLOPEN).f(0.5f).i(0).i(4).more(MORE_PLFREEPLOT).plot(2);
  e.op(OP_PLCLOSE);
  return e;
}

// Two plots handed one unit at once: plot 1 writes unit 21's file, and
// plot 2 opened on the same unit wrote its document into the middle of
// plot 1's.
Encoder plots_sharing_a_unit() {
  Encoder e;
  open_plot(e, 0.5f, 21, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(2).f(1).i(2);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(1).op(OP_PLOPEN).f(0.5f).i(21).i(2);
  e.op(OP_PLOTABS).f(1).f(2).i(3).op(OP_PLOTABS).f(2).f(2).i(2).op(OP_PLCLOSE);
  e.more(MORE_PLSELECT).plot(0).op(OP_PLOTABS).f(3).f(3).i(2).op(OP_PLCLOSE);
  return e;
}

// Plot 1 closed, a later plot opened on unit 80, then plot 1 opened again
// on its default unit 80: plot 1 took the unit from under the later plot,
// whose file was left without its end.
Encoder later_plot_on_unit_80() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_PLOTABS).f(1).f(1).i(3).op(OP_PLOTABS).f(5).f(1).i(2).op(OP_PLCLOSE);
  e.more(MORE_PLNEWPLOT).more(MORE_PLSELECT).plot(1).op(OP_PLOPEN).f(0.5f).i(80).i(2);
  e.op(OP_PLOTABS).f(1).f(2).i(3).op(OP_PLOTABS).f(2).f(2).i(2);
  e.more(MORE_PLSELECT).plot(0).op(OP_PLOPEN).f(0.5f).i(0).i(2).op(OP_PLOTABS).f(2).f(2).i(2);
  return e;
}

// A filled marker that a zoom of 1000 made 200 inches high, its centre on
// the page: drawn whole, its strokes overflowed the PostScript records'
// fields ("*****").
Encoder marker_larger_than_the_window() {
  Encoder e;
  open_plot(e, 0.5f, 0, 2);
  e.op(OP_NEWZOOMABS).f(0).f(0).f(1).f(1000);
  e.op(OP_PLSTYLE).i(0).i(0).i(1).f(0).i(1);
  e.op(OP_PLSCATTER).i(1).floats({5}).floats({0.004f}).i(0).f(0.2f).op(OP_PLCLOSE);
  return e;
}

void write(const std::string& dir, const std::string& name, const Encoder& e) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_corpus <corpus directory> <regression directory>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string regress = argv[2];
  write(regress, "polygon_far_vertices", far_polygon());
  write(regress, "number_most_negative_decimals", number_most_negative_decimals());
  write(regress, "axis_largest_title_counts", axis_largest_title_counts());
  write(regress, "colour_part_too_long", colour_part_too_long());
  write(regress, "replot_on_open_page", replot_on_open_page());
  write(regress, "drawing_after_page_end", drawing_after_page_end());
  write(regress, "inside_out_window", inside_out_window());
  write(dir, "web_page_messages", web_page_messages());
  write(regress, "curve_far_point", curve_far_point());
  write(regress, "curve_most_negative_count", curve_most_negative_count());
  write(regress, "replot_after_close", replot_after_close());
  write(regress, "console_read_int_longest_length", console_read_int_longest_length());
  write(regress, "long_open_polyline_replayed", long_open_polyline_replayed());
  write(regress, "save_over_open_output", save_over_open_output());
  write(regress, "empty_page", empty_page());
  write(regress, "plots_sharing_a_unit", plots_sharing_a_unit());
  write(regress, "later_plot_on_unit_80", later_plot_on_unit_80());
  write(regress, "marker_larger_than_the_window", marker_larger_than_the_window());
  write(dir, "one_line", one_line());
  write(dir, "colour_polygons", colour_polygons());
  write(dir, "grey_spectrum", grey_spectrum());
  write(dir, "spectrum_that_stops", spectrum_that_stops());
  write(dir, "text_page", text_page());
  write(dir, "legacy_graph", legacy_graph());
  write(dir, "three_call_graph", three_call_graph());
  write(dir, "text_beyond_ascii", text_beyond_ascii());
  write(dir, "panels_and_legend", panels_and_legend());
  write(dir, "grid_clip_zoom", grid_clip_zoom());
  write(dir, "numbered_files", numbered_files());
  write(dir, "long_paths", long_paths());
  write(dir, "save_formats", save_formats());
  write(dir, "log_file", log_file());
  write(dir, "odd_values", odd_values());
  write(dir, "external_unit", external_unit());
  write(dir, "save_and_console", save_and_console());
  write(dir, "saved_copies", saved_copies());
  write(dir, "several_plots", several_plots());
  write(dir, "free_current_plot", free_current_plot());
  return 0;
}
