// The browser layer's server against a hostile neighbour on the same
// machine: connections that never finish a request, the program's
// descriptors used up, a flood of clicks, a forged view size, every tab
// slot taken.  Each case runs a program of its own (a child of the test,
// KESTREL_WEB=0) that opens the window and then does what the test asks
// over a pipe; the test is its neighbour, with Beast for a client.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dense_scenes.h"
#include "devices/device_table.h"
#include "devices/screen.h"
#include "libPlt.h"
#include "plt_records.h"
#include "test_support.h"
#include "window/platform_shared.h"
#include "window/web.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// ---- The program ------------------------------------------------------------------------------
// Commands, one byte each; every one is answered with one line.
//   c  a pointer read: "key K"
//   q  the presses queued, taken one by one: "queued N FIRSTX LASTX"
//   a  the drawing area the window layer recorded: "area W H"
//   o  PLOPEN, which draws for the recorded area, a line and a flush: "opened"
//   f  a file opened and closed: "file ok" or "file failed"
//   h  every descriptor left taken: "hogged N";  r  given back: "released"
//   t  the thinning check: each dense scene in pens 1 to 4 (the window's
//      one-pixel line) drawn, then replayed unthinned (KESTREL_SIMPLIFY=0),
//      the kept picture read back after each: "thinning differ D inked I"
//      (D pixels differ over every scene, I the fewest pixels a scene inked)
//   x  PLCLOSE, and the program ends
std::vector<int> hogged;

void answer(int out, const std::string& line) {
  std::string l = line + "\n";
  if (write(out, l.data(), l.size()) < 0) _exit(3);
}

std::vector<unsigned long> kept_picture() {
  devices_settle();
  return gwxReadPixels(screen_window(), false, 0, 0, PL_XWINI.nxwin, PL_XWINI.nywin);
}

std::string thinning_check() {
  std::size_t differ = 0, fewest_inked = ~std::size_t{0};
  for (const dense::Scene& scene : dense::scenes())
    for (int pen = 1; pen <= 4; ++pen) {
      PLOPEN(0.7f, 0, 1);
      NEWPEN(pen);
      scene.draw();
      PLFLUSH();
      const std::vector<unsigned long> thinned = kept_picture();
      setenv("KESTREL_SIMPLIFY", "0", 1);
      REPLOT(1);
      const std::vector<unsigned long> whole = kept_picture();
      unsetenv("KESTREL_SIMPLIFY");
      if (thinned.size() != whole.size() || whole.empty()) return "thinning sizes differ";
      std::size_t inked = 0;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        differ += thinned[i] != whole[i];
        inked += whole[i] != whole[0];  // the corner is the background
      }
      fewest_inked = std::min(fewest_inked, inked);
    }
  return "thinning differ " + std::to_string(differ) + " inked " + std::to_string(fewest_inked);
}

[[noreturn]] void program(int in, int out, const char* listen, rlim_t descriptors) {
  if (descriptors) {
    rlimit r{descriptors, descriptors};
    if (setrlimit(RLIMIT_NOFILE, &r) != 0) _exit(4);
  }
  setenv("KESTREL_WEB", listen, 1);
  PLINITIALIZE();
  PLOPEN(0.0f, 0, 1);
  PLOTABS(1.0f, 1.0f, 3);
  PLOTABS(10.0f, 7.5f, 2);
  PLFLUSH();
  answer(out, gwxWebAddress());
  for (char c; read(in, &c, 1) == 1;) {
    if (c == 'c') {
      float x, y;
      char key = 0;
      GETCURSORXY(x, y, key);
      answer(out, "key " + std::to_string(static_cast<unsigned char>(key)));
    } else if (c == 'q') {
      int n = 0, first = -1, last = -1, x, y, state;
      while (GWXGETEVENT(screen_window(), 4, x, y, state) == 0) {
        if (n++ == 0) first = x;
        last = x;
      }
      answer(out, "queued " + std::to_string(n) + " " + std::to_string(first) + " " + std::to_string(last));
    } else if (c == 'a') {
      int w, h;
      gwx_recorded_size(*screen_window(), w, h);
      answer(out, "area " + std::to_string(w) + " " + std::to_string(h));
    } else if (c == 'o') {
      PLOPEN(0.0f, 0, 1);
      PLOTABS(1.0f, 1.0f, 3);
      PLOTABS(2.0f, 2.0f, 2);
      PLFLUSH();
      answer(out, "opened");
    } else if (c == 'f') {
      std::FILE* f = std::fopen("/dev/null", "w");
      answer(out, f ? "file ok" : "file failed");
      if (f) std::fclose(f);
    } else if (c == 'h') {
      for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) hogged.push_back(fd);
      answer(out, "hogged " + std::to_string(hogged.size()));
    } else if (c == 'r') {
      for (int fd : hogged) close(fd);
      hogged.clear();
      answer(out, "released");
    } else if (c == 't') {
      answer(out, thinning_check());
    } else if (c == 'x') {
      PLCLOSE();
      _exit(0);
    }
  }
  _exit(2);
}

