// The browser layer's request handling under libFuzzer.  An input is what
// a neighbour sends down one connection: an HTTP request, read with the
// server's parser and limits, answered by the server's own routine
// (window/web_request.cpp), and, when that lets the socket through, the
// WebSocket handshake and the frames after it, each message decoded and
// delivered into the event queue as a tab's.  All of it runs over Beast's
// in-memory stream, so that no socket, thread or timer is involved.
//
// The judge below holds each answer to rules written out again on their
// own: nothing but the page and its socket, only with the whole token, a
// Host naming this machine and an Origin that is the page's own; every
// reply a well-formed response that forbids framing; what reaches the
// queue within its bounds.  A break of a rule traps, as a crash does.
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <sstream>
#include <string>

#include "window/platform_shared.h"
#include "window/web.h"
#include "window/web_request.h"

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

const WebGate Gate{"0123456789abcdef0123456789abcdef", "127.0.0.1", "node17"};

// The window whose queue a tab's messages reach: a record of no kind, as
// the server hands each tab's messages to its own window's record.
GwxWindow window;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void require(bool rule) {
  if (!rule) __builtin_trap();
}

// The host name of a Host value: before its last colon, unless that colon
// is inside an IPv6 address's brackets.
std::string host_name(std::string_view host) {
  auto colon = host.rfind(':');
  if (colon != std::string_view::npos && host.find(']') != std::string_view::npos && colon < host.find(']'))
    colon = std::string_view::npos;
  return lower(host.substr(0, colon));
}

// The page number of a path "/N/...": N of one to five digits, the first
// not 0; 1 for a path not so numbered, 0 for a number written otherwise.
int page_number(std::string& path) {
  if (path.size() < 2 || !std::isdigit(static_cast<unsigned char>(path[1]))) return 1;
  auto slash = path.find('/', 1);
  if (slash == std::string::npos || path[1] == '0' || slash > 6) return 0;
  int n = std::stoi(path.substr(1, slash - 1));
  path = path.substr(slash);
  return n;
}

// The rules an answer that lets a request through must keep.
void judge_admitted(const http::request<http::empty_body>& req, const WebAnswer& a) {
  std::string target(req.target());
  require(req.method() == http::verb::get);
  // Window N's page is at "/N/" ("/" for the first), its socket beside it.
  int page = page_number(target);
  require(page >= 1 && page == a.page);
  require(target == "/?token=" + Gate.token || target == "/socket?token=" + Gate.token);
  require((a.verdict == WebVerdict::Page) == (target[1] == '?'));
  auto host = req.find(http::field::host);
  require(host != req.end());
  std::string name = host_name(std::string_view(host->value().data(), host->value().size()));
  require(name == "localhost" || name == "127.0.0.1" || name == "[::1]" || name == "node17");
  auto origin = req.find(http::field::origin);
  if (origin != req.end()) {
    // The page's own origin: "http://" and the Host, written the same
    // way but for case, or with the default port on one side only.
    std::string o = lower(std::string_view(origin->value().data(), origin->value().size()));
    std::string h = lower(std::string_view(host->value().data(), host->value().size()));
    require(o == "http://" + h || o == "http://" + h + ":80" || o + ":80" == "http://" + h);
  }
  if (a.verdict == WebVerdict::Socket) require(websocket::is_upgrade(req));
}

// The reply as it goes on the wire, read back by Beast's response parser.
void judge_reply(http::response<http::string_body>& reply, http::status status) {
  std::ostringstream wire;
  wire << reply;
  std::string bytes = wire.str();
  http::response_parser<http::string_body> back;
  back.eager(true);
  beast::error_code ec;
  back.put(boost::asio::buffer(bytes), ec);
  require(!ec && back.is_done());
  const auto& r = back.get();
  require(r.result() == status);
  require(r["X-Frame-Options"] == "DENY");
  require(r["Content-Security-Policy"].find("frame-ancestors 'none'") != beast::string_view::npos);
  require(!r.keep_alive());
}

// What a decoded message may carry (window/web.h).
void judge_input(const WebInput& in) {
  switch (in.kind) {
    case 1: require(in.a >= 1 && in.b >= 1 && in.a <= 32767 && in.b <= 32767); break;
    case 2:
    case 3: require(in.a >= 1 && in.a <= 3); break;
    case 4: require((in.a >= 1 && in.a <= 255 && in.a != 27) || in.a == 377); break;
    case 5: break;
    default: require(false);
  }
}

void judge_queue() {
  std::lock_guard<std::mutex> hold(window.queueLock);
  require(window.queue.count >= 0 && window.queue.count <= MaxQueuedEvents);
  int w = window.queue.size[1], h = window.queue.size[2];
  require(w >= 1 && h >= 1 && w <= WebMaxView && h <= WebMaxView);
}

// The frames after the handshake, as a tab's messages are read.
void read_frames(beast::test::stream& stream, http::request<http::empty_body> req) {
  websocket::stream<beast::test::stream&> ws(stream);
  ws.read_message_max(WebMaxInputMessage);
  beast::error_code ec;
  ws.accept(req, ec);
  if (ec) return;
  beast::flat_buffer input;
  for (int messages = 0; messages < 4096; ++messages) {
    ws.read(input, ec);
    if (ec) return;
    auto data = input.cdata();
    require(data.size() <= WebMaxInputMessage);
    WebInput in;
    if (ws.got_binary() && web_decode_input(static_cast<const std::uint8_t*>(data.data()), data.size(), in)) {
      judge_input(in);
      web_deliver_input(window, in);
      judge_queue();
    }
    input.consume(input.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    gwx_queue_opening(window);
    gwx_queue_ready(window, 665, 514, 0, 0);
    return true;
  }();
  (void)ready;
  boost::asio::io_context io;
  // The server's end of a connection; the neighbour's end takes what the
  // server writes.
  beast::test::stream stream(io), neighbour(io);
  stream.connect(neighbour);
  stream.append(beast::string_view(reinterpret_cast<const char*>(data), size));
  stream.close_remote();  // the neighbour sends nothing more
  // A byte at a time, so that the request's reading ends where the request
  // does and the frames are left to the socket, as a browser's are: it
  // sends none before the handshake is answered.
  stream.read_size(1);
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(WebHeaderLimit);
  beast::error_code ec;
  http::read(stream, buffer, parser, ec);
  if (!ec) {
    const auto& req = parser.get();
    WebAnswer a = web_answer(req, Gate);
    if (a.verdict != WebVerdict::Refused) judge_admitted(req, a);
    if (a.verdict == WebVerdict::Socket) {
      stream.read_size(4096);
      read_frames(stream, parser.release());
    } else {
      auto reply = a.verdict == WebVerdict::Page ? web_reply(http::status::ok, "<!DOCTYPE html>", "text/html")
                                                 : web_reply(a.status, a.text, "text/plain; charset=utf-8");
      judge_reply(reply, a.verdict == WebVerdict::Page ? http::status::ok : a.status);
    }
  }
  gwx_empty_queue(window);
  gwx_queue_ready(window, 665, 514, 0, 0);
  return 0;
}
