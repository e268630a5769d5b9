// The browser layer's operations and its server (window/web.h), over
// Boost.Beast and Asio.
//
// The program's drawing calls only append records to one outgoing buffer
// and, when it was empty, post a wake-up to the server thread; they never
// touch a socket and never wait for a tab.  The server thread takes the
// buffer as one message, queues it for every tab and hands it to the kept
// picture (window/web_surface.cpp), which draws it on its own thread.  A tab whose queue
// grows past TabBacklog bytes (it reads too slowly, or a background tab
// stopped reading) has its queue dropped and, once its socket has taken
// what was in flight, gets the kept picture as a PNG and goes on from
// there; so does a tab that connects, or reloads.
//
// One server serves every window of the program, each at its own page:
// "/" for the first window open, "/N/" for the N-th open at once (the
// lowest number free), each address printed once.  Its socket is the
// page's "socket" beside it, and a tab brings presses, keys and its size
// to its own window's event queue.
//
// Who owns what:
//   gwxWeb      address, token, the pages told, the server      open lock (opening and
//               thread                                          closing windows)
//   a window    pen state, open, page number, the drawing       its caller's thread
//               area's size its tabs were given
//     out       outgoing buffer, its lines record, wake-up      its outgoing lock
//               posted, the count of wake-ups handled
//     tabs      its tabs                                        server thread only
//     picture   the kept picture, its thread and the messages   its own locks
//               handed to it
//   gwxServer   io_context, acceptor, every tab                 server thread only (the
//                                                               caller creates and joins it)
//     windows   the open windows, by page                       server lock
//   queue       events, drawing-area size, ready, gone          each window's queue lock
// Locks: an outgoing lock is never held while another is taken; the open
// lock is the callers' only, so the server thread never waits on it.  The
// caller waits for the server thread only when its outgoing buffer is
// full (the server thread is taking the previous one: never a tab), at
// GWXCLOSE (bounded by CloseMillis for the last window) and in the tests'
// read-back.  The server thread waits for a window's picture thread only
// to look at the picture (a tab that needs it, a read-back) and while the
// messages it has not drawn pass their bound (window/web_surface.cpp).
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
#include <future>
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
#include "window/web_request.h"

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
constexpr int MaxTabs = 16;
constexpr int CloseMillis = 300;               // longest wait for the tabs at a close
constexpr auto RequestTimeout = std::chrono::seconds(10);  // to read a whole request
constexpr std::size_t MaxRequests = 64;        // requests read at once
constexpr auto AcceptPause = std::chrono::milliseconds(100);  // after a failed accept

// ---- What the windows share: the address and the server's life (open lock) ---------------
// Opening and closing windows, from any thread, is one at a time under the
// open lock, which the server thread never takes.
struct WebProcess {
  std::mutex openLock;
  bool unusable = false;  // a bad value, or no port to listen on: no window
  bool announced = false;
  WebAddress address;
  tcp::endpoint bound;  // where the first window listened: later windows listen there again
  std::string token;    // 32 hex digits, one for every page of the program
  std::vector<bool> told;  // by page number: its address has been printed
  std::thread thread;      // the server thread, while a window is open
};
WebProcess gwxWeb;

// ---- The outgoing buffer of a window (its outgoing lock) ---------------------------------------
struct Outgoing {
  std::vector<std::uint8_t> pending;
  std::size_t lines_at = 0;  // where the count of the lines record at its end is, or 0
  bool wake_posted = false;
  unsigned long long marks_asked = 0, marks_done = 0;  // gwxSync's and gwxSettle's
};

using Message = WebMessage;
struct Tab;

// ---- One window's record ------------------------------------------------------------------------
// Who owns what:
//   number, open, pen,       the caller's thread (the thread drawing the window)
//   area_w, area_h
//   out                      outLock
//   picture                  its own locks (window/web_surface.cpp)
//   tabs                     the server thread
// The window's page is "/" for number 1 and "/N/" for number N; numbers
// are the lowest free, so a plot that closes its window and opens another
// is found at the same address.
struct WebWindow : GwxWindow {
  int number = 0;
  bool open = false;
  int area_w = 0, area_h = 0;  // the drawing area's size its tabs were last given
  WebPenState pen;
  WebPicture* picture = nullptr;
  std::mutex outLock;
  std::condition_variable outCond;
  Outgoing out;
  std::vector<std::shared_ptr<Tab>> tabs;
};