class Program {
 public:
  // KESTREL_WEB=listen; descriptors: the program's RLIMIT_NOFILE, 0 to keep it.
  explicit Program(const char* listen = "0", rlim_t descriptors = 0) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("pipe");
    // A write to a connection the program dropped is an error to look at, not the test's end.
    std::signal(SIGPIPE, SIG_IGN);
    log_ = enter_scratch_dir("web_server") + "/program.log";
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      // The window layer's messages go to a file the test reads.
      int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(log, 1);
      dup2(log, 2);
      close(log);
      unsetenv("DISPLAY");
      program(down[0], up[1], listen, descriptors);
    }
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = fdopen(up[0], "r");
    std::string address = line();
    // http://127.0.0.1:PORT/?token=TOKEN
    auto colon = address.rfind(':'), slash = address.find('/', colon), eq = address.find('=');
    if (colon == std::string::npos || slash == std::string::npos || eq == std::string::npos)
      throw std::runtime_error("no address: " + address);
    port_ = static_cast<unsigned short>(std::stoi(address.substr(colon + 1, slash - colon - 1)));
    token_ = address.substr(eq + 1);
  }
  ~Program() {
    if (pid_ > 0) {
      ask('x');
      int status;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
      if (kill(pid_, 0) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (from_) std::fclose(from_);
    close(to_);
  }
  std::string ask(char command) {
    if (write(to_, &command, 1) != 1) return "";
    return command == 'x' ? "" : line();
  }
  unsigned short port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // The program's peak memory and its memory now, kB.
  long memory(const char* field) const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind(field, 0) == 0) return std::atol(l.c_str() + std::string(field).size() + 1);
    return -1;
  }
  std::string log() const {
    std::ifstream f(log_);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::string line() {
    char buf[512];
    if (!std::fgets(buf, sizeof buf, from_)) return "";
    std::string l(buf);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    return l;
  }
  pid_t pid_ = -1;
  int to_ = -1;
  std::FILE* from_ = nullptr;
  unsigned short port_ = 0;
  std::string token_, log_;
};

// ---- The neighbour ----------------------------------------------------------------------------

tcp::endpoint at(unsigned short port) { return {asio::ip::make_address("127.0.0.1"), port}; }

// Runs what was started on io until it is done: the client's reads are
// asynchronous, so that the stream's expiry bounds them.
void finish(asio::io_context& io) {
  io.restart();
  io.run();
}

// A GET of the page on a fresh connection, given `seconds` to be answered:
// its status, 0 when none came.
int page_status(asio::io_context& io, const Program& p, int seconds) {
  beast::tcp_stream s(io);
  s.expires_after(std::chrono::seconds(seconds));
  http::request<http::empty_body> req{http::verb::get, "/?token=" + p.token(), 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(p.port()));
  beast::flat_buffer b;
  http::response<http::string_body> res;
  int status = 0;
  s.async_connect(at(p.port()), [&](beast::error_code ec) {
    if (ec) return;
    http::async_write(s, req, [&](beast::error_code ec, std::size_t) {
      if (ec) return;
      http::async_read(s, b, res, [&](beast::error_code ec, std::size_t) {
        if (!ec) status = static_cast<int>(res.result_int());
      });
    });
  });
  finish(io);
  return status;
}

// A read of a byte a connection, `millis` at most: how it ended.
beast::error_code read_byte(asio::io_context& io, beast::tcp_stream& s, int millis) {
  char c;
  beast::error_code out;
  s.expires_after(std::chrono::milliseconds(millis));
  s.async_read_some(asio::buffer(&c, 1), [&](beast::error_code ec, std::size_t) { out = ec; });
  finish(io);
  return out;
}

