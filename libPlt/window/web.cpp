// The browser layer's operations and its server (window/web.h), over
// Boost.Beast and Asio.
//
// The program's drawing calls only append records to one outgoing buffer
// and, when it was empty, post a wake-up to the server thread; they never
// touch a socket and never wait for a tab.  The server thread takes the
// buffer as one message, queues it for every tab and holds it for the
// kept picture (window/web_surface.cpp), drawn when it is looked at.  A tab whose queue
// grows past TabBacklog bytes (it reads too slowly, or a background tab
// stopped reading) has its queue dropped and, once its socket has taken
// what was in flight, gets the kept picture as a PNG and goes on from
// there; so does a tab that connects, or reloads.
//
// Who owns what:
//   gwxWeb      choice, address, token, pen state, window open  caller's thread only
//   gwxOut      outgoing buffer, its lines record, wake-up      outgoing lock
//               posted, the count of wake-ups handled
//   gwxServer   io_context, acceptor, tabs and their queues,    server thread only (the
//               the kept picture                                caller creates and joins it)
//   gwxQueue    events, drawing-area size, ready, gone          queue lock (window/platform_shared.h)
// Locks: the outgoing lock is never held while another is taken.  The
// caller waits for the server thread only when the outgoing buffer is
// full (the server thread is drawing the previous one: never a tab), at
// GWXCLOSE (bounded by CloseMillis) and in the tests' read-back.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

#include "console/console.h"
#include "window/platform_shared.h"
#include "window/web.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr int NominalScreenWidth = 1024, NominalScreenHeight = 768;
constexpr int ReportedDepth = 8;
constexpr std::size_t OutgoingCap = 1u << 20;  // bytes the caller may run ahead of the server thread
// The caller wakes the server thread once this much is waiting, or at a
// flush, a cursor read or a close; a tick takes what is left.  Woken at
// every record the server thread took a few hundred bytes at a time, and
// the page drew a million segments as fifteen thousand strokes.
constexpr std::size_t WakeBytes = 64u << 10;
constexpr auto TickInterval = std::chrono::milliseconds(20);
constexpr std::size_t TabBacklog = 2u << 20;   // bytes queued for one tab before it is resynced
// Bytes of messages held undrawn by the kept picture (see draw_undrawn).
constexpr std::size_t PictureBacklog = 8u << 20;
constexpr std::size_t MessageOverhead = 64;    // a held message's own record, counted against it
constexpr int MaxTabs = 16;
constexpr int CloseMillis = 300;               // longest wait for the tabs at a close
constexpr std::size_t MaxInputMessage = 64;    // the page's messages are a few bytes
constexpr auto RequestTimeout = std::chrono::seconds(10);

// ---- The caller's record (caller's thread only) --------------------------------------------
struct WebCaller {
  bool unusable = false;  // a bad value, or no port to listen on: no window
  bool announced = false;
  WebAddress address;
  tcp::endpoint bound;  // where the first window listened: later windows listen there again
  std::string token;    // 32 hex digits
  bool open = false;
  WebPenState pen;
  std::thread thread;
};
WebCaller gwxWeb;

// ---- The outgoing buffer (outgoing lock) ------------------------------------------------------
struct Outgoing {
  std::vector<std::uint8_t> pending;
  std::size_t lines_at = 0;  // where the count of the lines record at its end is, or 0
  bool wake_posted = false;
  unsigned long long marks_asked = 0, marks_done = 0;  // gwxSync's and gwxSettle's
};
std::mutex gwxOutLock;
std::condition_variable gwxOutCond;
Outgoing gwxOut;

// ---- The server (server thread, while it runs) ------------------------------------------------
struct Tab;
struct Server {
  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> tick;
  std::vector<std::shared_ptr<Tab>> tabs;
  std::atomic<int> tab_count{0};
  bool closing = false;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> undrawn;  // not yet in the kept picture
  std::size_t undrawn_bytes = 0;
  GwxWindow* window = nullptr;  // whose events the tabs bring; set while no server thread runs
};
Server gwxServer;

using Message = std::shared_ptr<const std::vector<std::uint8_t>>;

void window_message(const std::string& text) { console_window_message(text); }

// ---- Address, token, host names -------------------------------------------------------------