// ---- The server (server thread, while it runs) ------------------------------------------------
// One server for every window of the program: it runs from the first
// window's open to the last one's close.  `windows` (the open ones) is
// guarded by `lock`: the callers add and remove, the server thread looks
// a page's window up in it.
struct Request;
struct Server {
  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> tick;
  std::vector<std::shared_ptr<Tab>> tabs;  // every window's
  std::atomic<int> tab_count{0};
  bool closing = false;
  std::deque<std::weak_ptr<Request>> requests;  // being read, oldest first
  std::mutex lock;
  std::vector<WebWindow*> windows;
};
Server gwxServer;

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

// What a request must match: read on the server thread, set before it runs.
WebGate gate() { return WebGate{gwxWeb.token, gwxWeb.address.host, machine_name()}; }

// ---- Tabs (server thread) ---------------------------------------------------------------------
void send_to(const std::shared_ptr<Tab>& tab, const Message& m);
void drain(WebWindow& w);
Message picture_message(WebWindow& w);
void drop_tab(const Tab* tab);

struct Tab : std::enable_shared_from_this<Tab> {
  Tab(tcp::socket s, WebWindow* w) : ws(std::move(s)), window(w) {}
  websocket::stream<beast::tcp_stream> ws;
  WebWindow* window;  // whose page it shows; nullptr once that window closed
  beast::flat_buffer input;
  std::deque<Message> queue;  // the front is being written
  std::size_t queued = 0;
  bool writing = false;
  bool resync = false;  // its queue was dropped: the picture comes next
  bool closing = false;  // the window closed: the socket closes once the queue is out
  bool accepted = false;  // its handshake is done
  bool replaced = false;  // another tab took its place (make_room_for_tab)
  bool gone = false;
  std::chrono::steady_clock::time_point heard = std::chrono::steady_clock::now();  // its last message

