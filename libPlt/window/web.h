// The plot window in a web browser: the kind of window (GWX_WEB,
// window/platform_shared.h) that KESTREL_WEB chooses instead of the
// platform's.  One server serves a page and a WebSocket for each window; the page draws on a canvas what the window
// would show and sends clicks, keys, its size and the close button back
// into the event queue (window/platform_shared.h).
//
//   window/web.cpp          the operations below, the server thread and the
//                           tabs (Boost.Beast over Asio)
//   window/web_wire.cpp     the bytes on the socket, both ways
//   window/web_surface.cpp  the picture kept for a tab that comes later
//                           (AGG), and its PNG (libpng)
//   window/web_page/        the page (HTML and script), built in
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "window/gwx_window.h"

// ---- The choice -------------------------------------------------------------------------
// True when KESTREL_WEB is set (read once).
bool gwx_web_chosen();

// Where to listen, from KESTREL_WEB: "PORT" or "HOST:PORT", port 0 for any
// free one, 127.0.0.1 when no host is given.  False for anything else.
struct WebAddress {
  std::string host;
  int port = 0;
};
bool gwx_web_address(std::string_view value, WebAddress& address);

// For tests: the address the first window's page is served at ("" while
// none), a window's own page ("/" for the first window open, "/N/" for
// the N-th open at once; "" for a window not in the browser or not open),
// and the number of tabs connected now, of every window.
std::string gwxWebAddress();
std::string gwxWebPageAddress(GwxWindow* win);
int gwxWebTabs();

// ---- The wire (window/web_wire.cpp) ------------------------------------------------------
// Program to page: binary WebSocket messages, each a run of records, a
// record one opcode byte and its operands, little-endian, positions as
// signed 16-bit pixels.  A run of lines with one pen is one record: 8 bytes
// a segment.
enum WebOp : std::uint8_t {
  WebLines = 1,      // u16 n, n x (x1 y1 x2 y2)
  WebPolyline = 2,   // u16 n, n x (x y)
  WebPolygon = 3,    // u16 n, n x (x y): filled even-odd, then outlined
  WebPen = 4,        // u8 width, u8 style: 0 solid, 1 solid in the background, 2 dotted
  WebColor = 5,      // u8 r g b: pen and fill
  WebBackground = 6, // u8 r g b: erase and style 1
  WebErase = 7,      // u16 w h: the rectangle from the origin, in the background
  WebSize = 8,       // u16 w h: the drawing area
  WebShow = 9,       // the picture drawn so far becomes visible
  WebImage = 10,     // u32 n, n bytes of PNG: the picture to start from
  WebClosed = 11,    // the window was closed by the program
};

// The drawing state every record after it depends on; a tab that starts
// late gets it with the picture.
struct WebPenState {
  int width = 0;
  int pattern = -1;  // as last given: -1 solid, 0 background, else dotted
  int ndash = 0;
  int color = 0xFFFFFF, background = 0;  // 0xRRGGBB
};
int web_pen_style(const WebPenState& pen);

// Appends records to a message being built.  A line continues the lines
// record at the end of out when lines_at says where its count is (and it
// is not full); it returns the new position, or keeps it.
void web_put_line(std::vector<std::uint8_t>& out, std::size_t& lines_at, int x1, int y1, int x2, int y2);
void web_put_points(std::vector<std::uint8_t>& out, WebOp op, const int x[], const int y[], int n);
void web_put_pen(std::vector<std::uint8_t>& out, const WebPenState& pen);
void web_put_rgb(std::vector<std::uint8_t>& out, WebOp op, int rgb);
void web_put_size(std::vector<std::uint8_t>& out, WebOp op, int w, int h);
void web_put_op(std::vector<std::uint8_t>& out, WebOp op);
void web_put_image(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& png);

// Page to program: one record a message.
//   1 view size   u16 w h       the canvas's new size (a window resized by hand)
//   2 press       u8 button, i16 x y
//   3 release     u8 button, i16 x y
//   4 key         u16 code, i16 x y (codes as the window layers give them:
//                 a character of one byte, 1..255 but Escape 27, or the
//                 menu key 377; the one-character key of GETCURSORXY holds
//                 no other, and the X11 window gives no other)
//   5 close       the page's close button (283)
// What a message asks for; false for anything malformed (unknown opcode,
// wrong length, a button outside 1..3, a key not of those codes, a size
// outside 1..32767), which is then ignored.
struct WebInput {
  int kind = 0;  // the record's number
  int a = 0, b = 0, c = 0;  // size: w h; press, release: button x y; key: code x y
};
bool web_decode_input(const std::uint8_t* data, std::size_t n, WebInput& input);
// Carries a decoded message into the window's event queue: a press,
// release, key or close as its event, a size as the drawing area's (with
// its expose event), each side taken up to WebMaxView: a view larger than
// that (a page's forged 32767 x 32767, which would make the kept picture
// 3.2 GB) has a drawing area of WebMaxView, which the page fits into the
// view.
constexpr int WebMaxView = 4096;
void web_deliver_input(GwxWindow& w, const WebInput& input);

// ---- The kept picture (window/web_surface.cpp) ----------------------------------------------
// A raster of a window's drawing area that every message is also drawn
// into, so that a tab that connects later, or was dropped, starts from it
// as a PNG instead of from every record since the last erase: the memory
// kept is this raster, whatever was drawn.  One a window, each with its
// own lock and its own thread, which draws the messages handed to it
// while the server thread serves the tabs.
using WebMessage = std::shared_ptr<const std::vector<std::uint8_t>>;
struct WebPicture;
WebPicture* web_surface_make();
// Ends the picture's thread; what it had not drawn is dropped.
void web_surface_free(WebPicture* k);
// Drops what was handed and not yet drawn, and starts a blank picture.
void web_surface_reset(WebPicture* k, int w, int h, int background);
// For the picture's thread to draw, after what was handed before.  Waits
// only while the messages held undrawn pass their bound (8 MB).
void web_surface_hand(WebPicture* k, const WebMessage& m);
// Waits until everything handed is drawn: before the picture is looked at.
void web_surface_catch_up(WebPicture* k);
// Draws a message now, on the caller's thread (the tests, the fuzzer).
void web_surface_draw(WebPicture* k, const std::uint8_t* data, std::size_t n);
void web_surface_state(WebPicture* k, WebPenState& pen, int& w, int& h);
std::vector<std::uint8_t> web_surface_png(WebPicture* k);
std::vector<unsigned long> web_surface_pixels(WebPicture* k, int x, int y, int w, int h);
// The built-in page (generated at build time from window/web_page/).
extern const char gwxWebPage[];
extern const std::size_t gwxWebPageSize;
