// The two workloads on cairo's PostScript, PDF or SVG surface, by the
// ending of the file name: an 11 x 8.5 inch page in points, the same point
// transform as libPlt (72 per inch, 10 points offset), a solid 0.25-point
// black line, the path stroked every 500 segments as libPlt does.
//   peer_cairo w1|w2 N out.ps|out.pdf|out.svg
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cstring>

#include "workload.h"

namespace {

constexpr int PathSegments = 500;

double px(float x) { return 72.0 * x + 10.0; }
double py(float y) { return 612.0 - (72.0 * y + 10.0); }  // cairo's y runs down

bool ends_with(const char* name, const char* ending) {
  const std::size_t n = std::strlen(name), e = std::strlen(ending);
  return n >= e && std::strcmp(name + n - e, ending) == 0;
}

cairo_surface_t* surface_for(const char* out) {
  if (ends_with(out, ".pdf")) return cairo_pdf_surface_create(out, 792.0, 612.0);
  if (ends_with(out, ".svg")) return cairo_svg_surface_create(out, 792.0, 612.0);
  return cairo_ps_surface_create(out, 792.0, 612.0);
}

}  // namespace

int main(int argc, char** argv) {
  const peers::Args a = peers::parse(argc, argv, "w1|w2 N out.ps|out.pdf|out.svg");
  const auto t0 = peers::Clock::now();
  cairo_surface_t* surface = surface_for(a.out);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.25);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  int nseg = 0;
  auto count = [&] {
    if (++nseg < PathSegments) return;
    double x, y;
    cairo_get_current_point(cr, &x, &y);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y);
    nseg = 0;
  };
  if (a.connected) {
    peers::walk(a.n, [&](float x, float y) { cairo_move_to(cr, px(x), py(y)); },
                [&](float x, float y) {
                  cairo_line_to(cr, px(x), py(y));
                  count();
                });
  } else {
    peers::strokes(a.n, [&](float x1, float y1, float x2, float y2) {
      cairo_move_to(cr, px(x1), py(y1));
      cairo_line_to(cr, px(x2), py(y2));
      count();
    });
  }
  cairo_stroke(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  peers::report(t0);
  return ok ? 0 : 1;
}
