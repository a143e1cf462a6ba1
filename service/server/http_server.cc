#include "service/server/http_server.h"

// Boost 1.74's Asio uses std::exchange without including <utility>: keep it first.
#include <utility>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "text/ascii.h"

namespace cangtou::poemsvc {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {
class Session;
}

// One event loop per thread, each connection on one loop for its life: no
// locks between threads on the way of a request, and no strands needed.
struct HttpServer::Impl {
  using WorkGuard = net::executor_work_guard<net::io_context::executor_type>;

  Impl(const ServerOptions& o, RequestHandler h, int loopCount)
      : sessions(static_cast<std::size_t>(loopCount)),
        loops(MakeLoops(loopCount)),
        options(o),
        handler(std::move(h)) {
    for (auto& loop : loops) guards.emplace_back(loop->get_executor());
  }

  static std::vector<std::unique_ptr<net::io_context>> MakeLoops(int n) {
    std::vector<std::unique_ptr<net::io_context>> v;
    for (int i = 0; i < n; ++i) v.push_back(std::make_unique<net::io_context>(1));
    return v;
  }

  // The connections of each loop, touched on that loop only, so a drain can
  // reach the idle ones; with the count and its signal before the loops,
  // whose destruction ends the connections that still use them.
  std::vector<std::unordered_set<Session*>> sessions;
  std::atomic<int> openSessions{0};
  std::atomic<bool> draining{false};
  std::mutex drainMutex;
  std::condition_variable drained;

  // Declared first so they go last: destroying a loop drops the handlers still
  // queued on it, and with them the connections they hold.
  std::vector<std::unique_ptr<net::io_context>> loops;
  std::vector<WorkGuard> guards;  // idle loops keep running until Stop
  ServerOptions options;
  RequestHandler handler;
  tcp::acceptor acceptor{*loops.front()};
  net::steady_timer acceptRetry{*loops.front()};
  std::vector<std::thread> threads;
  std::size_t nextLoop = 0;  // touched by the accepting loop only
  std::uint16_t port = 0;
  std::atomic<bool> stopped{false};

  void Accept();
};

namespace {

using Clock = std::chrono::steady_clock;

// Targets go into the log as they came; keep the line one printable line.
std::string LoggableTarget(std::string_view target) {
  constexpr std::size_t kMax = 300;
  std::string s;
  for (char c : target.substr(0, kMax)) {
    s += (c >= 0x21 && c <= 0x7E && c != '"') ? c : '?';
  }
  if (target.size() > kMax) s += "...";
  return s;
}

// Whether the request says plainly where its body ends. The one transfer
// coding read here is "chunked", alone; with any other (or chunked not last,
// or any in HTTP/1.0, or beside a Content-Length) the parser takes the body
// as empty and would read its bytes as the next request: behind a proxy that
// frames it otherwise, that smuggles a request in. Such a request gets 400
// and the connection is closed.
bool BodyLengthIsKnown(const http::request<http::string_body>& req) {
  const auto [first, last] = req.equal_range(http::field::transfer_encoding);
  if (first == last) return true;
  if (req.version() < 11 || req.count(http::field::content_length) > 0) return false;
  int codings = 0;
  for (auto field = first; field != last; ++field) {
    const std::string_view value(field->value().data(), field->value().size());
    for (std::size_t start = 0; start <= value.size();) {
      std::size_t end = value.find(',', start);
      if (end == std::string_view::npos) end = value.size();
      const std::string_view coding = TrimAscii(value.substr(start, end - start));
      if (!coding.empty()) {  // a list may hold empty elements
        if (!EqualsIgnoringAsciiCase(coding, "chunked")) return false;
        ++codings;
      }
      start = end + 1;
    }
  }
  return codings == 1;
}

// The target in the start of a request line ("GET /api/poem?name=… HTTP/1.1"),
// as far as it goes; "" when the bytes hold no space after a method.
std::string_view TargetOfRequestLine(std::string_view bytes) {
  const std::size_t start = bytes.find(' ');
  if (start == std::string_view::npos) return {};
  const std::string_view rest = bytes.substr(start + 1);
  return rest.substr(0, rest.find_first_of(" \r\n"));
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::Impl& server, std::size_t loop)
      : stream_(std::move(socket)), server_(server), metrics_(server.options.metrics), loop_(loop) {
    ++server_.openSessions;
    if (metrics_) ++metrics_->openConnections;
    beast::error_code ec;
    const auto endpoint = stream_.socket().remote_endpoint(ec);
    remote_ = ec ? "-" : endpoint.address().to_string();
    stream_.socket().set_option(tcp::no_delay(true), ec);
  }