std::string fresh_token() {
  std::random_device source;
  static const char hex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 4; ++i) {
    auto word = static_cast<std::uint32_t>(source());
    for (int k = 0; k < 8; ++k) t += hex[(word >> (4 * k)) & 15];
  }
  return t;
}

std::string machine_name() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || !name[0]) return "NODE";
  return name;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The host name of a Host header or of an Origin's authority, without the
// port (a tunnel, `ssh -L 9000:127.0.0.1:PORT`, changes the port).
std::string host_name_of(std::string_view authority) {
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    return close == std::string_view::npos ? std::string() : lower(authority.substr(0, close + 1));
  }
  return lower(authority.substr(0, authority.find(':')));
}

// The names a browser may have reached us by: the loopback names, the host
// the program was told to listen on, and this machine's name.
bool allowed_host(const std::string& name) {
  if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return true;
  if (!gwxWeb.address.host.empty() && name == lower(gwxWeb.address.host)) return true;
  return name == lower(machine_name());
}

bool allowed_origin(std::string_view origin) {
  if (origin.empty()) return true;  // not a browser: the token decides
  constexpr std::string_view scheme = "http://";
  if (origin.substr(0, scheme.size()) != scheme) return false;
  return allowed_host(host_name_of(origin.substr(scheme.size())));
}

// Compared in a time that does not tell how much of it matched.
bool token_matches(std::string_view query) {
  constexpr std::string_view key = "token=";
  if (query.substr(0, key.size()) != key) return false;
  std::string_view given = query.substr(key.size());
  if (given.size() != gwxWeb.token.size()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned>(given[i] ^ gwxWeb.token[i]);
  return diff == 0;
}

// ---- Tabs (server thread) ---------------------------------------------------------------------
void send_to(const std::shared_ptr<Tab>& tab, const Message& m);
void draw_undrawn();
void drain();
Message picture_message();
void drop_tab(const Tab* tab);

struct Tab : std::enable_shared_from_this<Tab> {
  explicit Tab(tcp::socket s) : ws(std::move(s)) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer input;
  std::deque<Message> queue;  // the front is being written
  std::size_t queued = 0;
  bool writing = false;
  bool resync = false;  // its queue was dropped: the picture comes next
  bool closing = false;  // the window closed: the socket closes once the queue is out
  bool gone = false;

  void start(http::request<http::empty_body> request) {
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(MaxInputMessage);
    ws.binary(true);
    beast::get_lowest_layer(ws).expires_never();
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->finish();
      send_to(self, picture_message());
      self->read();
    });
  }
  void read() {
    ws.async_read(input, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      auto data = self->input.cdata();
      WebInput in;
      if (self->ws.got_binary() &&
          web_decode_input(static_cast<const std::uint8_t*>(data.data()), data.size(), in)) {
        web_deliver_input(*gwxServer.window, in);
        if (in.kind == 1) {
          // Every tab shows the drawing area at the size the latest view gave it.
          int w, h;
          gwx_recorded_size(*gwxServer.window, w, h);
          std::vector<std::uint8_t> size;
          web_put_size(size, WebSize, w, h);
          std::lock_guard<std::mutex> hold(gwxOutLock);
          gwxOut.pending.insert(gwxOut.pending.end(), size.begin(), size.end());
          gwxOut.lines_at = 0;
          if (!gwxOut.wake_posted) {
            gwxOut.wake_posted = true;
            asio::post(*gwxServer.io, drain);
          }
        }
      }
      self->input.consume(self->input.size());
      self->read();
    });
  }
  void write() {
    if (writing || queue.empty() || gone) return;
    writing = true;
    ws.async_write(asio::buffer(*queue.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->writing = false;
      if (ec) return self->finish();
      self->queued -= self->queue.front()->size();
      self->queue.pop_front();
      if (self->resync && self->queue.empty()) {
        self->resync = false;
        self->queue.push_back(picture_message());
        self->queued += self->queue.back()->size();
      }
      if (self->closing && self->queue.empty()) return self->close();
      self->write();
    });
  }
  void close() {
    ws.async_close(websocket::close_code::going_away, [self = shared_from_this()](beast::error_code) {
      self->finish();
    });
  }
  void finish() {
    if (gone) return;
    gone = true;
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().close(ignored);
    drop_tab(this);
  }
};

