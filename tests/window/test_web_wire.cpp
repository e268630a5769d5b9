// The browser layer's wire and its address: KESTREL_WEB's forms, the
// records the program sends (8 bytes a segment in a run of lines), and the
// page's messages, decoded with every length and bound checked before they
// reach the event queue.  The page itself is tested in a real browser
// (browser/browser_test.js).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "window/platform_shared.h"
#include "window/web.h"

namespace {

TEST(WebAddress, FormsOfTheSetting) {
  struct Case {
    const char* value;
    bool ok;
    const char* host;
    int port;
  } cases[] = {
      {"0", true, "127.0.0.1", 0},  // any free port, on loopback
      {"8080", true, "127.0.0.1", 8080},
      {"65535", true, "127.0.0.1", 65535},
      {"0.0.0.0:9000", true, "0.0.0.0", 9000},  // every interface, asked for by name
      {"node17:0", true, "node17", 0},
      {"[::1]:9000", true, "::1", 9000},
      {"65536", false, "", 0},  // beyond a port
      {"", false, "", 0},
      {"abc", false, "", 0},
      {"-1", false, "", 0},
      {"9000 ", false, "", 0},
      {":9000", false, "", 0},  // a colon with no host
      {"host:", false, "", 0},
      {"host:port", false, "", 0},
      {"bad/host:9000", false, "", 0},
      {"123456", false, "", 0},
  };
  for (const Case& c : cases) {
    WebAddress a;
    a.host = "unchanged";
    EXPECT_EQ(gwx_web_address(c.value, a), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(a.host, c.host) << c.value;
      EXPECT_EQ(a.port, c.port) << c.value;
    } else {
      EXPECT_EQ(a.host, "unchanged") << c.value;
    }
  }
}

// Lines with one pen make one record: an opcode, a count, then x1 y1 x2 y2
// as little-endian 16-bit pixels, 8 bytes a segment.
TEST(WebWire, LinesShareOneRecordAtEightBytesASegment) {
  std::vector<std::uint8_t> out;
  std::size_t lines_at = 0;
  for (int i = 0; i < 1000; ++i) web_put_line(out, lines_at, i, 2 * i, i + 1, -3);
  ASSERT_EQ(out.size(), 3u + 8u * 1000u);
  EXPECT_EQ(out[0], WebLines);
  EXPECT_EQ(out[1] | (out[2] << 8), 1000);
  // The second segment: 1, 2, 2, -3 (0xFFFD).
  const std::vector<std::uint8_t> second = {1, 0, 2, 0, 2, 0, 0xFD, 0xFF};
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 11, out.begin() + 19), second);
  // A pen change ends the record; the next line starts another.
  web_put_pen(out, WebPenState{});
  lines_at = 0;
  web_put_line(out, lines_at, 0, 0, 1, 1);
  EXPECT_EQ(out.size(), 3u + 8000u + 3u + 3u + 8u);
}

TEST(WebWire, PixelsBeyondSixteenBitsAreHeldAtTheirEnds) {
  std::vector<std::uint8_t> out;
  std::size_t lines_at = 0;
  web_put_line(out, lines_at, 100000, -100000, 32767, -32768);
  const std::vector<std::uint8_t> want = {WebLines, 1, 0, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x80};
  EXPECT_EQ(out, want);
}

// The kept picture strokes a long lines record a run at a time: every
// segment is drawn, the first and last of each run and of the record's
// short last run too.  Segment i is one pixel long, at row 2 (i / 100)
// from column 2 (i % 100): with a pixel's centre half a pixel in, it
// covers most of its two pixels and nothing of the row below.
TEST(WebKeptPicture, EverySegmentOfALongLinesRecordIsDrawn) {
  constexpr int Segments = 5000;  // more than two runs, and a part of one
  WebPicture* picture = web_surface_make();
  web_surface_reset(picture, 200, 100, 0xFFFFFF);
  std::vector<std::uint8_t> record;
  std::size_t lines_at = 0;
  for (int i = 0; i < Segments; ++i) {
    const int x = 2 * (i % 100), y = 2 * (i / 100);
    web_put_line(record, lines_at, x, y, x + 1, y);
  }
  ASSERT_EQ(record[1] | (record[2] << 8), Segments) << "one record";
  web_surface_draw(picture, record.data(), record.size());
  auto dark = [](unsigned long rgb) { return ((rgb >> 16) & 255) < 64 && ((rgb >> 8) & 255) < 64 && (rgb & 255) < 64; };
  for (int i : {0, 1, 2047, 2048, 2049, 4095, 4096, 4097, Segments - 1}) {
    const int x = 2 * (i % 100), y = 2 * (i / 100);
    const auto drawn = web_surface_pixels(picture, x, y, 2, 1);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_TRUE(dark(drawn[0]) && dark(drawn[1])) << "segment " << i << std::hex << ": " << drawn[0] << " " << drawn[1];
    EXPECT_EQ(web_surface_pixels(picture, x, y + 1, 2, 1), std::vector<unsigned long>(2, 0xFFFFFFul))
        << "segment " << i;
  }
  web_surface_free(picture);
}