  ~Session() {
    server_.sessions[loop_].erase(this);
    if (metrics_) --metrics_->openConnections;
    if (--server_.openSessions == 0 && server_.draining) {
      std::lock_guard lock(server_.drainMutex);
      server_.drained.notify_all();
    }
  }

  void Run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      self->server_.sessions[self->loop_].insert(self.get());
      self->Read();
    });
  }

  // On this session's loop, once the server drains: a connection waiting for
  // a request has its read cancelled, and OnRead closes it if nothing of a
  // request has arrived; any other finishes its request and closes after the
  // answer. Looking from here is not enough: the loop may already have read a
  // request's bytes off the socket for a read whose handler has not run yet,
  // and neither the buffer nor the socket would show them.
  void Drain() {
    beast::error_code ec;
    if (waiting_) stream_.socket().cancel(ec);
  }

 private:
  // Bytes of a next request in the buffer or the socket.
  bool BytesWaiting() {
    beast::error_code ec;
    return buffer_.size() > 0 || stream_.socket().available(ec) > 0;
  }

  // No part of the request being read has arrived.
  bool NothingArriving() { return !parser_->got_some() && !BytesWaiting(); }

  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.options.headerLimit));
    parser_->body_limit(server_.options.bodyLimit);
    if (server_.draining && NothingArriving()) return Close();
    stream_.expires_after(server_.options.readDeadline);
    ReadOn();
  }

  // Reads into the current parser, within the deadline Read set.
  void ReadOn() {
    waiting_ = true;
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    started_ = Clock::now();
    waiting_ = false;
    if (ec == net::error::operation_aborted && server_.draining) {
      // Cancelled by the drain: a request already arriving is read on.
      if (NothingArriving()) return Close();
      return ReadOn();
    }
    if (ec == http::error::end_of_stream) return Close();
    if (ec == http::error::header_limit) {
      // The parser takes the request line first and gives the message its
      // target then; no target means the line alone did not fit. (What is
      // left in the buffer cannot tell: the parsed line has left it.)
      if (parser_->get().target().empty()) return Fail(414, "target-too-long", "请求行太长。");
      return Fail(431, "headers-too-large", "请求头太大。");
    }
    if (ec == http::error::body_limit) return Fail(413, "body-too-large", "请求体太大。");
    if (ec && ec.category() == http::make_error_code(http::error::bad_method).category() &&
        ec != http::error::partial_message) {
      return Fail(400, "bad-request", "请求格式有误。");
    }
    if (ec) return;  // time-out, reset or a half-sent request: nothing to answer

    const auto& req = parser_->get();
    if (!BodyLengthIsKnown(req)) return Fail(400, "bad-request", "请求格式有误。");
    const std::string_view method(req.method_string().data(), req.method_string().size());
    const std::string_view target(req.target().data(), req.target().size());
    const bool head = req.method() == http::verb::head;
    Reply reply;
    try {
      reply = server_.handler(method, target);
    } catch (const std::exception&) {
      reply = RespondToFault(target, 500, "internal", "服务内部出错。");
    }
    Log(method, target, req.version(), reply.status, reply.body.size());
    // Draining, the answer closes the connection unless the next request
    // has already arrived (pipelined): that one is answered, too.
    const bool keepAlive = req.keep_alive() && (!server_.draining || BytesWaiting());
    Send(std::move(reply), req.version(), keepAlive, head);
  }

  // Answers a request that could not be read, in the form its route
  // answers in, counted under that route, and closes.
  void Fail(int status, std::string_view code, std::string_view reason) {
    const std::string target = ArrivedTarget();
    Reply reply = RespondToFault(target, status, code, reason);
    Log("-", target.empty() ? "-" : target, 11, status, reply.body.size());
    Send(std::move(reply), 11, false, false);
  }

  // As much of the request target as arrived: the parser's once it has read
  // the request line, else what the buffer holds of the line.
  std::string ArrivedTarget() const {
    const auto parsed = parser_->get().target();
    if (!parsed.empty()) return std::string(parsed.data(), parsed.size());
    const auto bytes = buffer_.data();
    return std::string(TargetOfRequestLine({static_cast<const char*>(bytes.data()), bytes.size()}));
  }

  void Send(Reply reply, unsigned version, bool keepAlive, bool head) {
    if (head) {
      auto res = std::make_shared<http::response<http::empty_body>>();
      Fill(*res, reply, version, keepAlive);
      res->content_length(reply.body.size());
      Write(std::move(res));
    } else {
      auto res = std::make_shared<http::response<http::string_body>>();
      Fill(*res, reply, version, keepAlive);
      res->body() = std::move(reply.body);
      res->prepare_payload();
      Write(std::move(res));
    }
  }

  template <class Message>
  static void Fill(Message& res, const Reply& reply, unsigned version, bool keepAlive) {
    res.result(static_cast<unsigned>(reply.status));
    res.version(version);
    res.set(http::field::server, "cangtou-poemd");
    res.set(http::field::content_type, reply.contentType);
    // Poems are drawn at random: a cached page would repeat itself.
    res.set(http::field::cache_control, "no-store");
    if (!reply.allow.empty()) res.set(http::field::allow, reply.allow);
    res.keep_alive(keepAlive);
  }

  template <class Message>
  void Write(std::shared_ptr<Message> res) {
    stream_.expires_after(server_.options.writeDeadline);
    const bool close = res->need_eof();
    http::async_write(stream_, *res,
                      [self = shared_from_this(), res, close](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (close) return self->Close();
                        self->Read();
                      });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  void Log(std::string_view method, std::string_view target, unsigned version, int status,
           std::size_t bytes) {
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started_);
    if (metrics_) metrics_->CountRequest(target, status, took);
    if (!server_.options.log) return;
    const auto us = took.count();
    std::string line = remote_ + " \"" + std::string(method) + " " + LoggableTarget(target) +
                       " HTTP/" + std::to_string(version / 10) + "." +
                       std::to_string(version % 10) + "\" " + std::to_string(status) + " " +
                       std::to_string(bytes) + " " + std::to_string(us) + "us";
    server_.options.log(line);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpServer::Impl& server_;
  std::string remote_;
  Clock::time_point started_;
  // Kept here: a session may outlive the server's options when the server
  // is destroyed with requests still queued.
  ServiceMetrics* metrics_;
  std::size_t loop_;
  bool waiting_ = false;  // for the next request, between Read and OnRead
};

}  // namespace