// Asks for the page until it is served, for `seconds` at most: the status
// of the last answer, 0 when none came.
int page_within(asio::io_context& io, const Program& p, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (status != 200 && std::chrono::steady_clock::now() < end) {
    status = page_status(io, p, 2);
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return status;
}

using Socket = websocket::stream<beast::tcp_stream>;

// A message from the program, waiting `millis` at most for it.
beast::error_code read_message(asio::io_context& io, Socket& ws, beast::flat_buffer& b, int millis) {
  beast::error_code out;
  beast::get_lowest_layer(ws).expires_after(std::chrono::milliseconds(millis));
  ws.async_read(b, [&](beast::error_code ec, std::size_t) { out = ec; });
  finish(io);
  return out;
}

std::unique_ptr<Socket> tab(asio::io_context& io, const Program& p) {
  auto ws = std::make_unique<Socket>(io);
  beast::get_lowest_layer(*ws).connect(at(p.port()));
  ws->set_option(websocket::stream_base::decorator(
      [o = p.origin()](websocket::request_type& r) { r.set(http::field::origin, o); }));
  ws->handshake("127.0.0.1:" + std::to_string(p.port()), "/socket?token=" + p.token());
  ws->binary(true);
  return ws;
}

void raise_own_descriptors(rlim_t want) {
  rlimit r;
  getrlimit(RLIMIT_NOFILE, &r);
  if (r.rlim_cur < want) {
    r.rlim_cur = std::min(want, r.rlim_max);
    setrlimit(RLIMIT_NOFILE, &r);
  }
}

// ---- Descriptors ------------------------------------------------------------------------------

// The accept loop outlives a shortage of descriptors.  1,100 connections
// that send nothing, against a program allowed 1,024 descriptors: the
// program keeps its own descriptors meanwhile (a file still opens), and
// once they go the page is served again.  And when the program itself has
// used up its descriptors, accepting fails until it gives them back, and
// then the page is served.
TEST(WebServer, ServesThePageAgainAfterDescriptorsRanShort) {
  raise_own_descriptors(4096);
  rlimit own;
  getrlimit(RLIMIT_NOFILE, &own);
  if (own.rlim_cur < 1300) GTEST_SKIP() << "the test cannot open 1,100 connections of its own";
  asio::io_context io;
  {
    Program p("0", 1024);
    std::vector<std::unique_ptr<tcp::socket>> idle;
    for (int i = 0; i < 1100; ++i) {
      auto s = std::make_unique<tcp::socket>(io);
      beast::error_code ec;
      s->connect(at(p.port()), ec);
      if (!ec) idle.push_back(std::move(s));
    }
    EXPECT_GE(idle.size(), 1024u) << "the connections made";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(p.ask('f'), "file ok") << "the program's own descriptors, with the connections waiting";
    idle.clear();
    // 15 s: the longest a user waits for the page once the neighbour has gone.
    EXPECT_EQ(page_within(io, p, 15), 200) << "after 1,100 idle connections";
  }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer looks at memory through a pipe of its own: with no
  // descriptor left it reports faults that are its own, not the program's.
  return;
#endif
  {
    Program p("0", 256);
    ASSERT_EQ(p.ask('h').rfind("hogged ", 0), 0u);
    // Accepting fails now (no descriptor for the connection).
    EXPECT_EQ(page_status(io, p, 1), 0) << "served with no descriptor left?";
    EXPECT_EQ(p.ask('r'), "released");
    EXPECT_EQ(page_within(io, p, 15), 200) << "after the program's descriptors came back";
  }
}

// Requests that are never finished wait MaxRequests (64) at a time: the
// 65th closes the oldest at once, long before its ten seconds are up.
TEST(WebServer, TheOldestUnfinishedRequestMakesRoom) {
  asio::io_context io;
  Program p;
  std::vector<std::unique_ptr<beast::tcp_stream>> idle;
  for (int i = 0; i < 65; ++i) {
    idle.push_back(std::make_unique<beast::tcp_stream>(io));
    idle.back()->connect(at(p.port()));
    // In order: each is accepted before the next is made.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto ec = read_byte(io, *idle.front(), 5000);
  EXPECT_EQ(ec, beast::error_code(asio::error::eof)) << "the oldest: " << ec.message();
  ec = read_byte(io, *idle[1], 300);
  EXPECT_EQ(ec, beast::error_code(beast::error::timeout)) << "the second waits on: " << ec.message();
  EXPECT_EQ(page_status(io, p, 5), 200);
}

// ---- What a tab sends -------------------------------------------------------------------------

// A press message as the page sends it: 2, button, x, y (little-endian).
std::vector<std::uint8_t> press(int x) {
  return {2, 1, static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(x >> 8), 0, 0};
}

// Masked WebSocket frames, as a client must send them, built at once so
// that a flood is one write a buffer, not one a message; a zero mask
// leaves the payload as it is.
void append_frame(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& payload) {
  out.push_back(0x82);  // final, binary
  out.push_back(static_cast<std::uint8_t>(0x80 | payload.size()));
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), payload.begin(), payload.end());
}

