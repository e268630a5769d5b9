// The two workloads on cairo's image surface, as libPlt's PNG device draws
// them: an 11 x 8.5 inch page at 100 pixels an inch (1100 x 850), RGB on
// white, antialiased, the same point transform (72 per inch, 10 points
// offset), a solid black line of libPlt's width for pen 1 (0.25 point,
// held to its least width of one pixel), round joins, butt caps, the path
// stroked every 500 segments as libPlt does; then written as PNG.
//   peer_cairo_image w1|w2 N out.png
#include <cairo.h>

#include "workload.h"

namespace {

constexpr int PathSegments = 500;
constexpr int Dpi = 100;
constexpr int Width = 11 * Dpi, Height = 17 * Dpi / 2;
constexpr double Scale = Dpi / 72.0;

double px(float x) { return (72.0f * x + 10.0f) * Scale; }
double py(float y) { return Height - (72.0f * y + 10.0f) * Scale; }  // rows run down

}  // namespace

int main(int argc, char** argv) {
  const peers::Args a = peers::parse(argc, argv, "w1|w2 N out.png");
  const auto t0 = peers::Clock::now();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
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
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, a.out) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  peers::report(t0);
  return ok ? 0 : 1;
}