// The kept picture's thinnest solid line covers what the canvas's
// one-pixel round-capped line covers: every pixel from the first point's
// to the last's, each whole, and nothing of the rows (or columns) beside
// an upright line, since a pixel's centre is half a pixel in and the line
// is one pixel wide.  A segment of no length is its one pixel (the round
// cap's dot); a segment far beyond the picture is clipped to it.
struct ThinCase {
  const char* what;
  int x1, y1, x2, y2;
  std::vector<std::pair<int, int>> dark, clear;
};

TEST(WebKeptPicture, TheThinnestLineCoversItsPointsPixels) {
  const std::vector<ThinCase> cases = {
      {"across", 2, 3, 6, 3, {{2, 3}, {4, 3}, {6, 3}}, {{1, 3}, {7, 3}, {4, 2}, {4, 4}}},
      {"across, backwards", 6, 3, 2, 3, {{2, 3}, {4, 3}, {6, 3}}, {{1, 3}, {7, 3}, {4, 2}, {4, 4}}},
      {"upright", 5, 2, 5, 8, {{5, 2}, {5, 5}, {5, 8}}, {{5, 1}, {5, 9}, {4, 5}, {6, 5}}},
      {"a dot", 10, 10, 10, 10, {{10, 10}}, {{9, 10}, {11, 10}, {10, 9}, {10, 11}}},
      // On the diagonal each pixel's centre is on the line.
      {"diagonal", 20, 20, 25, 25, {{20, 20}, {22, 22}, {25, 25}}, {{20, 23}, {23, 20}, {26, 26}, {19, 19}}},
      {"far beyond the picture", -30000, 12, 30000, 12, {{0, 12}, {20, 12}, {39, 12}}, {{20, 11}, {20, 13}}},
  };
  auto dark = [](unsigned long rgb) { return ((rgb >> 16) & 255) < 64 && ((rgb >> 8) & 255) < 64 && (rgb & 255) < 64; };
  for (const ThinCase& c : cases) {
    WebPicture* picture = web_surface_make();
    web_surface_reset(picture, 40, 30, 0xFFFFFF);  // black pen on white
    std::vector<std::uint8_t> record;
    std::size_t lines_at = 0;
    web_put_line(record, lines_at, c.x1, c.y1, c.x2, c.y2);
    web_surface_draw(picture, record.data(), record.size());
    for (auto [x, y] : c.dark)
      EXPECT_TRUE(dark(web_surface_pixels(picture, x, y, 1, 1)[0])) << c.what << ": (" << x << ", " << y << ")";
    for (auto [x, y] : c.clear)
      EXPECT_EQ(web_surface_pixels(picture, x, y, 1, 1)[0], 0xFFFFFFul) << c.what << ": (" << x << ", " << y << ")";
    web_surface_free(picture);
  }
}

// Messages handed to the picture's thread make the picture they make drawn
// here, pixel for pixel, in order: a later message's colour over an
// earlier's, thin lines and a wide pen's (drawn by the stroker) alike.
// A reset drops what was handed before it.
std::vector<std::uint8_t> crossing_lines(int rgb, int width, int shift) {
  std::vector<std::uint8_t> m;
  WebPenState pen;
  pen.width = width;
  web_put_pen(m, pen);
  web_put_rgb(m, WebColor, rgb);
  std::size_t lines_at = 0;
  for (int i = 0; i < 200; ++i)
    web_put_line(m, lines_at, (i * 7 + shift) % 64, (i * 13) % 48, (i * 11 + 5) % 64, (i * 3 + shift) % 48);
  return m;
}