// A tab that presses 2,000,000 times while the program draws (it takes no
// events): the queue keeps the first MaxQueuedEvents (4096), at x 0 to
// 4095 (the presses go at x = i mod 30000), and drops the rest.  Unbounded,
// the records alone took some 100 MB.
TEST(WebServer, AFloodOfPressesKeepsTheFirstQueued) {
  asio::io_context io;
  Program p;
  long start = p.memory("VmRSS:");
  auto ws = tab(io, p);
  constexpr int Presses = 2000000;
  std::vector<std::uint8_t> burst;
  for (int i = 0; i < Presses; ++i) {
    append_frame(burst, press(i % 30000));
    if (burst.size() > (1u << 20) || i + 1 == Presses) {
      asio::write(beast::get_lowest_layer(*ws).socket(), asio::buffer(burst));
      burst.clear();
    }
  }
  // The messages of one tab are read in order: once a view of 700 x 500
  // sent after the presses has reached the drawing area, so have they all.
  std::vector<std::uint8_t> view = {1, 0xBC, 0x02, 0xF4, 0x01};
  ws->write(asio::buffer(view));
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (p.ask('a') != "area 700 500" && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(p.ask('q'), "queued 4096 0 4095");
  long peak = p.memory("VmHWM:");
  std::printf("# the program's memory: %ld kB at the start, a peak of %ld kB after %d presses\n", start, peak,
              Presses);
}

// The sizes (8, u16 w, u16 h) among the records of a message from the
// program (window/web.h has their layout).
std::vector<std::pair<int, int>> sizes_in(const beast::flat_buffer& b) {
  auto d = static_cast<const std::uint8_t*>(b.cdata().data());
  std::size_t n = b.cdata().size(), i = 0;
  auto u16 = [&](std::size_t k) { return d[k] | d[k + 1] << 8; };
  std::vector<std::pair<int, int>> sizes;
  while (i < n) {
    switch (d[i]) {
      case 1: i += 3 + 8 * static_cast<std::size_t>(u16(i + 1)); break;
      case 2: case 3: i += 3 + 4 * static_cast<std::size_t>(u16(i + 1)); break;
      case 4: i += 3; break;
      case 5: case 6: i += 4; break;
      case 7: i += 5; break;
      case 8: sizes.emplace_back(u16(i + 1), u16(i + 3)); i += 5; break;
      case 10: i += 5 + (static_cast<std::size_t>(u16(i + 1)) | static_cast<std::size_t>(u16(i + 3)) << 16); break;
      default: i += 1; break;  // show, closed
    }
  }
  return sizes;
}

// A view of 32767 x 32767 (a forged message; no browser has one) gives
// the drawing area 4096 x 4096, and that is what every tab is told when
// the program next opens the plot; a view within the bounds is taken as
// it is.  Until the program draws for it, no tab is told anything.
TEST(WebServer, AViewIsTakenUpTo4096PixelsASide) {
  asio::io_context io;
  Program p;
  auto watcher = tab(io, p);
  auto sender = tab(io, p);
  struct Case {
    int w, h, want_w, want_h;
  } cases[] = {
      {32767, 32767, 4096, 4096},
      {800, 600, 800, 600},
      {5000, 300, 4096, 300},
      {4096, 4097, 4096, 4096},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> view = {1, static_cast<std::uint8_t>(c.w & 255), static_cast<std::uint8_t>(c.w >> 8),
                                      static_cast<std::uint8_t>(c.h & 255), static_cast<std::uint8_t>(c.h >> 8)};
    sender->write(asio::buffer(view));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(p.ask('a'), "area " + std::to_string(c.want_w) + " " + std::to_string(c.want_h)) << c.w << " x " << c.h;
    EXPECT_EQ(p.ask('o'), "opened");
    // The watcher is told the area's size: a size record (8, u16 w, u16 h).
    bool told = false;
    for (int k = 0; k < 20 && !told; ++k) {
      beast::flat_buffer b;
      beast::error_code ec = read_message(io, *watcher, b, 3000);
      ASSERT_FALSE(ec) << ec.message();
      for (auto [w, h] : sizes_in(b)) {
        EXPECT_TRUE(w <= 4096 && h <= 4096) << "a tab told " << w << " x " << h;
        if (w == c.want_w && h == c.want_h) told = true;
      }
    }
    EXPECT_TRUE(told) << c.w << " x " << c.h;
  }
  // A tab that comes now starts from the kept picture, of the last size.
  long before = p.memory("VmRSS:");
  auto late = tab(io, p);
  beast::flat_buffer first;
  ASSERT_FALSE(read_message(io, *late, first, 5000));
  auto sizes = sizes_in(first);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.front(), std::make_pair(4096, 4096));
  std::printf("# the program's memory: %ld kB before the late tab, a peak of %ld kB\n", before, p.memory("VmHWM:"));
}