void drop_tab(const Tab* tab) {
  auto& tabs = gwxServer.tabs;
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(), [tab](const auto& t) { return t.get() == tab; }),
             tabs.end());
  gwxServer.tab_count.store(static_cast<int>(tabs.size()));
  if (gwxServer.closing && tabs.empty()) gwxServer.io->stop();
}

// A message for one tab.  Past its backlog the tab's queue is dropped,
// all but what is being written, and the picture follows once that is out.
void send_to(const std::shared_ptr<Tab>& tab, const Message& m) {
  if (tab->gone) return;
  if (tab->resync) return;
  if (tab->queued + m->size() > TabBacklog && !tab->queue.empty()) {
    while (tab->queue.size() > (tab->writing ? 1u : 0u)) {
      tab->queued -= tab->queue.back()->size();
      tab->queue.pop_back();
    }
    tab->resync = true;
    if (!tab->writing) {
      tab->resync = false;
      tab->queue.push_back(picture_message());
      tab->queued += tab->queue.back()->size();
      tab->write();
    }
    return;
  }
  tab->queue.push_back(m);
  tab->queued += m->size();
  tab->write();
}

// The kept picture and the state that the records after it need.
Message picture_message() {
  draw_undrawn();
  WebPenState pen;
  int w, h;
  web_surface_state(pen, w, h);
  auto m = std::make_shared<std::vector<std::uint8_t>>();
  web_put_size(*m, WebSize, w, h);
  web_put_image(*m, web_surface_png());
  web_put_rgb(*m, WebColor, pen.color);
  web_put_rgb(*m, WebBackground, pen.background);
  web_put_pen(*m, pen);
  web_put_op(*m, WebShow);
  return m;
}

// The kept picture is brought up to date only when it is looked at: the
// messages since it was last drawn are held (the tabs' queues share them)
// and drawn when a tab needs the picture, a read-back waits for it, or
// they pass PictureBacklog bytes.  Drawing them as they come cost the
// program as much as the drawing itself (AGG's antialiased strokes on this
// thread while the caller's buffer fills); a plot of a million segments
// now draws nothing here unless a tab comes late, and what is held stays
// bounded.
void draw_undrawn() {
  for (const auto& m : gwxServer.undrawn) web_surface_draw(m->data(), m->size());
  gwxServer.undrawn.clear();
  gwxServer.undrawn_bytes = 0;
}

void hold_undrawn(const Message& m) {
  gwxServer.undrawn.push_back(m);
  gwxServer.undrawn_bytes += m->size() + MessageOverhead;
  if (gwxServer.undrawn_bytes > PictureBacklog) draw_undrawn();
}

// What the caller appended, as one message to the picture and every tab.
void drain() {
  std::vector<std::uint8_t> batch;
  unsigned long long marks, marks_done;
  {
    std::lock_guard<std::mutex> hold(gwxOutLock);
    batch.swap(gwxOut.pending);
    // Room for a whole buffer at once: growing it by doubling would copy
    // it and leave the smaller blocks behind.
    gwxOut.pending.reserve(OutgoingCap + (64u << 10));
    gwxOut.lines_at = 0;
    gwxOut.wake_posted = false;
    marks = gwxOut.marks_asked;
    marks_done = gwxOut.marks_done;
  }
  gwxOutCond.notify_all();
  if (!batch.empty()) {
    // A buffer is taken with room for a whole one: a short message is held
    // in a vector of its own size.
    auto m = batch.capacity() > 2 * batch.size()
                 ? std::make_shared<const std::vector<std::uint8_t>>(batch.begin(), batch.end())
                 : std::make_shared<const std::vector<std::uint8_t>>(std::move(batch));
    hold_undrawn(m);
    auto tabs = gwxServer.tabs;
    for (auto& t : tabs) send_to(t, m);
  }
  // A read-back (the tests', gwxSync) looks at the kept picture.
  if (marks > marks_done) draw_undrawn();
  {
    std::lock_guard<std::mutex> hold(gwxOutLock);
    gwxOut.marks_done = std::max(gwxOut.marks_done, marks);
  }
  gwxOutCond.notify_all();
}