void HttpServer::Impl::Accept() {
  const std::size_t index = nextLoop++ % loops.size();
  acceptor.async_accept(*loops[index], [this, index](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || stopped) return;
    if (ec) {
      // Out of descriptors, most likely: pause instead of spinning on the error.
      acceptRetry.expires_after(std::chrono::milliseconds(50));
      acceptRetry.async_wait([this](beast::error_code e) {
        if (!e) Accept();
      });
      return;
    }
    std::make_shared<Session>(std::move(socket), *this, index)->Run();
    Accept();
  });
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)), port_(impl_->port) {}

HttpServer::~HttpServer() { Stop(); }

std::unique_ptr<HttpServer> HttpServer::Start(const ServerOptions& options, RequestHandler handler,
                                              std::string* error) {
  auto impl = std::make_unique<Impl>(options, std::move(handler), std::max(options.threads, 1));
  beast::error_code ec;
  const auto address = net::ip::make_address(options.address, ec);
  if (ec) {
    if (error) *error = "not an IP address: " + options.address;
    return nullptr;
  }
  const tcp::endpoint endpoint(address, options.port);
  auto& a = impl->acceptor;
  if (!a.open(endpoint.protocol(), ec) &&
      !a.set_option(net::socket_base::reuse_address(true), ec) && !a.bind(endpoint, ec) &&
      !a.listen(net::socket_base::max_listen_connections, ec)) {
    impl->port = a.local_endpoint(ec).port();
  }
  if (ec) {
    if (error) {
      *error = "cannot listen on " + options.address + ":" + std::to_string(options.port) + ": " +
               ec.message();
    }
    return nullptr;
  }
  impl->Accept();
  for (auto& loop : impl->loops) impl->threads.emplace_back([l = loop.get()] { l->run(); });
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

std::uint16_t HttpServer::port() const { return port_; }

bool HttpServer::Drain(std::chrono::milliseconds limit) {
  if (!impl_) return true;
  Impl& impl = *impl_;
  impl.draining = true;
  net::post(*impl.loops.front(), [&impl] {
    beast::error_code ec;
    impl.acceptor.close(ec);
  });
  for (std::size_t i = 0; i < impl.loops.size(); ++i) {
    net::post(*impl.loops[i], [&impl, i] {
      // Drain() may close a socket, whose handlers then run later: the set
      // does not change under this loop.
      for (Session* session : impl.sessions[i]) session->Drain();
    });
  }
  std::unique_lock lock(impl.drainMutex);
  return impl.drained.wait_for(lock, limit, [&impl] { return impl.openSessions == 0; });
}

void HttpServer::Stop() {
  if (!impl_) return;
  impl_->stopped = true;
  for (auto& loop : impl_->loops) loop->stop();
  for (auto& t : impl_->threads) t.join();
  impl_.reset();
}

}  // namespace cangtou::poemsvc