TEST(WebKeptPicture, WhatItsThreadDrawsIsWhatIsDrawnAtOnce) {
  const std::vector<std::vector<std::uint8_t>> messages = {
      crossing_lines(0xFF0000, 0, 0), crossing_lines(0x00FF00, 3, 1), crossing_lines(0x0000FF, 1, 2)};
  WebPicture* here = web_surface_make();
  WebPicture* handed = web_surface_make();
  web_surface_reset(here, 64, 48, 0);
  web_surface_reset(handed, 64, 48, 0);
  for (const auto& m : messages) {
    web_surface_draw(here, m.data(), m.size());
    web_surface_hand(handed, std::make_shared<const std::vector<std::uint8_t>>(m));
  }
  web_surface_catch_up(handed);
  const auto want = web_surface_pixels(here, 0, 0, 64, 48);
  EXPECT_EQ(web_surface_pixels(handed, 0, 0, 64, 48), want);
  EXPECT_NE(want, std::vector<unsigned long>(want.size(), 0ul)) << "something drawn";

  for (int i = 0; i < 50; ++i)
    web_surface_hand(handed, std::make_shared<const std::vector<std::uint8_t>>(messages[static_cast<std::size_t>(i % 3)]));
  web_surface_reset(handed, 64, 48, 0);
  web_surface_catch_up(handed);
  EXPECT_EQ(web_surface_pixels(handed, 0, 0, 64, 48), std::vector<unsigned long>(64 * 48, 0ul)) << "after the reset";
  // Freed with messages still handed: its thread ends, nothing is drawn after.
  for (int i = 0; i < 50; ++i)
    web_surface_hand(handed, std::make_shared<const std::vector<std::uint8_t>>(messages[0]));
  web_surface_free(handed);
  web_surface_free(here);
}

// The page's messages: the kinds, their exact lengths and bounds.
TEST(WebInput, DecodedWithEveryBoundChecked) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool ok;
    WebInput want;
  } cases[] = {
      {{1, 0x20, 0x03, 0x58, 0x02}, true, {1, 800, 600, 0}},
      {{2, 1, 0x10, 0x00, 0xFF, 0xFF}, true, {2, 1, 16, -1}},  // a press left of the area's top
      {{3, 3, 0x00, 0x00, 0x01, 0x02}, true, {3, 3, 0, 513}},
      {{4, 0x79, 0x01, 5, 0, 6, 0}, true, {4, 377, 5, 6}},  // F10
      {{5}, true, {5, 0, 0, 0}},
      {{}, false, {}},
      {{0}, false, {}},
      {{6}, false, {}},
      {{1, 0, 0, 10, 0}, false, {}},      // a size of 0
      {{1, 0xFF, 0xFF, 10, 0}, false, {}},  // beyond 32767
      {{1, 10, 0, 10}, false, {}},        // cut short
      {{2, 0, 1, 0, 1, 0}, false, {}},    // no button 0
      {{2, 4, 1, 0, 1, 0}, false, {}},    // nor 4
      {{2, 1, 1, 0, 1, 0, 0}, false, {}},  // a byte too many
      {{4, 0, 0, 1, 0, 1, 0}, false, {}},  // no key 0
      // Keys are the codes a window gives: characters of one byte but
      // Escape, and the menu key.  A one-character key would read 32767 as
      // its low byte, 255, a character never typed.
      {{4, 0xFF, 0, 1, 0, 1, 0}, true, {4, 255, 1, 1}},
      {{4, 1, 0, 1, 0, 1, 0}, true, {4, 1, 1, 1}},
      {{4, 27, 0, 1, 0, 1, 0}, false, {}},     // Escape gives nothing
      {{4, 0, 1, 1, 0, 1, 0}, false, {}},      // 256
      {{4, 0x1B, 0x01, 1, 0, 1, 0}, false, {}},  // 283: the close request has its own message
      {{4, 0x78, 0x01, 1, 0, 1, 0}, false, {}},  // 376
      {{4, 0xFF, 0x7F, 1, 0, 1, 0}, false, {}},  // 32767
      {{4, 0, 0x80, 1, 0, 1, 0}, false, {}},  // nor 32768
      {{5, 0}, false, {}},
  };
  for (const Case& c : cases) {
    WebInput in;
    in.kind = -7;
    bool ok = web_decode_input(c.bytes.data(), c.bytes.size(), in);
    EXPECT_EQ(ok, c.ok) << "message of " << c.bytes.size() << " bytes, kind " << (c.bytes.empty() ? -1 : c.bytes[0]);
    if (!c.ok) {
      EXPECT_EQ(in.kind, -7);
      continue;
    }
    EXPECT_EQ(in.kind, c.want.kind);
    EXPECT_EQ(in.a, c.want.a);
    EXPECT_EQ(in.b, c.want.b);
    EXPECT_EQ(in.c, c.want.c);
  }
}