// ---- Requests (server thread) ------------------------------------------------------------------
struct Request : std::enable_shared_from_this<Request> {
  explicit Request(tcp::socket s) : stream(std::move(s)) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  http::response<http::string_body> response;

  void start() {
    parser.header_limit(8192);
    stream.expires_after(RequestTimeout);
    http::async_read(stream, buffer, parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->answer();
    });
  }
  void reply(http::status status, std::string body, const char* type = "text/plain; charset=utf-8") {
    response.result(status);
    if (status == http::status::ok)
      response.set("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                   "connect-src 'self'; img-src blob:");
    response.version(11);
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.keep_alive(false);
    response.body() = std::move(body);
    response.prepare_payload();
    http::async_write(stream, response, [self = shared_from_this()](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }
  void answer() {
    const auto& req = parser.get();
    std::string_view target(req.target().data(), req.target().size());
    std::string_view path = target.substr(0, target.find('?'));
    std::string_view query = target.find('?') == std::string_view::npos ? "" : target.substr(target.find('?') + 1);
    auto host = req.find(http::field::host);
    auto origin = req.find(http::field::origin);
    bool host_ok = host != req.end() && allowed_host(host_name_of(std::string_view(host->value().data(), host->value().size())));
    bool origin_ok = origin == req.end() || allowed_origin(std::string_view(origin->value().data(), origin->value().size()));
    if (!host_ok || !origin_ok) return reply(http::status::forbidden, "Forbidden: not from this machine's page\n");
    if (req.method() != http::verb::get || (path != "/" && path != "/socket"))
      return reply(http::status::not_found, "Not found\n");
    if (!token_matches(query)) return reply(http::status::forbidden, "Forbidden: the address needs its token\n");
    if (path == "/") return reply(http::status::ok, std::string(gwxWebPage, gwxWebPageSize), "text/html; charset=utf-8");
    if (!websocket::is_upgrade(req)) return reply(http::status::bad_request, "Not a WebSocket request\n");
    if (static_cast<int>(gwxServer.tabs.size()) >= MaxTabs)
      return reply(http::status::service_unavailable, "Too many tabs\n");
    auto tab = std::make_shared<Tab>(stream.release_socket());
    gwxServer.tabs.push_back(tab);
    gwxServer.tab_count.store(static_cast<int>(gwxServer.tabs.size()));
    tab->start(parser.release());
  }
};

// What waits below WakeBytes goes out within a tick.
void start_tick() {
  gwxServer.tick->expires_after(TickInterval);
  gwxServer.tick->async_wait([](beast::error_code e) {
    if (e || gwxServer.closing) return;
    bool waiting;
    {
      std::lock_guard<std::mutex> hold(gwxOutLock);
      waiting = !gwxOut.pending.empty() && !gwxOut.wake_posted;
    }
    if (waiting) drain();
    start_tick();
  });
}

void accept_next() {
  gwxServer.acceptor->async_accept([](beast::error_code ec, tcp::socket s) {
    if (ec) return;  // closed
    std::make_shared<Request>(std::move(s))->start();
    accept_next();
  });
}

// ---- Listening (caller's thread, before the server thread runs) --------------------------------
bool resolve(const WebAddress& a, tcp::endpoint& where, std::string& why) {
  beast::error_code ec;
  auto ip = asio::ip::make_address(a.host, ec);
  if (!ec) {
    where = tcp::endpoint(ip, static_cast<unsigned short>(a.port));
    return true;
  }
  asio::io_context io;
  tcp::resolver r(io);
  auto found = r.resolve(a.host, std::to_string(a.port), ec);
  if (ec || found.empty()) {
    why = ec ? ec.message() : "no address";
    return false;
  }
  where = found.begin()->endpoint();
  return true;
}

bool listen_at(const tcp::endpoint& where, std::string& why) {
  gwxServer.io = std::make_unique<asio::io_context>(1);
  gwxServer.acceptor = std::make_unique<tcp::acceptor>(*gwxServer.io);
  beast::error_code ec;
  gwxServer.acceptor->open(where.protocol(), ec);
#ifndef _WIN32
  // A program that ends and starts again finds its port at once; on
  // Windows the same option would let a second program share the port.
  if (!ec) gwxServer.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
#endif
  if (!ec) gwxServer.acceptor->bind(where, ec);
  if (!ec) gwxServer.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    why = ec.message();
    gwxServer.acceptor.reset();
    gwxServer.io.reset();
    return false;
  }
  gwxWeb.bound = gwxServer.acceptor->local_endpoint(ec);
  return true;
}

void announce() {
  std::string host = gwxWeb.bound.address().to_string();
  if (gwxWeb.bound.address().is_v6()) host = "[" + host + "]";
  std::string port = std::to_string(gwxWeb.bound.port());
  std::string path = "/?token=" + gwxWeb.token;
  std::string reach = gwxWeb.bound.address().is_unspecified() ? "127.0.0.1" : host;
  window_message("Kestrel.gwxopen: plot window at http://" + (gwxWeb.bound.address().is_unspecified() ? machine_name() : host) +
                 ":" + port + path);
  window_message("Kestrel.gwxopen: from another machine: ssh -N -L " + port + ":" + reach + ":" + port + " " +
                 machine_name() + "   then open http://localhost:" + port + path);
}

// No window can be had: the program goes on without one, the cursor
// reading as a close, as after a lost display.
void give_up(GwxWindow& w, const std::string& why) {
  window_message("Kestrel.gwxopen: " + why + "; no plot window");
  gwxWeb.unusable = true;
  gwx_mark_gone(w);
}

void first_open(GwxWindow& win) {
  const char* value = std::getenv("KESTREL_WEB");
  if (!gwx_web_address(value ? value : "", gwxWeb.address))
    return give_up(win, std::string("KESTREL_WEB=\"") + (value ? value : "") + "\" is not PORT or HOST:PORT");
  tcp::endpoint where;
  std::string why;
  if (!resolve(gwxWeb.address, where, why))
    return give_up(win, "cannot find the address " + gwxWeb.address.host + " (" + why + ")");
  if (!listen_at(where, why))
    return give_up(win, "cannot listen on " + gwxWeb.address.host + ":" + std::to_string(gwxWeb.address.port) + " (" +
                   why + ")");
  gwxWeb.token = fresh_token();
  announce();
  gwxWeb.announced = true;
}

// ---- The outgoing buffer (caller's thread) -------------------------------------------------------
// Runs f on the buffer and wakes the server thread once WakeBytes wait.
// A caller that is a whole buffer ahead of the server thread waits for it
// to take the buffer.
template <typename Append>
void append(Append f) {
  bool post = false;
  {
    std::unique_lock<std::mutex> hold(gwxOutLock);
    if (gwxOut.pending.size() >= OutgoingCap)
      gwxOutCond.wait(hold, [] { return gwxOut.pending.size() < OutgoingCap; });
    f(gwxOut.pending);
    if (!gwxOut.wake_posted && gwxOut.pending.size() >= WakeBytes) {
      gwxOut.wake_posted = true;
      post = true;
    }
  }
  if (post) asio::post(*gwxServer.io, drain);
}

void append_op(WebOp op) {
  append([op](auto& out) {
    web_put_op(out, op);
    gwxOut.lines_at = 0;
  });
}

void append_pen() {
  WebPenState pen = gwxWeb.pen;
  append([pen](auto& out) {
    web_put_pen(out, pen);
    gwxOut.lines_at = 0;
  });
}

void append_rgb(WebOp op, int rgb) {
  append([op, rgb](auto& out) {
    web_put_rgb(out, op, rgb);
    gwxOut.lines_at = 0;
  });
}

void append_size(WebOp op, int w, int h) {
  append([op, w, h](auto& out) {
    web_put_size(out, op, w, h);
    gwxOut.lines_at = 0;
  });
}

// A polyline or polygon record: the lines record before it is ended.
void append_points(WebOp op, const int x[], const int y[], int n) {
  append([&](auto& out) {
    web_put_points(out, op, x, y, n);
    gwxOut.lines_at = 0;
  });
}

// Hands what was appended to the server thread now.
void wake_server() {
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(gwxOutLock);
    if (!gwxOut.wake_posted) {
      gwxOut.wake_posted = true;
      post = true;
    }
  }
  if (post) asio::post(*gwxServer.io, drain);
}

