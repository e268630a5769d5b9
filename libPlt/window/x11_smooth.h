// The smooth window on X11 (KESTREL_SMOOTH=1): the plot window drawn
// antialiased.  Lines, polylines and fills are rasterized with AGG, as the
// PNG device rasterizes them, into an image of the surface's size held by
// the caller; what changed since the last showing is put into the Pixmap
// (through shared memory where the server offers it) when the drawing must
// be seen: at a flush, a cursor read, a read-back or a sync; a repaint
// puts the image into the window itself.  Fills drawn
// one after another meet without a seam (devices/raster_fills.h).
//
// Every operation runs with the surface lock held: in the caller's thread,
// but for smooth_repaint, which the window thread calls.
// Coordinates are the window layer's pixels; a pixel's centre is half a
// pixel from its corner, so that lines along rows and columns stay sharp.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>

struct SmoothSurface;

// True when KESTREL_SMOOTH asks for the smooth window ("1").
bool smooth_requested();
// An image of w x h pixels in `background` (0xRRGGBB).  nullptr, with the
// reason in `why`, on a screen it cannot draw for (not 24-bit TrueColor).
// `errors` is where the connection's error handler puts the last protocol
// error: a shared-memory attach the server refuses falls back to plain
// image transfers.
SmoothSurface* smooth_create(Display* d, Visual* visual, int depth, int w, int h, int background,
                             std::atomic<int>& errors, std::string& why);
// Frees the image; `connected` false when the connection is gone (Xlib then
// sends nothing, and the shared memory is only detached).
void smooth_release(SmoothSurface* s, Display* d, bool connected);
// The pen: width in pixels (0 the thinnest line, drawn one pixel wide),
// dotted (3 on, 3 off, thin) or solid, in colour rgb.
void smooth_pen(SmoothSurface* s, int width, bool dotted, int rgb);
void smooth_line(SmoothSurface* s, int x1, int y1, int x2, int y2);
void smooth_polyline(SmoothSurface* s, const XPoint points[], int n);
// Filled even-odd in fill_rgb; outlined with the pen only when it is wider
// than the thinnest line, which the antialiased edge itself stands for.
void smooth_polygon(SmoothSurface* s, const XPoint points[], int n, int fill_rgb);
// The rectangle from (0, 0) of w x h in rgb: the erase.
void smooth_fill_rect(SmoothSurface* s, int w, int h, int rgb);
// Finishes what is pending and puts what changed into the drawable.
void smooth_show(SmoothSurface* s, Display* d, Drawable to, GC gc);
// A repaint, on the window thread's connection: finishes what is pending
// and puts the whole image into the window, so that a repaint shows all
// that was drawn, as the exact window's does.  (The Pixmap gets its part
// at the next showing.)
void smooth_repaint(SmoothSurface* s, Display* d, Window to, GC gc);
