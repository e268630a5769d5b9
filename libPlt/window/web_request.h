// The browser layer's answer to a request (window/web_request.cpp): what a
// request read from a connection is given, decided from the request alone
// and the gate it must pass (the token, the names this machine is reached
// by), and the reply with the headers every answer carries.  The server
// (window/web.cpp) and the request fuzzer (fuzz/web_fuzz.cpp) both go
// through these, so that what is fuzzed is what is served.
#pragma once

#include <boost/beast/http.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// The most a request's line and headers may take; a longer one is closed
// unanswered.
constexpr std::size_t WebHeaderLimit = 8192;
// The most a tab's message may hold: the page's are a few bytes.
constexpr std::size_t WebMaxInputMessage = 64;

// What a request must match.
struct WebGate {
  std::string token;        // 32 hex digits
  std::string listen_host;  // the host KESTREL_WEB named, "" when none
  std::string machine;      // this machine's name
};

enum class WebVerdict {
  Page,    // 200 with the page
  Socket,  // the WebSocket handshake goes on
  Refused, // the status and text below
};
struct WebAnswer {
  WebVerdict verdict = WebVerdict::Refused;
  boost::beast::http::status status = boost::beast::http::status::forbidden;
  const char* text = "";
  int page = 1;  // Page, Socket: the number of the window whose page it is
};
WebAnswer web_answer(const boost::beast::http::request<boost::beast::http::empty_body>& request, const WebGate& gate);

// A reply with the headers every answer carries: never cached, never
// framed, never sniffed, no referrer; the page's own content policy.
boost::beast::http::response<boost::beast::http::string_body> web_reply(boost::beast::http::status status,
                                                                        std::string body, const char* type);

// The parts of the gate, for the tests.
// A Host header's or an Origin's authority: its host name in lower case
// (an IPv6 address in its brackets) and its port, 80 when none is given;
// false for anything that is not one.
bool web_authority(std::string_view authority, std::string& name, int& port);
// The Origin a page served from Host has: "http://" and the same host and
// port.  A page on another port of the same machine is another origin.
bool web_same_origin(std::string_view origin, std::string_view host);
bool web_allowed_host(std::string_view name, const WebGate& gate);
bool web_token_matches(std::string_view query, const std::string& token);
// A page's path: "/" and "/socket" are window 1's, "/N/" and "/N/socket"
// window N's (N of at most five digits, no leading zero).  False for any
// other path.
bool web_page_path(std::string_view path, int& number, bool& socket);