// Waits until the server thread has handled everything appended so far.
bool wait_for_server(int millis) {
  unsigned long long target;
  {
    std::lock_guard<std::mutex> hold(gwxOutLock);
    target = ++gwxOut.marks_asked;
  }
  asio::post(*gwxServer.io, drain);
  std::unique_lock<std::mutex> hold(gwxOutLock);
  return gwxOutCond.wait_for(hold, std::chrono::milliseconds(millis),
                             [target] { return gwxOut.marks_done >= target; });
}

// The tabs are told, their sockets closed, and the server thread ends; a
// tab that does not read is not waited for beyond CloseMillis.
void stop_server() {
  asio::post(*gwxServer.io, [] {
    gwxServer.closing = true;
    beast::error_code ignored;
    gwxServer.acceptor->close(ignored);
    // What was drawn last goes out first, then the word that the window closed.
    drain();
    auto closed = std::make_shared<const std::vector<std::uint8_t>>(1, WebClosed);
    auto tabs = gwxServer.tabs;
    for (auto& t : tabs) {
      send_to(t, closed);
      t->closing = true;
    }
    if (gwxServer.tabs.empty()) return gwxServer.io->stop();
    auto timer = std::make_shared<asio::steady_timer>(*gwxServer.io, std::chrono::milliseconds(CloseMillis));
    timer->async_wait([timer](beast::error_code) { gwxServer.io->stop(); });
  });
  gwxWeb.thread.join();
  for (auto& t : gwxServer.tabs) {
    beast::error_code ignored;
    beast::get_lowest_layer(t->ws).socket().close(ignored);
  }
  gwxServer.tabs.clear();
  gwxServer.tab_count.store(0);
  gwxServer.tick.reset();
  gwxServer.undrawn.clear();
  gwxServer.undrawn_bytes = 0;
  gwxServer.acceptor.reset();
  gwxServer.io.reset();
  gwxServer.closing = false;
}