// Delivered, a press, a key and the close button are the events a window
// gives: (4, x, y, button), (2, x, y, code), (2, 0, 0, 283).
TEST(WebInput, DeliveredAsTheWindowsEvents) {
  GwxWindow win;
  web_deliver_input(win, WebInput{2, 3, 40, 50});
  web_deliver_input(win, WebInput{3, 3, 40, 50});
  web_deliver_input(win, WebInput{4, 97, 7, 8});
  web_deliver_input(win, WebInput{5, 0, 0, 0});
  const int want[4][4] = {{4, 40, 50, 3}, {5, 40, 50, 3}, {2, 7, 8, 97}, {2, 0, 0, 283}};
  for (const auto& w : want) {
    int type = 0, x = 0, y = 0, state = 0;
    ASSERT_TRUE(gwxRemEvent(win, type, x, y, state));
    EXPECT_EQ(type, w[0]);
    EXPECT_EQ(x, w[1]);
    EXPECT_EQ(y, w[2]);
    EXPECT_EQ(state, w[3]);
  }
  EXPECT_EQ(GWXNUMEVENTS(&win), 0);
}

// A page that floods the queue while the program takes no events: the
// first MaxQueuedEvents stay, in order, and the rest are dropped.  Taking
// one makes room for one more.  Press i goes at x = i.
TEST(WebInput, AFullQueueKeepsWhatCameFirst) {
  GwxWindow win;
  for (int i = 0; i < MaxQueuedEvents + 1000; ++i) web_deliver_input(win, WebInput{2, 1, i, 0});
  int type = 0, x = -1, y = 0, state = 0;
  ASSERT_TRUE(gwxRemEvent(win, type, x, y, state));
  EXPECT_EQ(x, 0);
  web_deliver_input(win, WebInput{2, 1, 99999, 0});  // the room one taken makes
  web_deliver_input(win, WebInput{2, 1, 88888, 0});  // and no more
  std::vector<int> xs;
  while (GWXGETEVENT(&win, 4, x, y, state) == 0) xs.push_back(x);
  ASSERT_EQ(xs.size(), static_cast<std::size_t>(MaxQueuedEvents));
  EXPECT_EQ(xs.front(), 1);
  EXPECT_EQ(xs[MaxQueuedEvents - 2], MaxQueuedEvents - 1);
  EXPECT_EQ(xs.back(), 99999);
  EXPECT_EQ(GWXNUMEVENTS(&win), 0);
}

// Each window's queue has a bound of its own: one window's flood leaves
// another's room.
TEST(WebInput, OneWindowsFloodLeavesAnotherRoom) {
  GwxWindow flooded, quiet;
  for (int i = 0; i < MaxQueuedEvents + 10; ++i) web_deliver_input(flooded, WebInput{2, 1, i, 0});
  web_deliver_input(quiet, WebInput{2, 2, 7, 8});
  int type = 0, x = 0, y = 0, state = 0;
  ASSERT_TRUE(gwxRemEvent(quiet, type, x, y, state));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(state, 2);
  gwx_empty_queue(flooded);
  EXPECT_EQ(GWXNUMEVENTS(&flooded), 0);
}

// A view beyond WebMaxView a side is taken at WebMaxView.
TEST(WebInput, AViewIsHeldTo4096PixelsASide) {
  GwxWindow win;
  gwx_queue_opening(win);
  gwx_queue_ready(win, 665, 514, 0, 0);
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {{32767, 32767, 4096, 4096}, {1000, 760, 1000, 760}, {4097, 1, 4096, 1}, {1, 30000, 1, 4096}};
  for (const Case& c : cases) {
    web_deliver_input(win, WebInput{1, c.w, c.h, 0});
    int w = 0, h = 0;
    gwx_recorded_size(win, w, h);
    EXPECT_EQ(w, c.want_w) << c.w << " x " << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << " x " << c.h;
  }
  gwx_mark_closed(win);
  gwx_empty_queue(win);
}

}  // namespace