  void start(http::request<http::empty_body> request) {
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws.read_message_max(WebMaxInputMessage);
    ws.binary(true);
    beast::get_lowest_layer(ws).expires_never();
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec || self->replaced || !self->window) return self->finish();
      self->accepted = true;
      send_to(self, picture_message(*self->window));
      self->read();
    });
  }
  void read() {
    ws.async_read(input, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->finish();
      self->heard = std::chrono::steady_clock::now();
      auto data = self->input.cdata();
      WebInput in;
      WebWindow* w = self->window;
      if (w && self->ws.got_binary() &&
          web_decode_input(static_cast<const std::uint8_t*>(data.data()), data.size(), in)) {
        // A view's size is recorded, as a window resized by hand: the
        // drawing area takes it when the program next draws for it
        // (web_status), and until then each page fits the picture into
        // its view.
        web_deliver_input(*w, in);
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
      if (self->resync && self->queue.empty() && self->window) {
        self->resync = false;
        self->queue.push_back(picture_message(*self->window));
        self->queued += self->queue.back()->size();
      }
      if (self->closing && self->queue.empty()) return self->close();
      self->write();
    });
  }
  void close() {
    // A replaced tab is told so, and the page does not come back by itself.
    auto code = replaced ? websocket::close_code::try_again_later : websocket::close_code::going_away;
    ws.async_close(code, [self = shared_from_this()](beast::error_code) {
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
  auto is = [tab](const auto& t) { return t.get() == tab; };
  if (tab->window) {
    auto& own = tab->window->tabs;
    own.erase(std::remove_if(own.begin(), own.end(), is), own.end());
  }
  auto& tabs = gwxServer.tabs;
  tabs.erase(std::remove_if(tabs.begin(), tabs.end(), is), tabs.end());
  gwxServer.tab_count.store(static_cast<int>(tabs.size()));
  if (gwxServer.closing && tabs.empty()) gwxServer.io->stop();
}

// A tab that comes always gets in: with MaxTabs open, the one that has
// been quiet longest (no press, key or view since it opened or since
// then) makes room, and is closed with a word that its page shows.  So
// whoever holds the token cannot keep every slot from the user, who gets
// the picture back by opening the page.
void make_room_for_tab() {
  auto& tabs = gwxServer.tabs;
  if (static_cast<int>(tabs.size()) < MaxTabs) return;
  auto quietest = std::min_element(tabs.begin(), tabs.end(),
                                   [](const auto& a, const auto& b) { return a->heard < b->heard; });
  std::shared_ptr<Tab> out = *quietest;
  drop_tab(out.get());
  out->window = nullptr;  // its window may close before its socket does
  out->replaced = true;
  out->closing = true;
  // What it was sent is no longer needed: only a write under way is let finish.
  while (out->queue.size() > (out->writing ? 1u : 0u)) {
    out->queued -= out->queue.back()->size();
    out->queue.pop_back();
  }
  out->resync = false;
  if (!out->accepted) {
    beast::error_code ignored;
    beast::get_lowest_layer(out->ws).socket().close(ignored);  // its handshake ends there
  } else if (!out->writing) {
    out->close();
  }
}

// A message for one tab.  Past its backlog the tab's queue is dropped,
// all but what is being written, and the picture follows once that is out.
void send_to(const std::shared_ptr<Tab>& tab, const Message& m) {
  if (tab->gone) return;
  if (tab->resync) return;
  if (tab->queued + m->size() > TabBacklog && !tab->queue.empty() && tab->window) {
    while (tab->queue.size() > (tab->writing ? 1u : 0u)) {
      tab->queued -= tab->queue.back()->size();
      tab->queue.pop_back();
    }
    tab->resync = true;
    if (!tab->writing) {
      tab->resync = false;
      tab->queue.push_back(picture_message(*tab->window));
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
Message picture_message(WebWindow& w) {
  web_surface_catch_up(w.picture);
  WebPenState pen;
  int width, height;
  web_surface_state(w.picture, pen, width, height);
  auto m = std::make_shared<std::vector<std::uint8_t>>();
  web_put_size(*m, WebSize, width, height);
  web_put_image(*m, web_surface_png(w.picture));
  web_put_rgb(*m, WebColor, pen.color);
  web_put_rgb(*m, WebBackground, pen.background);
  web_put_pen(*m, pen);
  web_put_op(*m, WebShow);
  return m;
}

// What the window's caller appended, as one message to its picture and
// every tab of its page.
void drain(WebWindow& w) {
  std::vector<std::uint8_t> batch;
  unsigned long long marks, marks_done;
  {
    std::lock_guard<std::mutex> hold(w.outLock);
    batch.swap(w.out.pending);
    // Room for a whole buffer at once: growing it by doubling would copy
    // it and leave the smaller blocks behind.
    w.out.pending.reserve(OutgoingCap + (64u << 10));
    w.out.lines_at = 0;
    w.out.wake_posted = false;
    marks = w.out.marks_asked;
    marks_done = w.out.marks_done;
  }
  w.outCond.notify_all();
  if (!batch.empty()) {
    // A buffer is taken with room for a whole one: a short message is held
    // in a vector of its own size.
    auto m = batch.capacity() > 2 * batch.size()
                 ? std::make_shared<const std::vector<std::uint8_t>>(batch.begin(), batch.end())
                 : std::make_shared<const std::vector<std::uint8_t>>(std::move(batch));
    // The picture draws it on its own thread while the tabs are sent it:
    // drawn here, antialiased, it held the program to AGG's pace.
    web_surface_hand(w.picture, m);
    auto tabs = w.tabs;
    for (auto& t : tabs) send_to(t, m);
  }
  // A read-back (the tests', gwxSync) looks at the kept picture.
  if (marks > marks_done) web_surface_catch_up(w.picture);
  {
    std::lock_guard<std::mutex> hold(w.outLock);
    w.out.marks_done = std::max(w.out.marks_done, marks);
  }
  w.outCond.notify_all();
}

// The open window of a page number, or nullptr.
WebWindow* window_numbered(int number) {
  std::lock_guard<std::mutex> hold(gwxServer.lock);
  for (WebWindow* w : gwxServer.windows)
    if (w->number == number) return w;
  return nullptr;
}

// ---- Requests (server thread) ------------------------------------------------------------------
// A connection is read until its request is whole, for RequestTimeout at
// most, and answered once; at most MaxRequests wait at a time, the oldest
// closed when another comes, so that connections that never finish a
// request hold neither the program's descriptors nor the page.
struct Request : std::enable_shared_from_this<Request> {
  explicit Request(tcp::socket s) : stream(std::move(s)) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  http::response<http::string_body> response;

  void start() {
    parser.header_limit(WebHeaderLimit);
    stream.expires_after(RequestTimeout);
    http::async_read(stream, buffer, parser, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (!ec) self->answer();
    });
  }
  void reply(http::status status, std::string body, const char* type = "text/plain; charset=utf-8") {
    response = web_reply(status, std::move(body), type);
    http::async_write(stream, response, [self = shared_from_this()](beast::error_code, std::size_t) {
      beast::error_code ignored;
      self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }
  void answer() {
    WebAnswer a = web_answer(parser.get(), gate());
    if (a.verdict == WebVerdict::Refused) return reply(a.status, a.text);
    WebWindow* window = window_numbered(a.page);
    if (!window) return reply(http::status::not_found, "No such plot window\n");
    if (a.verdict == WebVerdict::Page)
      return reply(http::status::ok, std::string(gwxWebPage, gwxWebPageSize), "text/html; charset=utf-8");
    make_room_for_tab();
    auto tab = std::make_shared<Tab>(stream.release_socket(), window);
    gwxServer.tabs.push_back(tab);
    window->tabs.push_back(tab);
    gwxServer.tab_count.store(static_cast<int>(gwxServer.tabs.size()));
    tab->start(parser.release());
  }
  void drop() {
    beast::error_code ignored;
    stream.socket().close(ignored);
  }
};

// Keeps the newest MaxRequests requests not yet answered.
void admit_request(const std::shared_ptr<Request>& r) {
  auto& waiting = gwxServer.requests;
  waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [](const auto& w) { return w.expired(); }),
                waiting.end());
  if (waiting.size() >= MaxRequests) {
    if (auto oldest = waiting.front().lock()) oldest->drop();
    waiting.pop_front();
  }
  waiting.push_back(r);
}

// What waits below WakeBytes goes out within a tick, for every window.
void start_tick() {
  gwxServer.tick->expires_after(TickInterval);
  gwxServer.tick->async_wait([](beast::error_code e) {
    if (e || gwxServer.closing) return;
    std::vector<WebWindow*> windows;
    {
      std::lock_guard<std::mutex> hold(gwxServer.lock);
      windows = gwxServer.windows;
    }
    for (WebWindow* w : windows) {
      bool waiting;
      {
        std::lock_guard<std::mutex> hold(w->outLock);
        waiting = !w->out.pending.empty() && !w->out.wake_posted;
      }
      if (waiting) drain(*w);
    }
    start_tick();
  });
}

// A failed accept is not the end of listening: with the descriptors used
// up (EMFILE, ENFILE), buffers short or a connection reset before it was
// taken, the server waits AcceptPause and takes the next one, so that the
// page is served again once the descriptors are back.  Only a closed
// acceptor ends it.
void accept_next() {
  gwxServer.acceptor->async_accept([](beast::error_code ec, tcp::socket s) {
    if (gwxServer.closing || !gwxServer.acceptor->is_open() || ec == asio::error::operation_aborted) return;
    if (ec) {
      auto pause = std::make_shared<asio::steady_timer>(*gwxServer.io, AcceptPause);
      pause->async_wait([pause](beast::error_code e) {
        if (!e && !gwxServer.closing && gwxServer.acceptor && gwxServer.acceptor->is_open()) accept_next();
      });
      return;
    }
    auto r = std::make_shared<Request>(std::move(s));
    admit_request(r);
    r->start();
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

// A page's path: "/" for window 1, "/N/" for window N.
std::string page_of(int number) { return number == 1 ? "/" : "/" + std::to_string(number) + "/"; }

// Each page's address is printed once, when its window first opens; the
// first also says how to reach it from another machine.
void announce(int number) {
  if (static_cast<int>(gwxWeb.told.size()) <= number) gwxWeb.told.resize(static_cast<std::size_t>(number) + 1);
  if (gwxWeb.told[static_cast<std::size_t>(number)]) return;
  gwxWeb.told[static_cast<std::size_t>(number)] = true;
  std::string host = gwxWeb.bound.address().to_string();
  if (gwxWeb.bound.address().is_v6()) host = "[" + host + "]";
  std::string port = std::to_string(gwxWeb.bound.port());
  std::string path = page_of(number) + "?token=" + gwxWeb.token;
  std::string reach = gwxWeb.bound.address().is_unspecified() ? "127.0.0.1" : host;
  std::string shown = gwxWeb.bound.address().is_unspecified() ? machine_name() : host;
  if (number > 1) {
    window_message("Kestrel.gwxopen: plot window " + std::to_string(number) + " at http://" + shown + ":" + port +
                   path);
    return;
  }
  window_message("Kestrel.gwxopen: plot window at http://" + shown + ":" + port + path);
  window_message("Kestrel.gwxopen: from another machine: ssh -N -L " + port + ":" + reach + ":" + port + " " +
                 machine_name() + "   then open http://localhost:" + port + path);
  // Anyone on the network who learns the address (it travels unencrypted)
  // sees the plot and types into the program: the user is told, not only the README.
  if (!gwxWeb.bound.address().is_loopback())
    window_message("Kestrel.gwxopen: warning: listening on " + host + ":" + port +
                   ", the plot window is reachable from the network, its token unencrypted");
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
  announce(1);
  gwxWeb.announced = true;
}

// ---- The outgoing buffer (the caller's thread) --------------------------------------------------
// Runs f on the window's buffer and wakes the server thread once WakeBytes
// wait.  A caller that is a whole buffer ahead of the server thread waits
// for it to take the buffer.
template <typename Append>
void append(WebWindow& w, Append f) {
  bool post = false;
  {
    std::unique_lock<std::mutex> hold(w.outLock);
    if (w.out.pending.size() >= OutgoingCap)
      w.outCond.wait(hold, [&w] { return w.out.pending.size() < OutgoingCap; });
    f(w.out);
    if (!w.out.wake_posted && w.out.pending.size() >= WakeBytes) {
      w.out.wake_posted = true;
      post = true;
    }
  }
  if (post) asio::post(*gwxServer.io, [&w] { drain(w); });
}

void append_op(WebWindow& w, WebOp op) {
  append(w, [op](Outgoing& out) {
    web_put_op(out.pending, op);
    out.lines_at = 0;
  });
}

void append_pen(WebWindow& w) {
  WebPenState pen = w.pen;
  append(w, [pen](Outgoing& out) {
    web_put_pen(out.pending, pen);
    out.lines_at = 0;
  });
}

void append_rgb(WebWindow& w, WebOp op, int rgb) {
  append(w, [op, rgb](Outgoing& out) {
    web_put_rgb(out.pending, op, rgb);
    out.lines_at = 0;
  });
}

void append_size(WebWindow& w, WebOp op, int width, int height) {
  append(w, [op, width, height](Outgoing& out) {
    web_put_size(out.pending, op, width, height);
    out.lines_at = 0;
  });
}

// A polyline or polygon record: the lines record before it is ended.
void append_points(WebWindow& w, WebOp op, const int x[], const int y[], int n) {
  append(w, [&](Outgoing& out) {
    web_put_points(out.pending, op, x, y, n);
    out.lines_at = 0;
  });
}

// Hands what was appended to the server thread now.
void wake_server(WebWindow& w) {
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(w.outLock);
    if (!w.out.wake_posted) {
      w.out.wake_posted = true;
      post = true;
    }
  }
  if (post) asio::post(*gwxServer.io, [&w] { drain(w); });
}

// Waits until the server thread has handled everything appended so far.
bool wait_for_server(WebWindow& w, int millis) {
  unsigned long long target;
  {
    std::lock_guard<std::mutex> hold(w.outLock);
    target = ++w.out.marks_asked;
  }
  asio::post(*gwxServer.io, [&w] { drain(w); });
  std::unique_lock<std::mutex> hold(w.outLock);
  return w.outCond.wait_for(hold, std::chrono::milliseconds(millis),
                            [&w, target] { return w.out.marks_done >= target; });
}

WebWindow& self(GwxWindow* g) { return *static_cast<WebWindow*>(g); }

bool drawable(GwxWindow* g) { return self(g).open; }

// The server thread starts with the first window and listens where the
// first window listened.  The open lock is held.
bool start_server(GwxWindow& g) {
  if (gwxWeb.thread.joinable()) return true;
  std::string why;
  // The first window listens from its GWXOPEN on, to print its address.
  if (!gwxServer.io && !listen_at(gwxWeb.bound, why)) {
    give_up(g, "cannot listen on port " + std::to_string(gwxWeb.bound.port()) + " again (" + why + ")");
    return false;
  }
  accept_next();
  gwxServer.tick = std::make_unique<asio::steady_timer>(*gwxServer.io);
  start_tick();
  gwxWeb.thread = std::thread([] {
    auto work = asio::make_work_guard(*gwxServer.io);
    gwxServer.io->run();
  });
  return true;
}

// The last window closed: the tabs still closing are not waited for beyond
// CloseMillis, and the server thread ends.  The open lock is held.
void stop_server() {
  asio::post(*gwxServer.io, [] {
    gwxServer.closing = true;
    beast::error_code ignored;
    gwxServer.acceptor->close(ignored);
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
  gwxServer.requests.clear();
  gwxServer.acceptor.reset();
  gwxServer.io.reset();
  gwxServer.closing = false;
}

// A window's page goes: what was drawn last goes out to its tabs first,
// then the word that the window closed, and the tabs close once that is
// out, no longer the window's.  Returns once the server thread has let go
// of the window.  The open lock is held.
void close_page(WebWindow& w) {
  {
    std::lock_guard<std::mutex> hold(gwxServer.lock);
    auto& all = gwxServer.windows;
    all.erase(std::remove(all.begin(), all.end(), &w), all.end());
  }
  std::promise<void> done;
  asio::post(*gwxServer.io, [&w, &done] {
    drain(w);
    auto closed = std::make_shared<const std::vector<std::uint8_t>>(1, WebClosed);
    for (auto& t : w.tabs) {
      send_to(t, closed);
      t->closing = true;
      t->window = nullptr;
      if (!t->writing && t->queue.empty()) t->close();
    }
    w.tabs.clear();
    done.set_value();
  });
  done.get_future().wait();
}

void end_window(WebWindow& w) {
  std::lock_guard<std::mutex> hold(gwxWeb.openLock);
  if (!w.open) return;
  w.open = false;
  close_page(w);
  bool last;
  {
    std::lock_guard<std::mutex> lock(gwxServer.lock);
    last = gwxServer.windows.empty();
  }
  if (last) stop_server();
  gwx_mark_closed(w);
}

void close_at_exit() {
  std::vector<WebWindow*> open;
  {
    std::lock_guard<std::mutex> hold(gwxServer.lock);
    open = gwxServer.windows;
  }
  for (WebWindow* w : open) end_window(*w);
}

// The lowest page number no open window has.  The open lock is held.
int free_number() {
  std::lock_guard<std::mutex> hold(gwxServer.lock);
  for (int n = 1;; ++n) {
    bool used = false;
    for (WebWindow* w : gwxServer.windows) used = used || w->number == n;
    if (!used) return n;
  }
}

// ---- Window ----------------------------------------------------------------------------------------

GwxWindow* web_open(int& w, int& h, int& depth) {
  auto* win = new WebWindow;
  win->ops = &GWX_WEB;
  win->picture = web_surface_make();
  {
    std::lock_guard<std::mutex> hold(gwxWeb.openLock);
    if (!gwxWeb.announced && !gwxWeb.unusable) first_open(*win);
    if (gwxWeb.unusable) gwx_mark_gone(*win);
  }
  w = NominalScreenWidth;
  h = NominalScreenHeight;
  depth = ReportedDepth;
  return win;
}

void web_winopen(GwxWindow* g, int, int, int w, int h) {
  WebWindow& ww = self(g);
  std::lock_guard<std::mutex> hold(gwxWeb.openLock);
  if (gwxWeb.unusable || ww.open) return;
  static const bool close_registered = std::atexit(close_at_exit) == 0;
  (void)close_registered;
  // The window has its page before the server thread can take a request.
  ww.number = free_number();
  {
    std::lock_guard<std::mutex> lock(gwxServer.lock);
    gwxServer.windows.push_back(&ww);
  }
  if (!start_server(*g)) {
    std::lock_guard<std::mutex> lock(gwxServer.lock);
    gwxServer.windows.pop_back();
    return;
  }
  int rev = 1;
  GWXREVFLAG(rev);
  ww.pen = WebPenState{};
  ww.pen.color = rev ? 0xFFFFFF : 0x000000;
  ww.pen.background = rev ? 0x000000 : 0xFFFFFF;
  ww.nRGBmap = 0;
  int cw = std::clamp(w, 1, 32767), ch = std::clamp(h, 1, 32767);
  web_surface_reset(ww.picture, cw, ch, ww.pen.background);
  {
    std::lock_guard<std::mutex> lock(ww.outLock);
    ww.out = Outgoing{};
  }
  gwx_queue_opening(ww);
  gwx_queue_window(ww, 1);
  gwx_queue_ready(ww, cw, ch, 0, 0);
  announce(ww.number);
  ww.open = true;
  ww.area_w = cw;
  ww.area_h = ch;
  append_size(ww, WebSize, cw, ch);
  append_op(ww, WebShow);
  wake_server(ww);
}

// The driver asks for the size at an open or a replot, and draws for it
// from then on: the drawing area, in every tab of the window's page and in
// its kept picture, takes the size the latest view gave.
void web_status(GwxWindow* g, int& x, int& y, int& w, int& h) {
  if (!drawable(g)) return;
  WebWindow& ww = self(g);
  x = 0;
  y = 0;
  gwx_recorded_size(ww, w, h);
  if (w != ww.area_w || h != ww.area_h) {
    ww.area_w = w;
    ww.area_h = h;
    append_size(ww, WebSize, w, h);
  }
}

// A page cannot resize the browser's window: the canvas takes the size.
void web_resize(GwxWindow* g, int w, int h) {
  if (!drawable(g) || w < 1 || h < 1 || w > 32767 || h > 32767) return;
  WebWindow& ww = self(g);
  gwx_set_recorded_size(ww, w, h);
  ww.area_w = w;
  ww.area_h = h;
  append_size(ww, WebSize, w, h);
}

void web_close(GwxWindow* g) {
  WebWindow& ww = self(g);
  end_window(ww);
  gwx_release_waiters(ww);
  gwx_empty_queue(ww);
  web_surface_free(ww.picture);
  delete &ww;
}

// The window cannot go without GWXCLOSE: a tab that closes is not the window.
int web_gone(GwxWindow*) { return 0; }

// What was drawn reaches the tabs before the user is asked.
void web_curs(GwxWindow* g, int& x, int& y, int& state) {
  if (drawable(g)) wake_server(self(g));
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
  append(self(g), [&](Outgoing& out) { web_put_line(out.pending, out.lines_at, x1, y1, x2, y2); });
}

// The same records as one GWXLINE each, appended under one lock.
void web_lines(GwxWindow* g, const int x[], const int y[], const int runs[], int nruns) {
  if (!drawable(g)) return;
  append(self(g), [&](Outgoing& out) {
    gwx_each_segment(x, y, runs, nruns, [&out](int x1, int y1, int x2, int y2) {
      web_put_line(out.pending, out.lines_at, x1, y1, x2, y2);
    });
  });
}

void web_linez(GwxWindow* g, const int x[], const int y[], int n) {
  if (n > 1000) {
    window_message("Kestrel.gwxlinez: Too many points in polyline");
    return;
  }
  if (!drawable(g) || n < 1) return;
  append_points(self(g), WebPolyline, x, y, n);
}

void web_poly(GwxWindow* g, const int x[], const int y[], int n) {
  if (n >= 1000) {
    window_message("Kestrel.gwxpoly: Too many points in polyline");
    return;
  }
  if (!drawable(g) || n < 1) return;
  append_points(self(g), WebPolygon, x, y, n);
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
  append_points(self(g), WebPolyline, px, py, 181);
}

// The page draws no system font; nothing in the library draws text this way.
void web_string(GwxWindow*, int, int, std::string_view) {}

void web_clear(GwxWindow* g) {
  if (!drawable(g)) return;
  int w, h;
  gwx_recorded_size(*g, w, h);
  append_size(self(g), WebErase, w, h);
}

// Sent, not waited for: a tab in the background paints nothing.
void web_flush(GwxWindow* g) {
  if (!drawable(g)) return;
  append_op(self(g), WebShow);
  wake_server(self(g));
}

void web_pen(GwxWindow* g, int w) {
  if (!drawable(g)) return;
  WebWindow& ww = self(g);
  ww.pen.width = std::clamp(w, 0, 255);
  append_pen(ww);
}

void web_dash(GwxWindow* g, int p) {
  if (!drawable(g)) return;
  WebWindow& ww = self(g);
  ww.pen.pattern = p;
  if (p == 0 || p == -1) {
    ww.pen.ndash = 0;
  } else {
    int runs[16];
    MSKBITS(p, runs, ww.pen.ndash);
  }
  append_pen(ww);
}

// ---- Colours: the window's table is all the page needs --------------------------------------------

void web_alloc_color(GwxWindow* g, int r, int gr, int b, int& handle) { gwx_alloc_color(*g, r, gr, b, handle); }

void web_free_color(GwxWindow* g, int handle) { gwx_free_color(*g, handle); }

void web_set_color(GwxWindow* g, int handle) {
  const GwxColor* e = gwx_find_color(*g, handle, "gwxsetcolor");
  if (!e || !drawable(g)) return;
  self(g).pen.color = e->rgb;
  append_rgb(self(g), WebColor, e->rgb);
}

void web_set_bg_color(GwxWindow* g, int handle) {
  const GwxColor* e = gwx_find_color(*g, handle, "gwxsetbgcolor");
  if (!e || !drawable(g)) return;
  self(g).pen.background = e->rgb;
  append_rgb(self(g), WebBackground, e->rgb);
}

// ---- Inspection ------------------------------------------------------------------------------------

GwxHandle web_window_id(GwxWindow* g) { return drawable(g) ? static_cast<GwxHandle>(self(g).number) : 0; }

// The surface and the window are one picture in the browser layer.
std::vector<unsigned long> web_read_pixels(GwxWindow* g, bool, int x, int y, int w, int h) {
  if (!drawable(g) || w < 1 || h < 1) return {};
  wait_for_server(self(g), 10000);
  return web_surface_pixels(self(g).picture, x, y, w, h);
}

void web_sync(GwxWindow* g) {
  if (drawable(g)) wait_for_server(self(g), 10000);
}

bool web_settle(GwxWindow* g, int millis) { return !drawable(g) || wait_for_server(self(g), millis); }

void web_pen_state(GwxWindow* g, int& width, int& pattern, int& ndash) {
  const WebPenState& pen = self(g).pen;
  width = pen.width;
  pattern = pen.pattern;
  ndash = pen.ndash;
}

void web_colors(GwxWindow* g, int& pen, int& fill, int& background) {
  const WebPenState& p = self(g).pen;
  pen = web_pen_style(p) == 1 ? p.background : p.color;
  fill = p.color;
  background = p.background;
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

std::string gwxWebPageAddress(GwxWindow* win) {
  if (!win || win->ops != &GWX_WEB || !gwxWeb.announced || !self(win).open) return "";
  return "http://127.0.0.1:" + std::to_string(gwxWeb.bound.port()) + page_of(self(win).number) +
         "?token=" + gwxWeb.token;
}

int gwxWebTabs() { return gwxServer.tab_count.load(); }