// ---- Tabs -------------------------------------------------------------------------------------

// Whoever holds the token cannot hold every slot: with 16 tabs open a 17th
// gets in, and the one quiet longest is closed with 1013 (try again
// later), which its page shows rather than coming back by itself.  Tab 0
// pressed last of all, so tab 1 is the quietest.
TEST(WebServer, ANewTabTakesTheSlotOfTheQuietest) {
  asio::io_context io;
  Program p;
  std::vector<std::unique_ptr<Socket>> tabs;
  for (int i = 0; i < 16; ++i) {
    tabs.push_back(tab(io, p));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  tabs[0]->write(asio::buffer(press(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::unique_ptr<Socket> newcomer;
  ASSERT_NO_THROW(newcomer = tab(io, p)) << "the 17th tab was refused";
  auto closed_with = [&io](Socket& ws) {
    for (;;) {
      beast::flat_buffer b;
      beast::error_code ec = read_message(io, ws, b, 3000);
      if (ec == websocket::error::closed) return static_cast<int>(ws.reason().code);
      if (ec) return -1;  // still open when the time was up, or dropped
    }
  };
  EXPECT_EQ(closed_with(*tabs[1]), 1013) << "the quietest tab";
  EXPECT_EQ(closed_with(*tabs[0]), -1) << "the tab that pressed stays";
}

// ---- The address ------------------------------------------------------------------------------

// Listening beyond the loopback interface is said on the console, each
// message once (the program's two streams are one file here).
// The kept picture draws the one-pixel line at its pixels, as the exact
// window does: the screen's thinning keeps a column's lowest and highest
// points, whose one upright stroke covers the pixels all of the column's
// strokes covered, so a late tab's picture is the same, pixel for pixel,
// with thinning and without.
TEST(WebServer, TheKeptPictureIsTheSameThinnedAndWhole) {
  Program p;
  const std::string got = p.ask('t');
  unsigned long differ = 0, inked = 0;
  ASSERT_EQ(std::sscanf(got.c_str(), "thinning differ %lu inked %lu", &differ, &inked), 2) << got;
  EXPECT_GT(inked, 1000u) << "every scene inks the picture: " << got;
  EXPECT_EQ(differ, 0u) << got;
}

TEST(WebServer, AnAddressReachableFromTheNetworkIsSaid) {
  struct Case {
    const char* listen;
    bool warned;
  } cases[] = {{"0", false}, {"127.0.0.1:0", false}, {"0.0.0.0:0", true}};
  for (const Case& c : cases) {
    std::string log;
    {
      Program p(c.listen);
      p.ask('f');
      log = p.log();
    }
    const std::string warning = "reachable from the network";
    EXPECT_EQ(log.find(warning) != std::string::npos, c.warned) << c.listen << ":\n" << log;
    auto first = log.find("Kestrel.gwxopen: plot window at ");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("Kestrel.gwxopen: plot window at ", first + 1), std::string::npos) << "said twice:\n" << log;
  }
}

}  // namespace