// One window's record.  The browser serves one window at a time; its
// record is the window of the server's tabs (gwxServer.window).
struct WebWindow : GwxWindow {
  bool busy = false;  // another browser window was open when this one was made
};

WebWindow& self(GwxWindow* g) { return *static_cast<WebWindow*>(g); }

// The window the server serves, and it is this one.
bool drawable(GwxWindow* g) { return gwxWeb.open && gwxServer.window == g; }

void end_window(GwxWindow* g) {
  if (!drawable(g)) return;
  gwxWeb.open = false;
  stop_server();
  gwx_mark_closed(*g);
  gwxServer.window = nullptr;
}

void close_at_exit() {
  if (gwxWeb.open) end_window(gwxServer.window);
}

// ---- Window ----------------------------------------------------------------------------------------

GwxWindow* web_open(int& w, int& h, int& depth) {
  auto* win = new WebWindow;
  win->ops = &GWX_WEB;
  if (!gwxWeb.announced && !gwxWeb.unusable) first_open(*win);
  if (gwxWeb.unusable) gwx_mark_gone(*win);
  w = NominalScreenWidth;
  h = NominalScreenHeight;
  depth = ReportedDepth;
  return win;
}

void web_winopen(GwxWindow* g, int, int, int w, int h) {
  if (gwxWeb.unusable || drawable(g)) return;
  if (gwxWeb.open) {
    window_message("Kestrel.gwxwinopen: the browser shows one plot window at a time; no second window");
    self(g).busy = true;
    gwx_mark_gone(*g);
    return;
  }
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  std::string why;
  if (!gwxServer.io && !listen_at(gwxWeb.bound, why))
    return give_up(*g, "cannot listen on port " + std::to_string(gwxWeb.bound.port()) + " again (" + why + ")");
  int rev = 1;
  GWXREVFLAG(rev);
  gwxWeb.pen = WebPenState{};
  gwxWeb.pen.color = rev ? 0xFFFFFF : 0x000000;
  gwxWeb.pen.background = rev ? 0x000000 : 0xFFFFFF;
  g->nRGBmap = 0;
  int cw = std::clamp(w, 1, 32767), ch = std::clamp(h, 1, 32767);
  web_surface_reset(cw, ch, gwxWeb.pen.background);
  {
    std::lock_guard<std::mutex> hold(gwxOutLock);
    gwxOut = Outgoing{};
  }
  gwx_queue_opening(*g);
  gwx_queue_window(*g, 1);
  gwx_queue_ready(*g, cw, ch, 0, 0);
  gwxServer.window = g;
  accept_next();
  gwxServer.tick = std::make_unique<asio::steady_timer>(*gwxServer.io);
  start_tick();
  gwxWeb.thread = std::thread([] {
    auto work = asio::make_work_guard(*gwxServer.io);
    gwxServer.io->run();
  });
  gwxWeb.open = true;
  append_size(WebSize, cw, ch);
  append_op(WebShow);
  wake_server();
}

