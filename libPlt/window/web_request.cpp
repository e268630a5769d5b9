// The browser layer's answer to a request (window/web_request.h).  Every
// check is on the request's own bytes: the Host must name this machine,
// an Origin (a browser's) must be the page's own, scheme, host and port,
// and the token must be given whole.
#include "window/web_request.h"

#include <boost/beast/websocket/rfc6455.hpp>

#include <algorithm>
#include <cctype>

#include "window/web.h"

namespace http = boost::beast::http;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view field(const http::request<http::empty_body>& req, http::field name, bool& present) {
  auto f = req.find(name);
  present = f != req.end();
  return present ? std::string_view(f->value().data(), f->value().size()) : std::string_view();
}

}  // namespace

bool web_authority(std::string_view authority, std::string& name, int& port) {
  std::string_view host = authority, digits;
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(0, close + 1);
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      digits = rest.substr(1);
      if (digits.empty()) return false;
    }
  } else {
    auto colon = authority.find(':');
    if (colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      digits = authority.substr(colon + 1);
      if (digits.empty()) return false;
    }
  }
  if (host.empty()) return false;
  for (char c : host)
    if (c == '/' || c == '?' || c == '#' || c == '@' || c == ' ' || static_cast<unsigned char>(c) < 0x21) return false;
  port = 80;
  if (!digits.empty()) {
    if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    port = std::stoi(std::string(digits));
    if (port > 65535) return false;
  }
  name = lower(host);
  return true;
}

bool web_same_origin(std::string_view origin, std::string_view host) {
  constexpr std::string_view scheme = "http://";
  if (origin.size() < scheme.size() || lower(origin.substr(0, scheme.size())) != scheme) return false;
  std::string origin_name, host_name;
  int origin_port, host_port;
  return web_authority(origin.substr(scheme.size()), origin_name, origin_port) &&
         web_authority(host, host_name, host_port) && origin_name == host_name && origin_port == host_port;
}

// The names a browser may have reached us by: the loopback names, the host
// the program was told to listen on, and this machine's name.  Only the
// name counts: a tunnel (`ssh -L 9000:127.0.0.1:PORT`) changes the port.
bool web_allowed_host(std::string_view name, const WebGate& gate) {
  if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
  if (!gate.listen_host.empty()) {
    std::string listen = lower(gate.listen_host);
    if (name == listen || (listen.find(':') != std::string::npos && name == "[" + listen + "]")) return true;
  }
  return !gate.machine.empty() && name == lower(gate.machine);
}

// Compared in a time that does not tell how much of it matched.
bool web_token_matches(std::string_view query, const std::string& token) {
  constexpr std::string_view key = "token=";
  if (token.empty() || query.substr(0, key.size()) != key) return false;
  std::string_view given = query.substr(key.size());
  if (given.size() != token.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned>(given[i] ^ token[i]);
  return diff == 0;
}

bool web_page_path(std::string_view path, int& number, bool& socket) {
  number = 1;
  if (path.size() > 1 && path[1] >= '1' && path[1] <= '9') {
    std::size_t end = path.find('/', 1);
    if (end == std::string_view::npos || end > 6) return false;
    number = 0;
    for (std::size_t i = 1; i < end; ++i) {
      if (path[i] < '0' || path[i] > '9') return false;
      number = number * 10 + (path[i] - '0');
    }
    path = path.substr(end);
  }
  socket = path == "/socket";
  return socket || path == "/";
}

WebAnswer web_answer(const http::request<http::empty_body>& req, const WebGate& gate) {
  std::string_view target(req.target().data(), req.target().size());
  auto mark = target.find('?');
  std::string_view path = target.substr(0, mark);
  std::string_view query = mark == std::string_view::npos ? "" : target.substr(mark + 1);
  bool has_host, has_origin;
  std::string_view host = field(req, http::field::host, has_host);
  std::string_view origin = field(req, http::field::origin, has_origin);
  std::string name;
  int port;
  bool host_ok = has_host && web_authority(host, name, port) && web_allowed_host(name, gate);
  // No Origin: not a browser, and the token decides.
  bool origin_ok = !has_origin || web_same_origin(origin, host);
  if (!host_ok || !origin_ok) return {WebVerdict::Refused, http::status::forbidden, "Forbidden: not from this machine's page\n"};
  int page = 1;
  bool socket = false;
  if (req.method() != http::verb::get || !web_page_path(path, page, socket))
    return {WebVerdict::Refused, http::status::not_found, "Not found\n"};
  if (!web_token_matches(query, gate.token))
    return {WebVerdict::Refused, http::status::forbidden, "Forbidden: the address needs its token\n"};
  if (!socket) return {WebVerdict::Page, http::status::ok, "", page};
  if (!boost::beast::websocket::is_upgrade(req))
    return {WebVerdict::Refused, http::status::bad_request, "Not a WebSocket request\n"};
  return {WebVerdict::Socket, http::status::switching_protocols, "", page};
}

http::response<http::string_body> web_reply(http::status status, std::string body, const char* type) {
  http::response<http::string_body> response;
  response.result(status);
  response.version(11);
  // No page may show this one in a frame of its own (clickjacking): the
  // content policy says so to today's browsers, X-Frame-Options to older.
  response.set("Content-Security-Policy",
               status == http::status::ok
                   ? "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                     "connect-src 'self'; img-src blob:; frame-ancestors 'none'"
                   : "default-src 'none'; frame-ancestors 'none'");
  response.set("X-Frame-Options", "DENY");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  response.keep_alive(false);
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}
