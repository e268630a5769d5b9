// The bytes between the browser layer and its page (window/web.h): records
// put into the messages the program sends, and the page's messages taken
// apart with every length checked before it is read.
#include <algorithm>
#include <cctype>
#include <string>

#include "window/platform_shared.h"
#include "window/web.h"

namespace {

// In a WebLines record the same limit counts segments, each two points; the next segment then
// starts a new record.
constexpr std::size_t MaxRecordPoints = 65535;  // a u16 count

void put_u8(std::vector<std::uint8_t>& out, int v) { out.push_back(static_cast<std::uint8_t>(v)); }
// Low byte first, the order get_u16 reads: 300 goes out as 44, 1.
void put_u16(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 255));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 255));
}
// Pixels beyond what 16 bits hold lie far outside any drawing area; the
// line keeps its direction well enough there to cross the area as before.
void put_i16(std::vector<std::uint8_t>& out, int v) { put_u16(out, std::clamp(v, -32768, 32767) & 0xFFFF); }

bool all_digits(std::string_view s) {
  return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads two bytes unchecked, so the caller must know both are there.
int get_u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
int get_i16(const std::uint8_t* p) {
  int v = get_u16(p);
  return v >= 32768 ? v - 65536 : v;
}

}  // namespace

// A dash count outranks the pattern: with ndash 2 and pattern 0 the result is 2, not 1.
int web_pen_style(const WebPenState& pen) {
  if (pen.ndash != 0) return 2;
  return pen.pattern == 0 ? 1 : 0;
}

// Successive segments share one record: op byte, u16 count, 8 bytes a segment. The caller keeps
// lines_at, the offset of the count, between calls.
void web_put_line(std::vector<std::uint8_t>& out, std::size_t& lines_at, int x1, int y1, int x2, int y2) {
  // The bounds tests come first, so a stale lines_at cannot read outside the buffer. The size test
  // then shows that nothing was put after the record: with lines_at 1 and count 2, out must hold 1
  // + 2 + 16 = 19 bytes.
  bool continues = lines_at + 2 <= out.size() && lines_at >= 1 && out[lines_at - 1] == WebLines &&
                   static_cast<std::size_t>(get_u16(&out[lines_at])) < MaxRecordPoints &&
                   out.size() == lines_at + 2 + 8 * static_cast<std::size_t>(get_u16(&out[lines_at]));
  if (!continues) {
    put_u8(out, WebLines);
    lines_at = out.size();
    put_u16(out, 0);
  }
  // The count is raised in place; the limit tested above keeps it within two bytes.
  int n = get_u16(&out[lines_at]) + 1;
  out[lines_at] = static_cast<std::uint8_t>(n & 255);
  out[lines_at + 1] = static_cast<std::uint8_t>(n >> 8);
  put_i16(out, x1);
  put_i16(out, y1);
  put_i16(out, x2);
  put_i16(out, y2);
}

void web_put_points(std::vector<std::uint8_t>& out, WebOp op, const int x[], const int y[], int n) {
  // A negative n writes an empty record; points past the limit are dropped, so the count matches
  // the pairs that follow.
  int m = std::clamp(n, 0, static_cast<int>(MaxRecordPoints));
  put_u8(out, op);
  put_u16(out, m);
  for (int i = 0; i < m; ++i) {
    put_i16(out, x[i]);
    put_i16(out, y[i]);
  }
}

void web_put_pen(std::vector<std::uint8_t>& out, const WebPenState& pen) {
  put_u8(out, WebPen);
  // Clamped because put_u8 keeps the low byte alone: 300 would become 44.
  put_u8(out, std::clamp(pen.width, 0, 255));
  put_u8(out, web_pen_style(pen));
}

void web_put_rgb(std::vector<std::uint8_t>& out, WebOp op, int rgb) {
  put_u8(out, op);
  put_u8(out, (rgb >> 16) & 255);
  put_u8(out, (rgb >> 8) & 255);
  put_u8(out, rgb & 255);
}

void web_put_size(std::vector<std::uint8_t>& out, WebOp op, int w, int h) {
  put_u8(out, op);
  put_u16(out, std::clamp(w, 0, 65535));
  put_u16(out, std::clamp(h, 0, 65535));
}

void web_put_op(std::vector<std::uint8_t>& out, WebOp op) { put_u8(out, op); }

void web_put_image(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& png) {
  put_u8(out, WebImage);
  auto n = static_cast<std::uint32_t>(png.size());
  // The length goes low byte first, so 70000 is sent as 112, 17, 1, 0.
  for (int i = 0; i < 4; ++i) put_u8(out, static_cast<int>((n >> (8 * i)) & 255));
  out.insert(out.end(), png.begin(), png.end());
}

// Each kind has one exact length, and a longer message is refused as well. The result is built in
// a local, so input is unchanged when this returns false.
bool web_decode_input(const std::uint8_t* data, std::size_t n, WebInput& input) {
  if (!data || n < 1) return false;
  WebInput in;
  in.kind = data[0];
  switch (in.kind) {
    case 1:  // view size
      if (n != 5) return false;
      in.a = get_u16(data + 1);
      in.b = get_u16(data + 3);
      if (in.a < 1 || in.b < 1 || in.a > 32767 || in.b > 32767) return false;
      break;
    case 2:  // press
    case 3:  // release
      if (n != 6) return false;
      in.a = data[1];
      if (in.a < 1 || in.a > 3) return false;
      in.b = get_i16(data + 2);
      in.c = get_i16(data + 4);
      break;
    case 4:  // key
      if (n != 7) return false;
      in.a = get_u16(data + 1);
      // 377 is why the code takes two bytes (121, 1); the Win32 window procedure queues the same
      // code for the keyboard menu and also drops 27.
      if (!((in.a >= 1 && in.a <= 255 && in.a != 27) || in.a == 377)) return false;
      in.b = get_i16(data + 3);
      in.c = get_i16(data + 5);
      break;
    case 5:  // close button
      if (n != 1) return false;
      break;
    default:
      return false;
  }
  input = in;
  return true;
}

// Kinds become the queue's event types: press 4, release 5, key 2. The close button is queued as
// key 283 at 0,0, as WM_CLOSE is on Win32.
void web_deliver_input(GwxWindow& w, const WebInput& in) {
  switch (in.kind) {
    case 1: {
      int width, height;
      gwx_report_size(w, std::min(in.a, WebMaxView), std::min(in.b, WebMaxView), width, height);
      break;
    }
    case 2:
      gwxAddEvent(w, 4, in.b, in.c, in.a);
      break;
    case 3:
      gwxAddEvent(w, 5, in.b, in.c, in.a);
      break;
    case 4:
      gwxAddEvent(w, 2, in.b, in.c, in.a);
      break;
    case 5:
      gwxAddEvent(w, 2, 0, 0, 283);
      break;
    default:
      break;
  }
}

// Takes "8080", "host:8080" or "[::1]:8080"; address is written on success alone.
bool gwx_web_address(std::string_view value, WebAddress& address) {
  WebAddress a;
  a.host = "127.0.0.1";
  std::string_view port = value;
  // The last colon splits off the port, so those inside an IPv6 host stay with the host.
  auto colon = value.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (host.empty() || host.size() > 253) return false;
    for (char c : host)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
    a.host = std::string(host);
    port = value.substr(colon + 1);
  }
  // At most five digits pass, so stoi cannot throw; 99999 gets this far and fails the range test
  // below.
  if (!all_digits(port)) return false;
  a.port = std::stoi(std::string(port));
  if (a.port > 65535) return false;
  address = a;
  return true;
}