void web_status(GwxWindow* g, int& x, int& y, int& w, int& h) {
  if (!drawable(g)) return;
  x = 0;
  y = 0;
  gwx_recorded_size(*g, w, h);
}

// A page cannot resize the browser's window: the canvas takes the size.
void web_resize(GwxWindow* g, int w, int h) {
  if (!drawable(g) || w < 1 || h < 1 || w > 32767 || h > 32767) return;
  gwx_set_recorded_size(*g, w, h);
  append_size(WebSize, w, h);
}

void web_close(GwxWindow* g) {
  end_window(g);
  gwx_release_waiters(*g);
  gwx_empty_queue(*g);
  delete &self(g);
}

// The window cannot go without GWXCLOSE: a tab that closes is not the
// window.  A second window while one is open is gone at once.
int web_gone(GwxWindow* g) { return self(g).busy ? 1 : 0; }

// What was drawn reaches the tabs before the user is asked.
void web_curs(GwxWindow* g, int& x, int& y, int& state) {
  if (drawable(g)) wake_server();
  gwx_wait_press(*g, x, y, state);
}

// The page does not report the pointer between presses.
void web_curs2(GwxWindow*, int&, int&, int&) {}

// A page is no window of the window system: nothing is under the pointer.
GwxHandle web_current_pointer(GwxWindow*, int&, int&) { return 0; }
void web_set_pointer(GwxWindow*, GwxHandle, int, int) {}

// ---- Drawing ---------------------------------------------------------------------------------------

void web_line(GwxWindow* g, int x1, int y1, int x2, int y2) {
  if (!drawable(g)) return;
  append([&](auto& out) { web_put_line(out, gwxOut.lines_at, x1, y1, x2, y2); });
}

// The same records as one GWXLINE each, appended under one lock.
void web_lines(GwxWindow* g, const int x[], const int y[], const int runs[], int nruns) {
  if (!drawable(g)) return;
  append([&](auto& out) {
    gwx_each_segment(x, y, runs, nruns,
                     [&out](int x1, int y1, int x2, int y2) { web_put_line(out, gwxOut.lines_at, x1, y1, x2, y2); });
  });
}

