// What the browser layer answers a request, decided from the request alone:
// the Host must name this machine, a browser's Origin must be the page's
// own (scheme, host and port), the token must be whole; and every reply
// forbids framing.  The live server is tested in test_web_server.cpp and
// in a real browser (browser/browser_test.js).
#include <gtest/gtest.h>

#include <string>

#include "window/web_request.h"

namespace {

namespace http = boost::beast::http;

// Both request tables put this in the query and gate() holds the same string, so they must agree.
// The wrong-token case below writes to index 31, so a shorter token here would make that write out
// of range.
const std::string Token = "0123456789abcdef0123456789abcdef";

// The gate carries no port, which is why Hosts ending in 40213 and in 9000 both pass below.
// "localhost" passes too, although it is not among these values.
WebGate gate() { return WebGate{Token, "127.0.0.1", "node17"}; }

// A null host or origin leaves the header out altogether, which is a different case from sending
// it empty. The tables rely on this for "no Host" and for a client that is no browser.
http::request<http::empty_body> request(const std::string& target, const char* host, const char* origin,
                                        bool upgrade) {
  // Beast writes the HTTP version as major times ten plus minor, so 11 is HTTP/1.1, the least a
  // WebSocket upgrade may use.
  http::request<http::empty_body> r{http::verb::get, target, 11};
  if (host) r.set(http::field::host, host);
  if (origin) r.set(http::field::origin, origin);
  // These four fields together make a GET a WebSocket handshake. Without them the same socket
  // address is expected to get 400 instead of 101.
  if (upgrade) {
    r.set(http::field::connection, "Upgrade");
    r.set(http::field::upgrade, "websocket");
    r.set(http::field::sec_websocket_version, "13");
    r.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  }
  return r;
}

// A Host header names no scheme, so http is taken for it: the https row fails although host and
// port agree. The row with 040213 has the right port by value, so a parser that compared only
// numbers would wrongly accept it.
TEST(WebRequest, OriginIsSchemeHostAndPort) {
  struct Case {
    const char* origin;
    const char* host;
    bool same;
    const char* why;
  } cases[] = {
      {"http://127.0.0.1:40213", "127.0.0.1:40213", true, "the page's own"},
      {"http://127.0.0.1:8000", "127.0.0.1:40213", false, "a page of another port of this machine"},
      {"http://localhost:9000", "localhost:9000", true, "through a tunnel: the same in both"},
      {"http://localhost:9001", "localhost:9000", false, "another port beside the tunnel"},
      {"http://localhost:9000", "127.0.0.1:9000", false, "another host name, the same port"},
      {"https://127.0.0.1:40213", "127.0.0.1:40213", false, "another scheme"},
      {"HTTP://LocalHost:9000", "localhost:9000", true, "scheme and host in any case"},
      {"http://localhost", "localhost:80", true, "no port is port 80"},
      {"http://localhost:80", "localhost", true, "and the other way"},
      {"http://localhost", "localhost:8080", false, "port 80 is not 8080"},
      {"http://[::1]:9000", "[::1]:9000", true, "an IPv6 address in brackets"},
      {"http://[::1]:9001", "[::1]:9000", false, "its port counts too"},
      {"null", "127.0.0.1:40213", false, "a sandboxed frame or a file"},
      {"http://127.0.0.1:40213/", "127.0.0.1:40213", false, "an Origin has no path"},
      {"http://127.0.0.1:040213", "127.0.0.1:40213", false, "no port of six digits"},
      {"http://127.0.0.1:", "127.0.0.1:40213", false, "a colon with no port"},
      {"http://user@127.0.0.1:40213", "127.0.0.1:40213", false, "no user part"},
      {"http://", "127.0.0.1:40213", false, "no host"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the row's text tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(web_same_origin(c.origin, c.host), c.same) << c.why;
}

// Each refused row differs from an accepted one in a single respect, so its status points at the
// check that stopped it: 403 for Host, Origin or token, 404 for the path, 400 for a missing
// upgrade.
TEST(WebRequest, AnswersByHostOriginPathAndToken) {
  const std::string page = "/?token=" + Token, socket = "/socket?token=" + Token;
  std::string wrong = Token;
  // Only the last character changes, from f to e. The length and the first 31 characters still
  // match, so a comparison of the length or of a prefix alone would let this token through.
  wrong[31] = 'e';
  struct Case {
    std::string target;
    const char* host;
    const char* origin;
    bool upgrade;
    WebVerdict verdict;
    // For a socket this is the decision only: 101 is expected of web_answer although no connection
    // exists and no handshake takes place.
    http::status status;
    const char* why;
  } cases[] = {
      {page, "127.0.0.1:40213", nullptr, false, WebVerdict::Page, http::status::ok, "the page with its token"},
      {page, "localhost:9000", nullptr, false, WebVerdict::Page, http::status::ok, "a tunnel's Host: its name counts"},
      {page, "NODE17:40213", nullptr, false, WebVerdict::Page, http::status::ok, "this machine's name"},
      {page, "evil.example:40213", nullptr, false, WebVerdict::Refused, http::status::forbidden, "a foreign Host"},
      {page, nullptr, nullptr, false, WebVerdict::Refused, http::status::forbidden, "no Host"},
      {"/", "127.0.0.1:40213", nullptr, false, WebVerdict::Refused, http::status::forbidden, "no token"},
      {"/?token=" + wrong, "127.0.0.1:40213", nullptr, false, WebVerdict::Refused, http::status::forbidden,
       "a wrong token of the right length"},
      {"/?token=" + Token + "0", "127.0.0.1:40213", nullptr, false, WebVerdict::Refused, http::status::forbidden,
       "a token one digit long"},
      {"/favicon.ico?token=" + Token, "127.0.0.1:40213", nullptr, false, WebVerdict::Refused,
       http::status::not_found, "nothing but the page and the socket"},
      {socket, "127.0.0.1:40213", "http://127.0.0.1:40213", true, WebVerdict::Socket,
       http::status::switching_protocols, "the page's own socket"},
      {socket, "localhost:9000", "http://localhost:9000", true, WebVerdict::Socket,
       http::status::switching_protocols, "the page's socket through a tunnel"},
      {socket, "127.0.0.1:40213", "http://127.0.0.1:8000", true, WebVerdict::Refused, http::status::forbidden,
       "a page of another port of this machine"},
      {socket, "127.0.0.1:40213", "http://evil.example", true, WebVerdict::Refused, http::status::forbidden,
       "a foreign page"},
      {socket, "127.0.0.1:40213", nullptr, true, WebVerdict::Socket, http::status::switching_protocols,
       "no browser: the token decides"},
      {socket, "127.0.0.1:40213", "http://127.0.0.1:40213", false, WebVerdict::Refused, http::status::bad_request,
       "the socket's address without an upgrade"},
      {"/socket", "127.0.0.1:40213", "http://127.0.0.1:40213", true, WebVerdict::Refused, http::status::forbidden,
       "the socket without its token"},
  };
  for (const Case& c : cases) {
    WebAnswer a = web_answer(request(c.target, c.host, c.origin, c.upgrade), gate());
    EXPECT_EQ(a.verdict, c.verdict) << c.why;
    EXPECT_EQ(a.status, c.status) << c.why;
  }
}

// Window N's page is "/N/" ("/" the first's), its socket "socket" beside
// it; a number is written as a browser is given it, without leading
// zeros, in at most five digits.
TEST(WebRequest, EachWindowHasAPageOfItsOwn) {
  // The accepted rows end at 99999, the largest number five digits can hold, and the refused ones
  // begin again at 100000.
  struct Case {
    std::string path;
    bool upgrade;
    WebVerdict verdict;
    // The 0 in the refused rows is a filler and is not compared.
    int page;
  } cases[] = {
      {"/", false, WebVerdict::Page, 1},
      {"/socket", true, WebVerdict::Socket, 1},
      {"/2/", false, WebVerdict::Page, 2},
      {"/2/socket", true, WebVerdict::Socket, 2},
      {"/17/", false, WebVerdict::Page, 17},
      {"/99999/socket", true, WebVerdict::Socket, 99999},
      {"/100000/", false, WebVerdict::Refused, 0},  // six digits
      {"/02/", false, WebVerdict::Refused, 0},
      {"/0/", false, WebVerdict::Refused, 0},
      {"/2", false, WebVerdict::Refused, 0},  // the page of a window is a directory
      {"/2x/", false, WebVerdict::Refused, 0},
      {"/2/favicon.ico", false, WebVerdict::Refused, 0},
      {"/2/3/", false, WebVerdict::Refused, 0},
  };
  for (const Case& c : cases) {
    // Host and token are good in every row and no Origin is sent, so the path and the upgrade
    // alone decide the answer.
    WebAnswer a = web_answer(request(c.path + "?token=" + Token, "127.0.0.1:40213", nullptr, c.upgrade), gate());
    EXPECT_EQ(a.verdict, c.verdict) << c.path;
    // Expecting 404 and not 403 shows that the path was at fault, not the token.
    if (c.verdict == WebVerdict::Refused) {
      EXPECT_EQ(a.status, http::status::not_found) << c.path;
    } else {
      EXPECT_EQ(a.page, c.page) << c.path;
    }
  }
}

// Another site's page may not show the plot in a frame of its own, where
// it could lead the user's clicks: every answer says so, both ways.
TEST(WebRequest, NoReplyMayBeFramed) {
  // One success and two refusals, because the headers must not depend on the status: an error page
  // can be framed as well as the plot.
  for (auto status : {http::status::ok, http::status::forbidden, http::status::not_found}) {
    auto r = web_reply(status, "body", "text/plain; charset=utf-8");
    EXPECT_EQ(r[http::field::x_frame_options], "DENY") << status;
    // Copied into a string so that it can be searched and printed. The search is for a part, which
    // leaves the policy free to hold other directives beside this one.
    std::string policy(r["Content-Security-Policy"]);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos) << status << ": " << policy;
    // "body" is four bytes long. Beast does not set Content-Length when a body is assigned, so
    // this checks that web_reply fills it in.
    EXPECT_EQ(r[http::field::content_length], "4") << status;
  }
}

}  // namespace