void web_linez(GwxWindow* g, const int x[], const int y[], int n) {
  if (n > 1000) {
    window_message("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (!drawable(g) || n < 1) return;
  append_points(WebPolyline, x, y, n);
}

void web_poly(GwxWindow* g, const int x[], const int y[], int n) {
  if (n >= 1000) {
    window_message("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (!drawable(g) || n < 1) return;
  append_points(WebPolygon, x, y, n);
}

void web_arc(GwxWindow* g, int x, int y, int rx, int ry) {
  if (!drawable(g)) return;
  int px[181], py[181];
  px[0] = x + rx;
  py[0] = y;
  for (int i = 1; i <= 180; ++i) {
    double t = 2.0 * i * 0.017453292;
    px[i] = static_cast<int>(std::clamp(std::trunc(x + rx * std::cos(t)), -1e6, 1e6));
    py[i] = static_cast<int>(std::clamp(std::trunc(y + ry * std::sin(t)), -1e6, 1e6));
  }
  append_points(WebPolyline, px, py, 181);
}

// The page draws no system font; nothing in the library draws text this way.
void web_string(GwxWindow*, int, int, std::string_view) {}

void web_clear(GwxWindow* g) {
  if (!drawable(g)) return;
  int w, h;
  gwx_recorded_size(*g, w, h);
  append_size(WebErase, w, h);
}

// Sent, not waited for: a tab in the background paints nothing.
void web_flush(GwxWindow* g) {
  if (!drawable(g)) return;
  append_op(WebShow);
  wake_server();
}

void web_pen(GwxWindow* g, int w) {
  if (!drawable(g)) return;
  gwxWeb.pen.width = std::clamp(w, 0, 255);
  append_pen();
}

void web_dash(GwxWindow* g, int p) {
  if (!drawable(g)) return;
  gwxWeb.pen.pattern = p;
  if (p == 0 || p == -1) {
    gwxWeb.pen.ndash = 0;
  } else {
    int runs[16];
    MSKBITS(p, runs, gwxWeb.pen.ndash);
  }
  append_pen();
}

// ---- Colours: the shared table is all the page needs ----------------------------------------------

void web_alloc_color(GwxWindow* g, int r, int gr, int b, int& handle) { gwx_alloc_color(*g, r, gr, b, handle); }

void web_free_color(GwxWindow* g, int handle) { gwx_free_color(*g, handle); }

void web_set_color(GwxWindow* g, int handle) {
  const GwxColor* e = gwx_find_color(*g, handle, "gwxsetcolor");
  if (!e || !drawable(g)) return;
  gwxWeb.pen.color = e->rgb;
  append_rgb(WebColor, e->rgb);
}

void web_set_bg_color(GwxWindow* g, int handle) {
  const GwxColor* e = gwx_find_color(*g, handle, "gwxsetbgcolor");
  if (!e || !drawable(g)) return;
  gwxWeb.pen.background = e->rgb;
  append_rgb(WebBackground, e->rgb);
}

// ---- Inspection ------------------------------------------------------------------------------------

GwxHandle web_window_id(GwxWindow* g) { return drawable(g) ? 1 : 0; }

// The surface and the window are one picture in the browser layer.
std::vector<unsigned long> web_read_pixels(GwxWindow* g, bool, int x, int y, int w, int h) {
  if (!drawable(g) || w < 1 || h < 1) return {};
  wait_for_server(10000);
  return web_surface_pixels(x, y, w, h);
}

void web_sync(GwxWindow* g) {
  if (drawable(g)) wait_for_server(10000);
}

bool web_settle(GwxWindow* g, int millis) { return !drawable(g) || wait_for_server(millis); }

void web_pen_state(GwxWindow*, int& width, int& pattern, int& ndash) {
  width = gwxWeb.pen.width;
  pattern = gwxWeb.pen.pattern;
  ndash = gwxWeb.pen.ndash;
}

void web_colors(GwxWindow*, int& pen, int& fill, int& background) {
  pen = web_pen_style(gwxWeb.pen) == 1 ? gwxWeb.pen.background : gwxWeb.pen.color;
  fill = gwxWeb.pen.color;
  background = gwxWeb.pen.background;
}

}  // namespace

// ---- The choice ------------------------------------------------------------------------------------

bool gwx_web_chosen() {
  static const bool chosen = std::getenv("KESTREL_WEB") != nullptr;
  return chosen;
}

const GwxOps GWX_WEB = {
    .name = "browser",
    .open = web_open,
    .winopen = web_winopen,
    .status = web_status,
    .resize = web_resize,
    .close = web_close,
    .gone = web_gone,
    .curs = web_curs,
    .curs2 = web_curs2,
    .current_pointer = web_current_pointer,
    .set_pointer = web_set_pointer,
    .line = web_line,
    .lines = web_lines,
    .linez = web_linez,
    .poly = web_poly,
    .arc = web_arc,
    .string = web_string,
    .clear = web_clear,
    .flush = web_flush,
    .pen = web_pen,
    .dash = web_dash,
    .alloc_color = web_alloc_color,
    .free_color = web_free_color,
    .set_color = web_set_color,
    .set_bg_color = web_set_bg_color,
    .window_id = web_window_id,
    .read_pixels = web_read_pixels,
    .sync = web_sync,
    .settle = web_settle,
    .pen_state = web_pen_state,
    .colors = web_colors,
};

std::string gwxWebAddress() {
  if (!gwxWeb.announced) return "";
  return "http://127.0.0.1:" + std::to_string(gwxWeb.bound.port()) + "/?token=" + gwxWeb.token;
}

int gwxWebTabs() { return gwxServer.tab_count.load(); }
